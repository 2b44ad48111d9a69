// The editor rules module, compiled from the core's C++ to WebAssembly
// (ui/wasm) and bundled under this name by build.mjs. Offsets are UTF-16
// units, as JavaScript strings count them. Use it through rules.ts.
declare module "velisk:editor-rules" {
  export interface RawSpan {
    start: number;
    end: number;
    marker: string;
  }
  export interface RawRun {
    start: number;
    end: number;
    kind: string;
  }
  export interface RawSelection {
    start: number;
    end: number;
  }
  export interface RawEdited extends RawSelection {
    text: string;
  }
  export interface RawSplice {
    at: number;
    del: number;
    ins: string;
  }
  export interface EditorRulesModule {
    emphasisSpans(text: string): RawSpan[];
    editorRuns(text: string): RawRun[];
    applyTypography(text: string, typedAt: number, caret: number, language: string): RawEdited;
    toggleItalic(text: string, start: number, end: number): RawEdited;
    frenchDisplaySpacing(text: string): string;
    selectionAfterChange(
      before: string,
      after: string,
      start: number,
      end: number,
      keepPlace: boolean,
    ): RawSelection;
    applySplices(text: string, splices: readonly RawSplice[]): { text?: string; error?: string };
    composeSplices(first: readonly RawSplice[], second: readonly RawSplice[]): RawSplice[];
    transformSplices(
      mine: readonly RawSplice[],
      theirs: readonly RawSplice[],
      mineFirst: boolean,
    ): RawSplice[];
    splicesBetween(before: string, after: string): RawSplice[];
    writeScope(project: RawOutline, selected: readonly string[], filtered: readonly string[] | null): RawScope;
    flowRows(project: RawOutline, scope: RawScope, display: RawDisplay | null): RawFlowRow[];
    bookLanguage(rootLanguage: string | null, contents: readonly string[], fallback: string): string;
    widenScope(project: RawOutline, scope: RawScope): string | null;
    narrowScope(scope: RawScope, caretScene: string): string | null;
    steppedScene(project: RawOutline, scope: RawScope, from: string, step: number): string | null;
    sceneLinks(project: RawOutline, doc: string): { tags: string[]; citedBy: string[] };
    layoutStrip(bars: readonly { words: number; chapter: string }[], stripHeight: number): RawStripLayout;
    bandDragSelection(
      bars: readonly { scene: string; folders: readonly string[] }[],
      first: number,
      last: number,
      topEdge: boolean,
      to: number,
      caret: number,
    ): string[];
  }
  export interface RawStripLayout {
    bars: { top: number; height: number }[];
    totalHeight: number;
    compressed: boolean;
  }
  // The project as the page holds it; only these fields are read (titles and
  // texts by sceneLinks).
  export interface RawOutline {
    rootId: string;
    inboxId: string;
    trashId: string;
    nodes: Readonly<
      Record<string, { kind: string; parent: string | null; children?: readonly string[]; title?: string; content?: string }>
    >;
  }
  export interface RawScope {
    level: string;
    anchor: string;
    scenes: string[];
  }
  // The Manuscript's "meta.display" values as stored.
  export interface RawDisplay {
    chapterTitles?: string;
    sceneTitles?: string;
    sceneBreak?: string;
    chapterBreak?: string;
  }
  export interface RawFlowRow {
    kind: string;
    id: string;
    depth: number;
    boundary: boolean;
    sceneBreak: string;
    showTitle: boolean;
    rule: boolean;
  }
  const createEditorRules: () => Promise<EditorRulesModule>;
  export default createEditorRules;
}
