// The open box as the page keeps it: the project the core sent once, then
// each "project.patch" (nodes whose value changed, without their texts) and
// each "text.splices" (a doc's text, by revision) applied to it. Every step
// gives a new Project object and keeps unchanged nodes, so views compare by
// identity.
import type { NodeId } from "../ids";
import { applySplices, type Splice } from "../text/splices";
import type { Project, ProjectNode } from "./tree";

export interface ProjectPatch {
  changed: Record<string, ProjectNode & { rev?: number }>;
  removed: NodeId[];
  rootId?: NodeId;
  inboxId?: NodeId;
  trashId?: NodeId;
}

export interface TextEvent {
  doc: NodeId;
  rev: number;
  splices: Splice[];
  client: string;
}

// The revision of each doc's text the page holds (absent: 0).
export type Revisions = Readonly<Record<string, number>>;

export function applyPatch(project: Project, revs: Revisions, patch: ProjectPatch): { project: Project; revs: Revisions } {
  const nodes: Record<string, ProjectNode> = { ...project.nodes };
  const nextRevs: Record<string, number> = { ...revs };
  for (const [id, changed] of Object.entries(patch.changed)) {
    const { rev, ...node } = changed;
    const before = project.nodes[id];
    // A known doc keeps the text the page has (or, not yet here, what stands
    // for it); a new one comes with its own.
    if (node.kind === "doc" && before?.kind === "doc" && node.content === undefined) {
      for (const key of ["content", "length", "lines", "lead"] as const) {
        if (before[key] !== undefined) Object.assign(node, { [key]: before[key] });
      }
    }
    nodes[id] = node;
    if (typeof rev === "number") nextRevs[id] = rev;
  }
  for (const id of patch.removed) {
    delete nodes[id];
    delete nextRevs[id];
  }
  return {
    project: {
      rootId: patch.rootId ?? project.rootId,
      inboxId: patch.inboxId ?? project.inboxId,
      trashId: patch.trashId ?? project.trashId,
      nodes,
    },
    revs: nextRevs,
  };
}

// The project with a doc's text replaced (the text an editor holds).
export function withText(project: Project, id: NodeId, content: string): Project {
  const node = project.nodes[id];
  if (!node || node.kind !== "doc" || node.content === content) return project;
  return { ...project, nodes: { ...project.nodes, [id]: { ...node, content } } };
}

// The project with the texts that reached the page put into their docs (one
// copy of the nodes for all of them); the outline's stand-ins go.
export function withTexts(project: Project, texts: Readonly<Record<string, { content: string }>>): Project {
  const nodes: Record<string, ProjectNode> = { ...project.nodes };
  for (const [id, { content }] of Object.entries(texts)) {
    const node = nodes[id];
    if (!node || node.kind !== "doc") continue;
    const { lead: _lead, length: _length, lines: _lines, ...rest } = node;
    nodes[id] = { ...rest, content };
  }
  return { ...project, nodes };
}

// A text event applied to a doc no editor holds: only the revision right
// after the page's counts; anything else (a doc the page does not know yet,
// an event it already has) leaves the project as it is. `null` when the
// text does not take the splices: the page must ask for it again.
export function applyTextEvent(
  project: Project,
  revs: Revisions,
  event: TextEvent,
): { project: Project; revs: Revisions } | null {
  const node = project.nodes[event.doc];
  const have = revs[event.doc] ?? 0;
  if (!node || node.kind !== "doc" || event.rev <= have) return { project, revs };
  if (event.rev !== have + 1) return null;
  let content: string;
  try {
    content = applySplices(node.content ?? "", event.splices);
  } catch {
    return null;
  }
  return { project: withText(project, event.doc, content), revs: { ...revs, [event.doc]: event.rev } };
}
