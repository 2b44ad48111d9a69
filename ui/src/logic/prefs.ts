import { nodeId, type NodeId } from "../ids";
import type { MultiSelection } from "./binder";

// The interface preferences kept in the core's key-value store: their keys,
// how a stored value reads (missing or unknown means the default) and what a
// choice writes (null removes the key).

export const kPrefKeys = {
  view: "tavlo.view",
  shape: "tavlo.shape",
  selection: "tavlo.sel",
  theme: "tavlo.theme",
  textSize: "tavlo.textsize",
  typewriter: "tavlo.typewriter",
  autocorrect: "tavlo.autocorrect",
  inspector: "tavlo.inspector",
  multi: "tavlo.selx",
  welcomed: "tavlo.welcomed",
  caret: "tavlo.caret",
  scopeHint: "tavlo.scopehint",
  outline: "tavlo.outline",
  // The card chosen last on the board and its board folder: {card, folder}.
  boardLast: "tavlo.board.last",
  writingFont: "zv:velisk:writing-font",
  // The writer's answer to "what are you writing?" (the book's mode wins).
  category: "zv:velisk:category",
} as const;

export type Theme = "light" | "dark";
export type TextSize = "s" | "m" | "l";
export type Typewriter = "off" | "focus" | "always";

export const readTheme = (v: string | null): Theme => (v === "dark" ? "dark" : "light");
export const writeTheme = (t: Theme): string => t;

export const readTextSize = (v: string | null): TextSize => (v === "s" || v === "l" ? v : "m");
export const writeTextSize = (s: TextSize): string | null => (s === "m" ? null : s);
// The writing text's size in pixels.
export const textSizePixels: Readonly<Record<TextSize, number>> = { s: 16, m: 18, l: 21 };

export const readTypewriter = (v: string | null): Typewriter =>
  v === "off" || v === "focus" ? v : "always";
export const writeTypewriter = (t: Typewriter): string | null => (t === "always" ? null : t);

export const readAutocorrect = (v: string | null): boolean => v !== "0";
export const writeAutocorrect = (on: boolean): string => (on ? "1" : "0");

export const readInspector = (v: string | null): boolean => v === "1";
export const writeInspector = (open: boolean): string | null => (open ? "1" : null);

// The outline's mode: "columns" when stored so, else in sequence (key removed).
export const readOutlineMode = (v: string | null): "columns" | "sequence" => (v === "columns" ? "columns" : "sequence");
export const writeOutlineMode = (mode: "columns" | "sequence"): string | null => (mode === "columns" ? "columns" : null);

export const readWelcomed = (v: string | null): boolean => v === "1";
// The hint on opening more than one scene was shown once.
export const readScopeHintShown = (v: string | null): boolean => v === "1";

// The last cursor position {id, offset}; anything malformed reads as none.
export interface CaretPosition {
  id: NodeId;
  offset: number;
}
export function readCaret(v: string | null): CaretPosition | null {
  try {
    const parsed: unknown = v === null ? null : JSON.parse(v);
    if (typeof parsed !== "object" || parsed === null) return null;
    const { id, offset } = parsed as { id?: unknown; offset?: unknown };
    return typeof id === "string" && typeof offset === "number" ? { id: nodeId(id), offset } : null;
  } catch {
    return null;
  }
}
export const writeCaret = (caret: CaretPosition): string => JSON.stringify(caret);

// The multi-selection: a JSON object with a string `primary` and an array
// of string `ids`; anything else reads as none. None removes the key.
export function readMulti(v: string | null): MultiSelection | null {
  if (v === null) return null;
  try {
    const parsed: unknown = JSON.parse(v);
    if (typeof parsed !== "object" || parsed === null) return null;
    const { primary, ids } = parsed as { primary?: unknown; ids?: unknown };
    if (typeof primary !== "string" || !Array.isArray(ids) || !ids.every((id) => typeof id === "string")) return null;
    return { primary: nodeId(primary), ids: ids.map(nodeId) };
  } catch {
    return null;
  }
}
export const writeMulti = (multi: MultiSelection | null): string | null =>
  multi ? JSON.stringify({ primary: multi.primary, ids: multi.ids }) : null;

// The board's last card chosen: a JSON object with string `card` and
// `folder`; anything else reads as none. None removes the key.
export function readBoardLast(v: string | null): { card: NodeId; folder: NodeId } | null {
  if (v === null) return null;
  try {
    const parsed: unknown = JSON.parse(v);
    if (typeof parsed !== "object" || parsed === null) return null;
    const { card, folder } = parsed as { card?: unknown; folder?: unknown };
    return typeof card === "string" && typeof folder === "string" ? { card: nodeId(card), folder: nodeId(folder) } : null;
  } catch {
    return null;
  }
}
export const writeBoardLast = (last: { card: NodeId; folder: NodeId } | null): string | null =>
  last ? JSON.stringify({ card: last.card, folder: last.folder }) : null;
