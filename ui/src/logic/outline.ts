// The outline's words and small rules, pure: the rows and entries as the core
// sends them, how deep an entry is drawn, which ids an export of what is shown
// takes, the move keys, and what ending a synopsis edit stores.
import type { NodeId } from "../ids";

export type OutlineMode = "columns" | "sequence";

// `outline.rows`: one row per folder or scene of the Manuscript.
export interface OutlineRow {
  id: NodeId;
  kind: "folder" | "doc";
  title: string;
  untitled?: boolean;
  depth: number;
  status?: string;
  // Scenes: false when left out of the export.
  include?: boolean;
  words: number;
}

export type SynopsisState = "aucun" | "a_jour" | "change";

// `outline.entries`: a chapter, or a scene with its synopsis or first sentence.
export type OutlineEntry =
  | { kind: "chapter"; id: NodeId; title: string; untitled?: boolean; depth: number }
  | {
      kind: "scene";
      id: NodeId;
      title: string;
      untitled?: boolean;
      depth: number;
      text: string;
      source: "synopsis" | "first_sentence" | "empty";
      state: SynopsisState;
    };

export interface OutlineSequence {
  entries: OutlineEntry[];
  // The changed scenes of the whole Manuscript.
  changed: number;
}

// An entry is indented this many pixels per level of depth.
export const kIndentPerDepthPx = 16;

export function indentPixels(depth: number): number {
  return Math.max(0, depth) * kIndentPerDepthPx;
}

// The scenes of the entries shown: what "export as text" takes when only part
// of the outline is shown (null: the whole Manuscript is shown).
export function shownScenes(entries: readonly OutlineEntry[], restricted: boolean): NodeId[] | null {
  if (!restricted) return null;
  return entries.filter((e) => e.kind === "scene").map((e) => e.id);
}

// The empty state's key: none when there are entries.
export function emptyKey(count: number, onlyChanged: boolean): string | null {
  if (count > 0) return null;
  return onlyChanged ? "synopsis_none_changed" : "empty_outline";
}

// "only what changed" is offered while scenes changed or while it is on.
export function offersOnlyChanged(changed: number, on: boolean): boolean {
  return changed > 0 || on;
}

// What of a keyboard event the move keys read.
export interface MoveKey {
  key: string;
  shiftKey: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

// ⇧⌘↑ / ⇧⌘↓ (Control accepted for ⌘): −1 or +1; anything else null.
export function moveStep(press: MoveKey): -1 | 1 | null {
  if (!press.shiftKey || press.altKey || !(press.metaKey || press.ctrlKey)) return null;
  if (press.key === "ArrowUp") return -1;
  if (press.key === "ArrowDown") return 1;
  return null;
}

// Escape, or Enter without Shift, ends a synopsis edit.
export function endsEdit(press: { key: string; shiftKey: boolean }): boolean {
  return press.key === "Escape" || (press.key === "Enter" && !press.shiftKey);
}

// The synopsis to store when an edit ends: the trimmed text when it differs
// from what the box started with, else null (nothing to store).
export function synopsisToStore(started: string, typed: string): string | null {
  const trimmed = typed.trim();
  return trimmed === started.trim() ? null : trimmed;
}

// What the box holds when an edit starts: the synopsis, or nothing for a
// first sentence or an empty scene.
export function editStartText(entry: OutlineEntry): string {
  return entry.kind === "scene" && entry.source === "synopsis" ? entry.text : "";
}
