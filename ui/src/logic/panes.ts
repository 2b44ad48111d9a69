import { nodeId, type NodeId } from "../ids";
import type { Project } from "./tree";

// The panes open beside the main page of the write view: the list kept per
// box, what opening and closing one make of it, and how many show by the
// window's width.

// Extra panes beside the main page (four columns in all).
export const kMaxPanes = 3;
// Below this width only the main page shows, and no pane opens.
export const kPanesMinWidth = 900;
// From this width the main page and all three panes show; below it, two columns.
export const kPanesWideWidth = 1400;

export const panesKey = (boxId: string): string => `tavlo.volets.${boxId}`;

// Whether `id` is the trash or lies inside it (a damaged tree never loops).
export function inTrash(project: Project, id: NodeId): boolean {
  const seen = new Set<NodeId>();
  for (let at: NodeId | null = id; at !== null && !seen.has(at); at = project.nodes[at]?.parent ?? null) {
    if (at === project.trashId) return true;
    seen.add(at);
  }
  return false;
}

// The ids a pane can show: those the project holds out of the trash, each
// once, the first three.
export function keptPanes(ids: readonly NodeId[], project: Project): NodeId[] {
  const kept = ids.filter((id, i) => project.nodes[id] && !inTrash(project, id) && ids.indexOf(id) === i);
  return kept.slice(0, kMaxPanes);
}

// The stored list (a JSON array of node ids); anything malformed reads as empty.
export function readPanes(stored: string | null, project: Project): NodeId[] {
  try {
    const parsed: unknown = stored === null ? [] : JSON.parse(stored);
    if (!Array.isArray(parsed)) return [];
    return keptPanes(parsed.filter((id): id is string => typeof id === "string").map(nodeId), project);
  } catch {
    return [];
  }
}

// No pane removes the key.
export const writePanes = (ids: readonly NodeId[]): string | null => (ids.length > 0 ? JSON.stringify(ids) : null);

// How many extra panes the window's width leaves room for.
export function paneRoom(width: number): number {
  if (width < kPanesMinWidth) return 0;
  return width < kPanesWideWidth ? 1 : kMaxPanes;
}

// The panes shown at `width`: the latest opened that fit.
export const shownPanes = (ids: readonly NodeId[], width: number): NodeId[] =>
  ids.slice(Math.max(0, ids.length - paneRoom(width)));

// Opening node `id` in a new pane: the new list; "full" when three are open;
// null when nothing happens (a narrow window, no node, one already in a pane
// or in the trash).
export function openedPanes(ids: readonly NodeId[], id: NodeId | null, project: Project, width: number): NodeId[] | "full" | null {
  if (width < kPanesMinWidth) return null;
  if (ids.length >= kMaxPanes) return "full";
  if (id === null || !project.nodes[id] || ids.includes(id) || inTrash(project, id)) return null;
  return [...ids, id];
}

// Closing the pane of `focused` when it is one, else the last pane.
export function closedPanes(ids: readonly NodeId[], focused: NodeId | null): NodeId[] {
  const at = focused !== null && ids.includes(focused) ? ids.indexOf(focused) : ids.length - 1;
  return ids.filter((_, i) => i !== at);
}
