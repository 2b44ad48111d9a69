// The writing editor's text rules: emphasis spans, as-you-type typography,
// the italic toggle, French display spacing, the selection kept across a text
// received from outside, text splices, the write view's scope and flow rows,
// the book language, and the manuscript strip's layout and band. They run the core's own C++
// (compiled to WebAssembly), so the page and the core always agree. Await
// loadEditorRules() once; every other call is synchronous.
import createEditorRules, {
  type EditorRulesModule,
  type RawDisplay,
  type RawOutline,
  type RawStripLayout,
} from "velisk:editor-rules";
import { utf16Offset, type Utf16Offset } from "../ids";

export type EmphasisMarker = "*" | "_";
// One emphasis pair: `start` at the opening marker, `end` just after the closing one.
export interface EmphasisSpan {
  start: Utf16Offset;
  end: Utf16Offset;
  marker: EmphasisMarker;
}
export type EditorRunKind = "plain" | "italic" | "marker";
// A stretch of a text as the editor draws it.
export interface EditorRun {
  start: Utf16Offset;
  end: Utf16Offset;
  kind: EditorRunKind;
}
// [start, end); start === end is a caret.
export interface TextSelection {
  start: Utf16Offset;
  end: Utf16Offset;
}
export interface EditedText {
  text: string;
  selection: TextSelection;
}
// At `at`, remove `del` units, then insert `ins` (UTF-16 units).
export interface Splice {
  at: number;
  del: number;
  ins: string;
}
export type SpliceResult = { ok: true; text: string } | { ok: false; error: string };

let rules: EditorRulesModule | undefined;
let loading: Promise<void> | undefined;

// Loads the module once; later calls return the same promise. After a failed
// load the next call tries again.
export function loadEditorRules(): Promise<void> {
  loading ??= createEditorRules().then(
    (module) => {
      rules = module;
    },
    (error: unknown) => {
      loading = undefined;
      throw error;
    },
  );
  return loading;
}

export function editorRulesLoaded(): boolean {
  return rules !== undefined;
}

function loaded(): EditorRulesModule {
  if (rules === undefined) throw new Error("editor rules used before loadEditorRules()");
  return rules;
}

function selectionOf(raw: { start: number; end: number }): TextSelection {
  return { start: utf16Offset(raw.start), end: utf16Offset(raw.end) };
}

function editedOf(raw: { text: string; start: number; end: number }): EditedText {
  return { text: raw.text, selection: selectionOf(raw) };
}

// The emphasis spans of a text (a line or a whole scene), sorted by start.
export function emphasisSpans(text: string): EmphasisSpan[] {
  return loaded()
    .emphasisSpans(text)
    .map((s) => ({
      start: utf16Offset(s.start),
      end: utf16Offset(s.end),
      marker: s.marker as EmphasisMarker,
    }));
}

// The plain, italic and marker runs the editor draws, covering the whole text.
export function editorRuns(text: string): EditorRun[] {
  return loaded()
    .editorRuns(text)
    .map((r) => ({
      start: utf16Offset(r.start),
      end: utf16Offset(r.end),
      kind: r.kind as EditorRunKind,
    }));
}

// The typography for the character just typed at `typedAt`, in the book's
// language ("en", "fr", "de", "es", "it", "pt"); the caret follows.
export function applyTypography(
  text: string,
  typedAt: Utf16Offset,
  caret: Utf16Offset,
  language: string,
): EditedText {
  return editedOf(loaded().applyTypography(text, typedAt, caret, language));
}

// Cmd+I: a caret inserts "**" or leaves a span; a selection wraps or unwraps
// its lines. The selection stays over the same words.
export function toggleItalic(text: string, selection: TextSelection): EditedText {
  return editedOf(loaded().toggleItalic(text, selection.start, selection.end));
}

// How a French book's text is shown outside the focused scene (never stored).
export function frenchDisplaySpacing(text: string): string {
  return loaded().frenchDisplaySpacing(text);
}

// Where the selection goes when `after` replaces `before` from outside: mapped
// through the changed stretch when `keepPlace`, else to the end.
export function selectionAfterChange(
  before: string,
  after: string,
  selection: TextSelection,
  keepPlace: boolean,
): TextSelection {
  return selectionOf(
    loaded().selectionAfterChange(before, after, selection.start, selection.end, keepPlace),
  );
}

// The splices applied in order; an error (and no text) when one reaches past
// the end or would cut a surrogate pair.
export function applySplices(text: string, splices: readonly Splice[]): SpliceResult {
  const r = loaded().applySplices(text, splices);
  return r.text !== undefined ? { ok: true, text: r.text } : { ok: false, error: r.error ?? "" };
}

// `first` then `second` as one list.
export function composeSplices(first: readonly Splice[], second: readonly Splice[]): Splice[] {
  return loaded().composeSplices(first, second);
}

// `mine` moved over `theirs` (both made on the same text); the two sides pass
// opposite `mineFirst` so that they converge.
export function transformSplices(
  mine: readonly Splice[],
  theirs: readonly Splice[],
  mineFirst: boolean,
): Splice[] {
  return loaded().transformSplices(mine, theirs, mineFirst);
}

// The splices turning `before` into `after` (common prefix and suffix kept).
export function splicesBetween(before: string, after: string): Splice[] {
  return loaded().splicesBetween(before, after);
}

export type ScopeLevel = "book" | "chapter" | "scene" | "selection";
// What the write view shows: the level, the node it hangs from, its scenes in order.
export interface WriteScope {
  level: ScopeLevel;
  anchor: string;
  scenes: string[];
}
export type SceneBreakMark = "blank" | "rule" | "asterism";
// One row of the flow of several scenes.
export interface FlowRow {
  kind: "chapter" | "scene";
  id: string;
  // Chapter rows: the depth below the anchor.
  depth: number;
  // Scene rows: drawn after a scene break.
  boundary: boolean;
  sceneBreak: SceneBreakMark;
  // The heading (chapter) or the scene's title is drawn.
  showTitle: boolean;
  // Chapter rows: a rule comes first.
  rule: boolean;
}
export type { RawOutline as ScopeOutline, RawDisplay as DisplaySettings };

// The scope of the selected ids (in the order chosen); `filtered`, when the
// binder's filter is active, the ids it keeps.
export function writeScope(
  project: RawOutline,
  selected: readonly string[],
  filtered: readonly string[] | null = null,
): WriteScope {
  // The views of one frame ask for the same scopes of the same project; each
  // call hands the whole tree to the module, so the last few are kept.
  const key = JSON.stringify([selected, filtered]);
  let known = recentScopes.find((s) => s.project === project && s.key === key)?.scope;
  if (!known) {
    const raw = loaded().writeScope(project, selected, filtered);
    known = { level: raw.level as ScopeLevel, anchor: raw.anchor, scenes: raw.scenes };
    recentScopes.unshift({ project, key, scope: known });
    recentScopes.length = Math.min(recentScopes.length, kRecentScopes);
  }
  return { ...known, scenes: [...known.scenes] };
}
const kRecentScopes = 4;
const recentScopes: Array<{ project: RawOutline; key: string; scope: WriteScope }> = [];

// The rows of the flow for `scope` with the Manuscript's display settings.
export function flowRows(project: RawOutline, scope: WriteScope, display: RawDisplay | null): FlowRow[] {
  return loaded()
    .flowRows(project, scope, display)
    .map((r) => ({ ...r, kind: r.kind as FlowRow["kind"], sceneBreak: r.sceneBreak as SceneBreakMark }));
}

// The book's language: the Manuscript's declared one, else the one guessed
// from its texts (in tree order), else `fallback` (the interface language).
export function bookLanguage(rootLanguage: string | null, contents: readonly string[], fallback: string): string {
  return loaded().bookLanguage(rootLanguage, contents, fallback);
}

// ⌃⌘↑: the node to select to open more of the book; null at book level or above a root.
export function widenScope(project: RawOutline, scope: WriteScope): string | null {
  return loaded().widenScope(project, scope);
}

// ⌃⌘↓: the scene to open alone (the caret's when shown); null at scene level.
export function narrowScope(scope: WriteScope, caretScene: string): string | null {
  return loaded().narrowScope(scope, caretScene);
}

// ⌥⌘↑ / ⌥⌘↓: the scene before (-1) or after (+1) `from`, in the scope or, at
// scene level, in the Manuscript; null past either end.
export function steppedScene(project: RawOutline, scope: WriteScope, from: string, step: -1 | 1): string | null {
  return loaded().steppedScene(project, scope, from, step);
}

// A scene's tags (without "#") and the ids of the docs linking to it, in tree order.
export function sceneLinks(project: RawOutline, doc: string): { tags: string[]; citedBy: string[] } {
  return loaded().sceneLinks(project, doc);
}

// One bar of the manuscript strip: its words and its folder.
export interface StripBarInput {
  words: number;
  chapter: string;
}
export type StripLayout = RawStripLayout;

// Where each bar of the strip goes (top and height in px) in a strip
// `stripHeight` px high, natural or compressed to fit.
export function layoutStrip(bars: readonly StripBarInput[], stripHeight: number): StripLayout {
  return loaded().layoutStrip(bars, stripHeight);
}

// One bar for the band: its scene and its folders from the Manuscript down.
export interface BandBar {
  scene: string;
  folders: readonly string[];
}

// The ids to select when the band over bars [first, last] has its top or
// bottom edge dragged to bar `to`; `caret` the bar holding the caret (-1: none).
export function bandDragSelection(
  bars: readonly BandBar[],
  first: number,
  last: number,
  edge: "top" | "bottom",
  to: number,
  caret: number,
): string[] {
  return loaded().bandDragSelection(bars, first, last, edge === "top", to, caret);
}
