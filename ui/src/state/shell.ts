// The shell's state: the open box as the core published it, the view, the
// selection, the interface preferences (mirrored in the core's key-value
// store), the save badge and the status message; and the commands that change
// them. No view code here.
import { BackupsState } from "./backups";
import { languages, tables } from "velisk:messages";
import {
  readSaveStatus,
  type BoxOpening,
  type CommandResult,
  type CoreCalls,
  type CoreEvents,
  type SaveStatus,
} from "../core";
import { isMacPlatform, platformKeys } from "../logic/keys";
import { escapeStep, type EscapeLayer, type ShortcutCommand } from "../logic/shortcuts";
import type { Hello } from "../protocol";
import { nodeId, type NodeId } from "../ids";
import { chooseStartupLanguage, fill, kLanguageKey, lookup, type LanguageCode } from "../logic/language";
import * as prefs from "../logic/prefs";
import { nextOutcome, saveBadge, type SaveBadge, type SaveOutcome } from "../logic/save_badge";
import { displayTitle, docsInOrder, firstDoc, firstTexts, folderPath, startupSelection, type Project } from "../logic/tree";
import { current, emptyHistory, step, visit, visitPlace, type NavHistory, type Place } from "../logic/history";
import { rememberedView, startupView, verbOf, viewOfVerb, viewOnPhone, type Verb, type View } from "../logic/views";
import { applyPatch, applyTextEvent, withText, withTexts, type Revisions, type TextEvent } from "../logic/patch";
import { TextSync } from "../text/text_sync";
import type { SpliceAlgebra } from "../text/splices";
import type { MultiSelection } from "../logic/binder";
import { BinderState } from "./binder";
import { ArrivalState } from "./arrival";
import type { ImportState } from "./import";
import { BookSettings } from "./book_settings";
import { InspectorState } from "./inspector";
import { PanesState } from "./panes";
import { ReadingState } from "./reading";
import { OutlineState } from "./outline";
import { BoardState } from "./board";
import { signal, type Signal } from "./signal";
import { BookTexts, type ArrivedText } from "./texts";
import { ExportState } from "./export_panel";
import { ExportWriters } from "./export_writers";
import { exportCalls } from "../core_export";
import { StripState } from "./strip";
import { VersionsState } from "./versions";
import { FindState } from "./find";
import { QuickOpenState } from "./quick_open";
import { SearchState } from "./search";
import type { CaretRequest, FindHighlight } from "./caret_request";

// This page's name in the text protocol, so it knows the echoes of its own edits.
function newClientId(): string {
  const bytes = new Uint8Array(8);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

// A status-line message: a catalogue key and the values of its placeholders.
export interface StatusMessage {
  key: string;
  values?: Record<string, string | number>;
  // Shown after the text (a path).
  detail?: string;
  // Shown as an undo button beside the message (a chapter cut).
  undo?: () => void;
}

// What the page's surroundings offer the shell: the address and a reload.
export interface Page {
  search: string;
  reload(): void;
  // Whether the window is as narrow as a phone (at most 700 px wide).
  isPhone?(): boolean;
  // The window's width in px (wide when absent).
  width?(): number;
}

export class Shell {
  readonly view: Signal<View>;
  readonly theme: Signal<prefs.Theme>;
  readonly textSize: Signal<prefs.TextSize>;
  readonly typewriter: Signal<prefs.Typewriter>;
  readonly autocorrect: Signal<boolean>;
  readonly inspectorOpen: Signal<boolean>;
  // The writer has passed the arrival (stored once, never reset).
  readonly welcomed: Signal<boolean>;
  // The last cursor position.
  readonly caret: Signal<prefs.CaretPosition | null>;
  // The last caret position in a scene of the Manuscript: where an inbox
  // note can be slipped in (typing in a note does not move it).
  readonly insertPlace: Signal<prefs.CaretPosition | null>;
  // Where the caret goes next, as a command's answer said (the write view follows it).
  readonly caretRequest = signal<CaretRequest | null>(null);
  // Where a jump to a search result left from, for the views bar's way back.
  readonly crumbBack = signal<{ place: Place; name: string } | null>(null);
  // The find panel's current match, painted in the text while the focus stays in its field.
  readonly findHighlight = signal<FindHighlight | null>(null);
  // The scenes open in the write view, in order (the write view tells).
  openScenes: () => readonly NodeId[] = () => [];
  // The hint shown the first time a folder or several scenes open in the write view.
  readonly scopeHintShown: Signal<boolean>;
  readonly project: Signal<Project>;
  readonly words: Signal<number>;
  readonly selection: Signal<NodeId | null>;
  // Several scenes open together; its primary is the selected node.
  readonly multi: Signal<MultiSelection | null>;
  readonly readOnly = signal(false);
  // How the box opened: a file kept aside, or why it is read-only (null:
  // nothing to say).
  readonly opening = signal<BoxOpening | null>(null);
  readonly saveOutcome = signal<SaveOutcome>("none");
  // When the last save succeeded, as the core said (ms since the epoch).
  readonly savedAt = signal<number | null>(null);
  readonly inboxOpen = signal(false);
  // The selection in a single open scene when it holds text (what a passage
  // label would name).
  readonly passage = signal<{ doc: NodeId; start: number; end: number } | null>(null);
  // The phone layout's binder drawer is open.
  readonly drawerOpen = signal(false);
  readonly history: Signal<NavHistory>;
  // The box's versions: the list, the one shown, the comparison.
  readonly versions: VersionsState;
  // The reading view's summary and dismissals.
  readonly reading: ReadingState;
  // The outline's mode, rows and entries, and its commands.
  readonly outline: OutlineState;
  // The board's cards and commands.
  readonly board: BoardState;
  // The inspector's subject, offers, frozen states and edits.
  readonly inspector: InspectorState;
  // The book's display settings and mode, and the writing font.
  readonly bookSettings: BookSettings;
  // The arrival, the quick capture card and the address's requests.
  readonly arrival: ArrivalState;
  // The binder's rows as the core computes them, and its commands.
  readonly binder: BinderState;
  // The manuscript strip's bars, as the core computes them.
  readonly strip: StripState;
  // The panes open beside the main page of the write view.
  readonly panes: PanesState;
  // The export panel's choices, issues, preview and book style.
  readonly exporting: ExportState;
  // The export panel's writers (files delivered into the download folder).
  readonly exportWriters: ExportWriters;
  // The daily backups, the copy folder and the protection review.
  readonly backups: BackupsState;
  // The search field, the find panel and quick open.
  readonly search: SearchState;
  readonly find: FindState;
  readonly quickOpen: QuickOpenState;
  // Focus mode: one column, nothing around the text.
  readonly focus = signal(false);
  readonly settingsOpen = signal(false);
  readonly helpOpen = signal(false);
  // While a past version is shown: how to return to the present (set by the
  // versions view), so that Escape can.
  leavePastVersion: (() => void) | null = null;
  // The current status message (a catalogue key and its values), or null.
  readonly message = signal<StatusMessage | null>(null);
  // The import, once the page has made it (main.ts).
  importer: ImportState | null = null;
  // Whether the story-map service is configured (not yet).
  readonly mapOffered = false;
  readonly languages = languages;
  // Keys are shown with the Mac's symbols on a Mac, spelled out elsewhere.
  readonly mac = isMacPlatform();
  readonly clientId = newClientId();
  // The revision of each doc's text the page holds.
  private revs: Revisions = {};
  // The texts open in an editor, which own what the page shows of them.
  private readonly texts = new Map<NodeId, TextSync>();
  // Which docs' texts have reached the page; asks for the others.
  readonly bookTexts: BookTexts;

  constructor(
    private readonly core: CoreCalls,
    private readonly page: Page,
    readonly language: LanguageCode,
    // The core's name and version, as it said hello.
    readonly hello: Readonly<Hello>,
    stored: Readonly<Record<string, string | null>>,
    project: Project,
    words: number,
  ) {
    const view = startupView(stored[prefs.kPrefKeys.view], this.mapOffered);
    this.view = signal(page.isPhone?.() ? viewOnPhone(view) : view);
    this.theme = signal(prefs.readTheme(stored[prefs.kPrefKeys.theme]));
    this.textSize = signal(prefs.readTextSize(stored[prefs.kPrefKeys.textSize]));
    this.typewriter = signal(prefs.readTypewriter(stored[prefs.kPrefKeys.typewriter]));
    this.autocorrect = signal(prefs.readAutocorrect(stored[prefs.kPrefKeys.autocorrect]));
    this.inspectorOpen = signal(prefs.readInspector(stored[prefs.kPrefKeys.inspector]));
    this.welcomed = signal(prefs.readWelcomed(stored[prefs.kPrefKeys.welcomed]));
    this.caret = signal(prefs.readCaret(stored[prefs.kPrefKeys.caret]));
    const storedCaret = this.caret.peek();
    if (storedCaret) this.lastOffsets.set(storedCaret.id, storedCaret.offset);
    this.insertPlace = signal(storedCaret && inManuscriptScene(project, storedCaret.id) ? storedCaret : null);
    this.scopeHintShown = signal(prefs.readScopeHintShown(stored[prefs.kPrefKeys.scopeHint]));
    this.project = signal(project);
    this.bookTexts = new BookTexts(core, (arrived) => this.takeTexts(arrived));
    this.bookTexts.expect(missingTexts(project));
    this.words = signal(words);
    // The legacy view "continuous" was the whole book in one flow: the Manuscript root.
    const continuous = stored[prefs.kPrefKeys.view] === "continuous";
    const selected = continuous ? project.rootId : startupSelection(project, stored[prefs.kPrefKeys.selection]);
    this.selection = signal(selected);
    const multi = prefs.readMulti(stored[prefs.kPrefKeys.multi]);
    this.multi = signal(multi && multi.primary === selected ? multi : null);
    this.history = signal(selected ? visit(emptyHistory, selected) : emptyHistory);
    this.versions = new VersionsState(core, this);
    this.reading = new ReadingState(core, this);
    this.board = new BoardState(core, this, prefs.readBoardLast(stored[prefs.kPrefKeys.boardLast]));
    this.inspector = new InspectorState(core, this);
    this.bookSettings = new BookSettings(core, this, stored);
    this.arrival = new ArrivalState(core, this, page.search);
    this.binder = new BinderState(core, this);
    this.strip = new StripState(core);
    this.panes = new PanesState(core, this);
    this.exporting = new ExportState(core, this);
    this.exportWriters = new ExportWriters(exportCalls(core), (m) => (this.message.value = m), language, core.desktop);
    this.backups = new BackupsState(core, (m) => (this.message.value = m));
    this.outline = new OutlineState(core, this, this.binder.filtered, this.exportWriters, stored[prefs.kPrefKeys.outline]);
    this.search = new SearchState(core, this);
    this.find = new FindState(core, this);
    this.quickOpen = new QuickOpenState(core, this);
  }

  // ---- texts
  t(key: string, values?: Readonly<Record<string, string | number>>): string {
    const text = platformKeys(lookup(tables, this.language, key), this.mac);
    return values ? fill(text, this.language, values) : text;
  }

  badge(): SaveBadge {
    return saveBadge(this.saveOutcome.value, this.readOnly.value);
  }

  // ---- views
  verb(): Verb | null {
    return verbOf(this.view.value);
  }

  setView(wanted: View): void {
    const view = this.page.isPhone?.() ? viewOnPhone(wanted) : wanted;
    this.view.value = view;
    if (view !== wanted) return; // a fallback is not remembered
    const remembered = rememberedView(view);
    if (remembered !== undefined) void this.core.kvSet(prefs.kPrefKeys.view, remembered);
    if (view === "board") void this.core.kvSet(prefs.kPrefKeys.shape, "board");
  }

  chooseVerb(verb: Verb): void {
    this.setView(viewOfVerb(verb));
  }

  // ---- selection
  select(wanted: NodeId): void {
    const id = this.page.isPhone?.() ? this.phoneTarget(wanted) : wanted;
    if (!this.project.peek().nodes[id]) return;
    this.history.value = visit(this.history.peek(), id);
    this.setSelection(id);
  }

  // On the phone a chapter of the Manuscript opens at its first scene.
  private phoneTarget(id: NodeId): NodeId {
    const project = this.project.peek();
    const node = project.nodes[id];
    if (!node || node.kind !== "folder" || id === project.rootId || folderPath(project, id) === null) return id;
    return firstDoc(project, id) ?? id;
  }

  // Opens `id` in the write view with the caret in its scene (a folder's
  // first) where the writer last left it there, else at the scene's end.
  openInEditor(id: NodeId): void {
    const project = this.project.peek();
    const node = project.nodes[id];
    if (!node) return;
    this.setView("write");
    if (this.selection.peek() !== id || this.multi.peek()) this.select(id);
    const doc = node.kind === "doc" ? id : firstDoc(project, id);
    if (!doc) return;
    const place = () => {
      const offset = this.lastOffsets.get(doc) ?? (this.project.peek().nodes[doc]?.content ?? "").length;
      this.caretRequest.value = { doc, offset };
    };
    // The end of a text not here yet is known once it comes.
    if (this.bookTexts.has(doc)) place();
    else void this.bookTexts.need([doc]).then(place);
  }

  // Back (-1) or forward (+1) in the navigation history.
  navigate(direction: -1 | 1): void {
    const moved = step(this.history.peek(), direction, (id) => Boolean(this.project.peek().nodes[id]));
    if (!moved) return;
    this.history.value = moved;
    const place = current(moved);
    if (place) this.goTo(place);
  }

  // The caret moved from one place to another within the open flow (a click
  // on the strip): both places join the navigation history.
  noteCaretJump(from: Place | null, to: Place): void {
    let history = this.history.peek();
    if (from) history = visitPlace(history, from);
    this.history.value = visitPlace(history, to);
  }

  // A node is selected; a cursor place puts the caret back, in the flow when
  // the flow shows its scene, else with that scene selected.
  private goTo(place: Place): void {
    if (place.offset === undefined) {
      this.setSelection(place.id);
      return;
    }
    if (!this.showsInFlow(place.id)) this.setSelection(place.id);
    this.caretRequest.value = { doc: place.id, offset: place.offset };
  }

  // Whether the selection opens `id` among others: it is one of the
  // multi-selection's, or lies under the selected node.
  private showsInFlow(id: NodeId): boolean {
    if (this.multi.peek()?.ids.includes(id)) return true;
    const selected = this.selection.peek();
    if (!selected || selected === id) return false;
    const project = this.project.peek();
    const path = folderPath(project, id);  // null outside the Manuscript
    return path !== null && (selected === project.rootId || path.includes(selected));
  }

  // A jump to a place in a scene's text (a search hit, an occurrence, a
  // find match): the scene is selected (when asked, or when the flow does
  // not show it), then the write view selects the range.
  jumpTo(request: CaretRequest, how: { select?: boolean }): void {
    if (!this.project.peek().nodes[request.doc]) return;
    if (how.select) this.select(request.doc);
    else if (!this.showsInFlow(request.doc) && this.selection.peek() !== request.doc) this.select(request.doc);
    this.findHighlight.value = request.highlight ? { doc: request.doc, start: request.offset, end: request.end ?? request.offset } : null;
    this.caretRequest.value = { ...request };
  }

  clearFindHighlight(): void {
    this.findHighlight.value = null;
  }

  // Remembers where the writer is (the caret, else the selected node) as the
  // way back from a search result.
  rememberReturn(): void {
    const caret = this.caret.peek();
    const selected = this.selection.peek();
    const place: Place | null = caret ? { id: caret.id, offset: caret.offset } : selected ? { id: selected } : null;
    const node = place ? this.project.peek().nodes[place.id] : undefined;
    if (!place || !node) return;
    const name = displayTitle(node);
    this.crumbBack.value = { place, name: name || this.t("untitled") };
  }

  // The views bar's "back to …": returns there and forgets it.
  returnFromSearch(): void {
    const back = this.crumbBack.peek();
    if (!back) return;
    this.crumbBack.value = null;
    this.setView("write");
    this.history.value = visitPlace(this.history.peek(), back.place);
    this.goTo(back.place);
  }

  canNavigate(direction: -1 | 1): boolean {
    return step(this.history.value, direction, (id) => Boolean(this.project.value.nodes[id])) !== null;
  }

  private setSelection(id: NodeId): void {
    this.setMultiSelection(null);
    this.selection.value = id;
    void this.core.kvSet(prefs.kPrefKeys.selection, id);
  }

  rootId(): NodeId | null {
    return this.project.peek().rootId ?? null;
  }

  bookMode(): string {
    return this.bookSettings.mode();
  }

  // The ids open together (the multi-selection's, else the selected node).
  selectedIds(): readonly NodeId[] {
    const multi = this.multi.value;
    const single = this.selection.value;
    return multi ? multi.ids : single ? [single] : [];
  }

  // Several scenes chosen with ⌘ or Shift in the binder: its primary becomes
  // the selected node, without a visit in the history.
  setMulti(multi: MultiSelection): void {
    this.setMultiSelection(multi);
    this.selection.value = multi.primary;
    void this.core.kvSet(prefs.kPrefKeys.selection, multi.primary);
  }

  private setMultiSelection(multi: MultiSelection | null): void {
    if (multi === null && this.multi.peek() === null) return;
    this.multi.value = multi;
    void this.core.kvSet(prefs.kPrefKeys.multi, prefs.writeMulti(multi));
  }

  // ---- writing
  // The scope hint was shown: never again.
  markScopeHintShown(): void {
    if (this.scopeHintShown.peek()) return;
    this.scopeHintShown.value = true;
    void this.core.kvSet(prefs.kPrefKeys.scopeHint, "1");
  }

  markWelcomed(): void {
    if (this.welcomed.peek()) return;
    this.welcomed.value = true;
    void this.core.kvSet(prefs.kPrefKeys.welcomed, "1");
  }

  // The caret moved in an editor. Moving to another scene is said at once;
  // a move inside the scene once the caret rests for a moment (what follows
  // the caret is not redone at every keystroke), and then it is stored.
  noteCaret(id: NodeId, offset: number): void {
    const caret = { id, offset };
    this.lastOffsets.set(id, offset);
    const inManuscript = inManuscriptScene(this.project.peek(), id);
    const before = this.caret.peek();
    // Leaving the Manuscript for a note: the place is where the caret last was there.
    if (!inManuscript && before && before.id !== id && inManuscriptScene(this.project.peek(), before.id)) {
      this.insertPlace.value = { id: before.id, offset: this.lastOffsets.get(before.id) ?? before.offset };
    }
    if (this.caret.peek()?.id !== id) this.caret.value = caret;
    if (inManuscript && this.insertPlace.peek()?.id !== id) this.insertPlace.value = caret;
    if (this.caretTimer !== null) clearTimeout(this.caretTimer);
    this.caretTimer = setTimeout(() => {
      this.caretTimer = null;
      this.caret.value = caret;
      if (inManuscript) this.insertPlace.value = caret;
      void this.core.kvSet(prefs.kPrefKeys.caret, prefs.writeCaret(caret));
    }, 500);
  }
  private caretTimer: ReturnType<typeof setTimeout> | null = null;
  // Where the caret was last left in each scene, while the page is open.
  private readonly lastOffsets = new Map<NodeId, number>();

  // ---- keyboard
  // The layers Escape can close that are open now.
  private openLayers(): Set<EscapeLayer> {
    const open = new Set<EscapeLayer>();
    if (this.quickOpen.open.peek()) open.add("quickOpen");
    if (this.find.open.peek()) open.add("findBar");
    if (this.helpOpen.peek()) open.add("help");
    if (this.settingsOpen.peek()) open.add("settings");
    return open;
  }

  // One press of Escape: the first open layer closes, else the past version
  // gives way to the present, else focus mode ends.
  escape(): void {
    const next = escapeStep(this.openLayers(), this.leavePastVersion !== null, this.focus.peek());
    if (!next) return;
    if ("close" in next) {
      if (next.close === "help") this.helpOpen.value = false;
      if (next.close === "settings") this.settingsOpen.value = false;
      if (next.close === "quickOpen") this.quickOpen.close();
      if (next.close === "findBar") this.find.close();
    } else if ("present" in next) {
      this.leavePastVersion?.();
    } else {
      this.focus.value = false;
    }
  }

  // Runs a shortcut's command; false when it does nothing here (the key is
  // then left to the page).
  runShortcut(command: ShortcutCommand): boolean {
    const selected = this.selection.peek();
    switch (command) {
      case "write":
      case "shape":
      case "read":
        this.chooseVerb(command);
        return true;
      case "back":
      case "forward":
        this.navigate(command === "back" ? -1 : 1);
        return true;
      case "inspector":
        this.toggleInspector();
        return true;
      case "help":
        this.helpOpen.value = !this.helpOpen.peek();
        return true;
      case "export":
        this.focus.value = false;
        this.setView("export");
        return true;
      case "save":
        void this.versions.save();
        return true;
      case "undo":
      case "redo":
        this.undoRedo(command);
        return true;
      case "capture":
        void this.runCommand("cmd.capture"); // an empty note: a text, even blank, is a quick capture
        return true;
      case "duplicate":
        if (selected) void this.runCommand("cmd.duplicate", { id: selected });
        return true;
      case "trash":
        if (selected) void this.runCommand("cmd.trash", { id: selected, selection: selected });
        return true;
      case "moveUp":
      case "moveDown":
        // On the board only a card moves, never the board folder itself.
        if (this.view.peek() === "board") this.board.moveBy(command === "moveUp" ? -1 : 1);
        else if (selected) void this.runCommand(command === "moveUp" ? "cmd.moveUp" : "cmd.moveDown", { id: selected });
        return true;
      case "openPane":
        this.panes.open(this.page.width?.() ?? Infinity);
        return true;
      case "closePane":
        this.panes.close();
        return true;
      case "search":
      case "findOpen":
      case "findBook":
        this.focus.value = false; // searching leaves focus mode
        if (command === "search" || this.view.peek() !== "write") this.search.focus();
        else this.find.show(command === "findBook");
        return true;
      case "quickOpen":
        this.quickOpen.show();
        return true;
      default:
        return false;
    }
  }

  // One of the box's commands: refused at once while read-only; its answer
  // selects, places the cursor and words the status line.
  async runCommand(name: string, params: Record<string, unknown> = {}): Promise<CommandResult | null> {
    if (this.readOnly.peek()) return null;
    try {
      const result = await this.core.command(name, params);
      this.takeOutcome(result);
      return result;
    } catch {
      return null;
    }
  }

  // Labels the selected passage; the status line says so.
  async labelPassage(name: string): Promise<void> {
    const passage = this.passage.peek();
    if (!passage || name.trim() === "") return;
    const done = await this.runCommand("passage.label", { ...passage, name });
    if (done) this.message.value = { key: "st_passage_labeled", values: { name: name.trim() } };
  }

  // The label names already in use (none when the core cannot say).
  async passageNames(): Promise<string[]> {
    try {
      return await this.core.passageNames();
    } catch {
      return [];
    }
  }

  // The model's undo or redo: the caret goes to the change, in the first
  // scene open in the write view that it touched.
  undoRedo(which: "undo" | "redo"): void {
    void this.runCommand(which === "undo" ? "edit.undo" : "edit.redo", { open: this.openScenes() });
  }

  heldReadOnly(): boolean {
    return this.opening.peek()?.hold != null;
  }

  // The writer chose to edit a box held read-only: its journal is kept aside
  // and the box writable again. Resolves false when the core refused.
  async releaseHold(): Promise<boolean> {
    try {
      await this.core.releaseHold();
      await this.refreshProject();
      return true;
    } catch {
      return false;
    }
  }

  // The return banner's figures, once per opening (null: none to show).
  async returnBanner(): Promise<{ words: number; latestDay: string } | null> {
    try {
      return await this.core.returnBanner();
    } catch {
      return null;
    }
  }

  // ---- project files (desktop window only)
  get desktop(): boolean {
    return this.core.desktop;
  }

  async saveAsFile(): Promise<void> {
    try {
      const saved = await this.core.projectFile("saveAs");
      this.message.value = saved?.path ? { key: "st_saved_to", detail: saved.path } : { key: "st_cancelled" };
    } catch {
      this.message.value = { key: "st_cancelled" };
    }
  }

  // Opens a project file as the box; the page then loads it again (the core
  // says so to every page), and says so once it has.
  async openFile(): Promise<void> {
    if (this.readOnly.peek()) return;
    try {
      globalThis.sessionStorage?.setItem(kOpenedFlag, "1");
      const opened = await this.core.projectFile("open");
      if (!opened) {
        globalThis.sessionStorage?.removeItem(kOpenedFlag);
        this.message.value = { key: "st_cancelled" };
      }
    } catch {
      globalThis.sessionStorage?.removeItem(kOpenedFlag);
      this.message.value = { key: "st_cancelled" };
    }
  }

  // What a command's answer asks of the shell: the selection, the caret, the
  // inbox, the status message. (Its changes arrived before it as events.)
  takeOutcome(result: CommandResult): void {
    if (result.select === null) this.clearSelection();
    else if (result.select && this.project.peek().nodes[result.select]) this.select(result.select);
    if (result.cursor) this.caretRequest.value = { ...result.cursor };
    if (result.revealInbox) this.inboxOpen.value = true;
    if (result.message === null) this.message.value = null;
    else if (result.message) this.message.value = result.message;
  }

  clearSelection(): void {
    this.setMultiSelection(null);
    this.selection.value = null;
    void this.core.kvSet(prefs.kPrefKeys.selection, null);
  }

  // ---- preferences
  setTheme(theme: prefs.Theme): void {
    this.theme.value = theme;
    void this.core.kvSet(prefs.kPrefKeys.theme, prefs.writeTheme(theme));
  }

  setTextSize(size: prefs.TextSize): void {
    this.textSize.value = size;
    void this.core.kvSet(prefs.kPrefKeys.textSize, prefs.writeTextSize(size));
  }

  setTypewriter(mode: prefs.Typewriter): void {
    this.typewriter.value = mode;
    void this.core.kvSet(prefs.kPrefKeys.typewriter, prefs.writeTypewriter(mode));
  }

  setAutocorrect(on: boolean): void {
    this.autocorrect.value = on;
    void this.core.kvSet(prefs.kPrefKeys.autocorrect, prefs.writeAutocorrect(on));
  }

  // Opens or closes the inspector; outside the write view it says where it opens.
  toggleInspector(): void {
    if (this.view.peek() !== "write") {
      this.message.value = { key: "st_inspector_in_write" };
      return;
    }
    const open = !this.inspectorOpen.peek();
    this.inspectorOpen.value = open;
    void this.core.kvSet(prefs.kPrefKeys.inspector, prefs.writeInspector(open));
  }

  // Stores the language and reloads the interface in it.
  async setLanguage(code: LanguageCode): Promise<void> {
    if (code === this.language) return;
    if (await this.core.kvSet(kLanguageKey, code)) this.page.reload();
  }

  // ---- the box
  async refreshSave(): Promise<void> {
    try {
      this.takeSave(await this.core.saveStatus());
    } catch {
      // the next poll tries again
    }
  }

  takeSave(status: SaveStatus): void {
    this.saveOutcome.value = nextOutcome(this.saveOutcome.peek(), status.state);
    if (status.at !== null) this.savedAt.value = status.at;
  }

  async refreshProject(): Promise<void> {
    const full = await this.core.projectFull();
    this.bookTexts.expect(missingTexts(full.project));
    this.revs = full.revs ?? {};
    this.readOnly.value = full.readOnly === true;
    this.opening.value = full.opening ?? null;
    this.project.value = full.project;
    this.words.value = full.words;
  }

  // One event of the core: the box's patches and texts, the save status and
  // the word count.
  takeEvent<E extends keyof CoreEvents>(name: E, payload: CoreEvents[E]): void {
    switch (name) {
      case "project.reload":
        this.page.reload();
        break;
      case "project.patch": {
        const patch = payload as CoreEvents["project.patch"];
        const next = applyPatch(this.project.peek(), this.revs, patch);
        for (const [id, node] of Object.entries(patch.changed)) {
          if (node.kind === "doc" && node.content !== undefined) this.bookTexts.arrived(nodeId(id));
        }
        this.revs = next.revs;
        this.project.value = next.project;
        break;
      }
      case "text.splices":
        this.takeText(payload as TextEvent);
        break;
      case "topic.save":
        this.takeSave(readSaveStatus(payload as CoreEvents["topic.save"]));
        break;
      case "topic.words": {
        const words = (payload as CoreEvents["topic.words"]).words;
        if (typeof words === "number") this.words.value = words;
        break;
      }
    }
  }

  // The text of `doc` as an editor edits it: one sync per doc, shared by the
  // surfaces that show it. Null for a node that is not a doc.
  openText(doc: NodeId, algebra: SpliceAlgebra): TextSync | null {
    const open = this.texts.get(doc);
    if (open) return open;
    const node = this.project.peek().nodes[doc];
    if (!node || node.kind !== "doc" || !this.bookTexts.has(doc)) return null;
    const sync = new TextSync(doc, node.content ?? "", this.revs[doc] ?? 0, this.clientId, algebra, {
      splice: (d, rev, client, splices, after) => this.core.textSplice(nodeId(d), rev, client, splices, after),
      text: (d) => this.core.textGet(nodeId(d)),
    });
    this.texts.set(doc, sync);
    return sync;
  }

  // Sends every edit the page shows to the core now (the page is going away).
  flushTexts(): void {
    for (const sync of this.texts.values()) sync.flush();
  }

  adoptRevisions(revs: Revisions, readOnly: boolean): void {
    this.revs = revs;
    this.readOnly.value = readOnly;
  }

  // Keeps the project's copy of an open text up to date (titles and counts read it).
  noteText(doc: NodeId, content: string): void {
    this.project.value = withText(this.project.peek(), doc, content);
  }

  private takeText(event: TextEvent): void {
    const sync = this.texts.get(event.doc);
    if (sync) {
      sync.receive(event);
      this.revs = { ...this.revs, [event.doc]: Math.max(this.revs[event.doc] ?? 0, event.rev) };
      this.noteText(event.doc, sync.text);
      return;
    }
    if (event.client === this.clientId) return;
    if (!this.bookTexts.has(event.doc)) {
      // Its text, when it comes, holds this change: ask for it now.
      void this.bookTexts.need([event.doc]);
      return;
    }
    const next = applyTextEvent(this.project.peek(), this.revs, event);
    if (next) {
      this.revs = next.revs;
      this.project.value = next.project;
      return;
    }
    void this.core.textGet(event.doc).then(({ content, rev }) => {
      this.revs = { ...this.revs, [event.doc]: rev };
      this.noteText(event.doc, content);
    });
  }

  // Texts that reached the page, each with its revision, into the project.
  private takeTexts(arrived: Readonly<Record<string, ArrivedText>>): void {
    const revs: Record<string, number> = { ...this.revs };
    for (const [id, { rev }] of Object.entries(arrived)) revs[id] = rev;
    this.revs = revs;
    this.project.value = withTexts(this.project.peek(), arrived);
  }

  // Brings every text not yet here in idle time, the Manuscript's first.
  loadRestOfTexts(done?: () => void): void {
    this.bookTexts.loadRest(
      () => docsInOrder(this.project.peek()),
      (id) => this.project.peek().nodes[id]?.length ?? 0,
      done,
    );
  }

  // The writing screen's font id (the export panel's font note reads it).
  writingFontId(): string {
    return this.bookSettings.font().id;
  }

  // Replaces a doc's text, then follows the save it starts.
  async setContent(id: NodeId, content: string): Promise<void> {
    if (this.readOnly.peek()) return;
    await this.core.setContent(id, content);
    await this.refreshSave();
  }
}

// The docs the project came without their texts.
function missingTexts(project: Project): NodeId[] {
  return Object.values(project.nodes)
    .filter((node) => node.kind === "doc" && node.content === undefined)
    .map((node) => node.id);
}

// Whether `id` is a scene of the Manuscript (not a note of the inbox, nor in the trash).
function inManuscriptScene(project: Project, id: NodeId): boolean {
  return project.nodes[id]?.kind === "doc" && folderPath(project, id) !== null;
}

// The desktop road's one box, for a core that does not name it.
const kDesktopBoxId = "default";

// Set while a project file is being opened, so the reloaded page can say so.
const kOpenedFlag = "velisk.opened";

// The events the shell follows.
const kShellEvents: ReadonlyArray<keyof CoreEvents> = [
  "project.reload","project.patch", "text.splices", "topic.save", "topic.words"];

// Start-up: the interface language first (a stored value wins; else the
// address's, stored), then the preferences and the open box. The core's
// events are listened to before the box is asked for, and those that come
// before the shell exists are replayed into it (each applies idempotently).
export async function startShell(core: CoreCalls, page: Page): Promise<Shell> {
  let shell: Shell | null = null;
  const early: Array<[keyof CoreEvents, unknown]> = [];
  for (const name of kShellEvents) {
    core.on(name, (payload) => {
      if (shell) shell.takeEvent(name, payload as never);
      else early.push([name, payload]);
    });
  }
  const chosen = chooseStartupLanguage(await core.kvGet(kLanguageKey), page.search);
  if (chosen.store) await core.kvSet(kLanguageKey, chosen.store);
  const keys = Object.values(prefs.kPrefKeys);
  const [hello, full, ...values] = await Promise.all([
    core.hello(),
    core.projectOutline(),
    ...keys.map((key) => core.kvGet(key)),
  ]);
  const stored = Object.fromEntries(keys.map((key, i) => [key, values[i]]));
  const made = new Shell(core, page, chosen.language, hello, stored, full.project, full.words);
  made.takeSave(readSaveStatus(full.save));
  made.adoptRevisions(full.revs ?? {}, full.readOnly === true);
  made.opening.value = full.opening ?? null;
  shell = made;
  for (const [name, payload] of early) made.takeEvent(name, payload as never);
  if (globalThis.sessionStorage?.getItem(kOpenedFlag)) {
    globalThis.sessionStorage.removeItem(kOpenedFlag);
    made.clearSelection();
    made.message.value = { key: "st_project_opened" };
  }
  await Promise.all([
    // The box came without its texts: those opening at the top come first.
    made.bookTexts.need(firstTexts(made.project.peek(), made.selectedIds())),
    core.subscribe("save"),
    core.subscribe("words"),
    made.binder.start(),
    made.panes.load(full.boxId ?? kDesktopBoxId),
    made.exporting.load(full.boxId ?? kDesktopBoxId),
  ]);
  return made;
}
