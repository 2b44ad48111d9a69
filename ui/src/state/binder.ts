// The binder's state: the rows the core computes for the Manuscript, the inbox
// and the trash (whole, then only the changed rows), what the commands offer
// for the selected node, the row to scroll to, and the binder's commands. The
// core keeps the collapsed folders; the page tells it what it has open.
import type { BinderViewState, CommandResult } from "../core";
import type { NodeId } from "../ids";
import {
  kNoOffers,
  withChangedRows,
  type BinderFilter,
  type BinderLists,
  type FilteredList,
  type BinderRow,
  type BinderRowsEvent,
  type CommandOffers,
  type MenuItem,
  type MultiSelection,
} from "../logic/binder";
import type { CaretPosition } from "../logic/prefs";
import type { View } from "../logic/views";
import type { StatusMessage } from "./shell";
import { effect, signal, type Signal } from "./signal";

// The core's binder methods.
export interface BinderCalls {
  binderFollow(view: BinderViewState): Promise<BinderLists>;
  binderView(view: Partial<BinderViewState>): Promise<void>;
  binderToggle(id: NodeId): Promise<NodeId[]>;
  binderReveal(id: NodeId, unfold: boolean): Promise<NodeId | null>;
  binderSelect(clicked: NodeId, range: boolean): Promise<MultiSelection | null>;
  binderMenu(id: NodeId): Promise<MenuItem[]>;
  onBinderRows(listener: (event: BinderRowsEvent) => void): void;
  binderFilter(filter: BinderFilter | null): Promise<void>;
  onBinderFilter(listener: (list: FilteredList) => void): void;
  offers(id: NodeId | null, caret: NodeId | null): Promise<CommandOffers>;
}

// What the binder needs of the shell.
export interface BinderHost {
  readonly selection: Signal<NodeId | null>;
  readonly multi: Signal<MultiSelection | null>;
  readonly caret: Signal<CaretPosition | null>;
  // The last caret place in the Manuscript: where a note can be slipped in.
  readonly insertPlace: Signal<CaretPosition | null>;
  readonly readOnly: Signal<boolean>;
  readonly view: Signal<View>;
  readonly message: Signal<StatusMessage | null>;
  select(id: NodeId): void;
  rootId(): NodeId | null;
  // What the writer said they are writing (the vocabulary and the offers follow it).
  bookMode?(): string;
  setMulti(multi: MultiSelection): void;
  runCommand(name: string, params?: Record<string, unknown>): Promise<CommandResult | null>;
}

// A note filed at the end of a chapter: where it goes back on undo (before
// `before` in the inbox, else at its end).
export interface FiledNote {
  note: NodeId;
  place: string;
  before: NodeId | null;
}

// How a row was clicked: plainly, with ⌘/Ctrl, or with Shift.
export type ClickKind = "plain" | "toggle" | "range";

export class BinderState {
  readonly lists = signal<BinderLists | null>(null);
  // The rows to redraw after a change that kept every list's layout.
  readonly redrawn = signal<readonly BinderRow[]>([]);
  readonly offers = signal<CommandOffers>(kNoOffers);
  // The collapsed folders, as the core keeps them.
  readonly collapsed = signal<ReadonlySet<NodeId>>(new Set());
  // The row to bring into view (a new object each time it is asked).
  readonly scrollTarget = signal<{ id: NodeId } | null>(null);
  // The note last filed from the phone's "File…", which can be undone.
  readonly filed = signal<FiledNote | null>(null);
  // The filter in force and the docs it keeps (null: none): the binder then
  // shows that list instead of its sections.
  readonly filtered = signal<FilteredList | null>(null);
  private sentView = "";
  private askedOffers = "";

  constructor(
    private readonly core: BinderCalls,
    private readonly host: BinderHost,
  ) {}

  // Follows the core's binder; from then on the core hears what the page has
  // open, the selection is revealed and the offers follow the selection.
  async start(): Promise<void> {
    this.core.onBinderRows((event) => this.take(event));
    this.core.onBinderFilter((list) => (this.filtered.value = list.filter ? list : null));
    const view = this.viewState();
    this.sentView = JSON.stringify(view);
    this.latest = await this.core.binderFollow(view);
    this.filtered.value = this.latest.filter?.filter ? this.latest.filter : null;
    this.collapsed.value = new Set(this.latest.collapsed ?? []);
    this.lists.value = this.latest;
    let foldersOnly = view.foldersOnly;
    effect(() => {
      const next = this.viewState();
      this.sendView(next);
      // The other list (folders only, or everything) shows the selection's own row again.
      if (next.foldersOnly !== foldersOnly && next.selected) void this.reveal(next.selected, false);
      foldersOnly = next.foldersOnly;
    });
    let restored = true;
    effect(() => {
      const id = this.host.selection.value;
      if (id) void this.reveal(id, !restored); // the restored selection unfolds nothing
      restored = false;
    });
    effect(() => {
      void this.host.readOnly.value;
      void this.host.bookMode?.();
      void this.refreshOffers(this.host.selection.value, this.host.insertPlace.value?.id ?? null);
    });
  }

  take(event: BinderRowsEvent): void {
    if (!this.latest) return;
    if ("full" in event) {
      this.latest = event.full;
      this.collapsed.value = new Set(event.full.collapsed ?? []);
      this.lists.value = event.full;
      void this.refreshOffers(this.host.selection.peek(), this.host.insertPlace.peek()?.id ?? null, true);
      return;
    }
    const { lists, redrawn } = withChangedRows(this.latest, event.changed);
    this.latest = lists;
    this.redrawn.value = redrawn;
  }

  // The lists with every changed row in its place (`lists` changes only with
  // the layout).
  rows(): BinderLists | null {
    return this.latest;
  }
  private latest: BinderLists | null = null;

  // ---- the filter
  // Shows only the docs `filter` keeps (a tag chip, "untagged"); null shows all.
  setFilter(filter: BinderFilter | null): Promise<void> {
    return this.core.binderFilter(filter);
  }

  // ---- rows
  async click(id: NodeId, kind: ClickKind): Promise<void> {
    const several = kind !== "plain" && this.host.selection.peek() !== null && this.host.view.peek() === "write";
    if (!several) {
      this.host.select(id);
      return;
    }
    const multi = await this.core.binderSelect(id, kind === "range");
    if (multi) this.host.setMulti(multi);
    else this.host.select(id);
  }

  async toggle(id: NodeId): Promise<void> {
    const collapsed = await this.core.binderToggle(id);
    this.collapsed.value = new Set(collapsed);
  }

  isCollapsed(id: NodeId): boolean {
    return this.collapsed.peek().has(id);
  }

  menu(id: NodeId): Promise<MenuItem[]> {
    return this.core.binderMenu(id);
  }

  // ---- commands
  rename(id: NodeId, title: string): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.rename", { id, title });
  }

  // The book's name. There is no renaming of the box itself yet: the
  // Manuscript's title carries it, which the head shows first.
  renameBook(title: string): Promise<CommandResult | null> | null {
    const root = this.host.rootId();
    return root ? this.rename(root, title) : null;
  }

  numberScenes(): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.numberScenes");
  }

  drop(id: NodeId, target: NodeId): Promise<CommandResult | null> | null {
    return id === target ? null : this.host.runCommand("cmd.dropOnto", { id, target });
  }

  newScene(): Promise<CommandResult | null> {
    const selection = this.host.selection.peek();
    return this.host.runCommand("cmd.newScene", selection ? { selection } : {});
  }

  // On the phone the new chapter's scene is selected, not the chapter.
  newChapter(phone = false): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.newChapter", phone ? { phone } : {});
  }

  sceneAtEnd(folder: NodeId): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.sceneAtEnd", { folder });
  }

  // A row menu's item (versions is the view's, not a command). A chapter
  // cut offers its undo beside its message: joining the new chapter back.
  async choose(action: Exclude<MenuItem["action"], "versions">, id: NodeId): Promise<CommandResult | null> {
    const names = { nest: "cmd.nest", duplicate: "cmd.duplicate", cutChapter: "cmd.cutChapter", trash: "cmd.trash" } as const;
    const selection = this.host.selection.peek();
    const result = await this.host.runCommand(names[action], action === "trash" && selection ? { id, selection } : { id });
    const created = result?.created;
    const message = this.host.message.peek();
    if (action === "cutChapter" && created && message) {
      this.host.message.value = { ...message, undo: () => void this.host.runCommand("cmd.joinChapter", { id: created }) };
    }
    return result;
  }

  restore(id: NodeId): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.restore", { id });
  }

  capture(): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.capture");
  }

  toManuscript(note: NodeId): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.toManuscript", { id: note });
  }

  mergeInto(into: NodeId, note: NodeId): Promise<CommandResult | null> {
    return this.host.runCommand("cmd.mergeInto", { into, from: note });
  }

  // Files an inbox note at the end of `folder` (named `place` for the message).
  async fileNote(note: NodeId, folder: NodeId, place: string, before: NodeId | null): Promise<void> {
    const result = await this.host.runCommand("cmd.dropOnto", { id: note, target: folder });
    this.filed.value = result && !result.message ? { note, place, before } : null;
  }

  // Puts the last filed note back into the inbox where it was.
  async undoFiling(inbox: NodeId): Promise<void> {
    const filed = this.filed.peek();
    if (!filed) return;
    this.filed.value = null;
    await this.host.runCommand("cmd.dropOnto", { id: filed.note, target: filed.before ?? inbox });
  }

  // Slips the note in where the writer left the caret.
  insertAtCaret(note: NodeId): Promise<CommandResult | null> | null {
    const caret = this.host.insertPlace.peek();
    if (!caret) return null;
    return this.host.runCommand("cmd.insertAtCaret", { into: caret.id, from: note, at: caret.offset });
  }

  // ---- following
  private viewState(): BinderViewState {
    const caret = this.host.caret.value;
    return {
      selected: this.host.selection.value,
      multi: this.host.multi.value,
      cursorScene: caret ? caret.id : null,
      foldersOnly: this.host.view.value === "reading",
    };
  }

  private sendView(view: BinderViewState): void {
    const text = JSON.stringify(view);
    if (text === this.sentView) return; // the caret moved inside the same scene
    this.sentView = text;
    void this.core.binderView(view);
  }

  private async reveal(id: NodeId, unfold: boolean): Promise<void> {
    try {
      const row = await this.core.binderReveal(id, unfold);
      if (row) this.scrollTarget.value = { id: row };
    } catch {
      // a node gone meanwhile has nothing to show
    }
  }

  private async refreshOffers(id: NodeId | null, caret: NodeId | null, layoutChanged = false): Promise<void> {
    const key = JSON.stringify([id, caret, this.host.readOnly.peek(), this.host.bookMode?.() ?? null]);
    if (key === this.askedOffers && !layoutChanged) return;
    this.askedOffers = key;
    try {
      const offers = await this.core.offers(id, caret);
      if (key === this.askedOffers) this.offers.value = offers;
    } catch {
      this.offers.value = kNoOffers;
    }
  }
}
