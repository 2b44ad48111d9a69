// The board's state: the cards of the board folder as the core computes them
// (board.cards), asked again whenever the project or the selection changes
// while the board is shown; the last card chosen; and the board's commands
// (choose, open, drop, move by one, the synopsis edits, "still true", the
// card fields).
import type { CommandResult } from "../core";
import type { NodeId } from "../ids";
import type { Project } from "../logic/tree";
import type { View } from "../logic/views";
import { kPrefKeys, writeBoardLast } from "../logic/prefs";
import { effect, signal, type Signal } from "./signal";

export type CardField = "title" | "synopsis" | "words" | "status" | "label";
// The chips of the bar, in order ("title" is always shown).
export const kFieldChips: ReadonlyArray<{ field: CardField; key: string }> = [
  { field: "synopsis", key: "fld_synopsis" },
  { field: "words", key: "fld_words" },
  { field: "status", key: "fld_status" },
  { field: "label", key: "fld_label" },
];

export type SynopsisState = "aucun" | "a_jour" | "change";

export interface BoardCard {
  id: NodeId;
  kind: "doc" | "folder";
  title: string;
  synopsis: string;
  state: SynopsisState;
  label: string;
  labelColour: string;
  status: string;
  words: number;
}

export interface BoardAnswer {
  folder: { id: NodeId; title: string; parent: NodeId | null };
  fields: CardField[];
  cards: BoardCard[];
}

// The card chosen last and the board folder it was chosen on.
export interface LastCard {
  card: NodeId;
  folder: NodeId;
}

// The core's board methods.
export interface BoardCalls {
  boardCards(params: { selected: NodeId | null; last: LastCard | null }): Promise<BoardAnswer>;
  boardToggleField(field: CardField): Promise<CardField[]>;
  kvSet(key: string, value: string | null): Promise<boolean>;
}

// What the board needs of the shell.
export interface BoardHost {
  readonly project: Signal<Project>;
  readonly selection: Signal<NodeId | null>;
  readonly readOnly: Signal<boolean>;
  select(id: NodeId): void;
  setView(view: View): void;
  runCommand(name: string, params?: Record<string, unknown>): Promise<CommandResult | null>;
}

// A card's synopsis is saved this long after the last change.
export const kSynopsisDelayMs = 300;

export class BoardState {
  readonly board = signal<BoardAnswer | null>(null);
  // Bumped by each request, so that an older answer never replaces a newer one.
  private asked = 0;
  // The synopsis edits not sent yet, by scene.
  private readonly pending = new Map<NodeId, { text: string; timer: ReturnType<typeof setTimeout> }>();

  constructor(
    private readonly core: BoardCalls,
    private readonly host: BoardHost,
    // Kept across restarts, so the board reopens where it was.
    private last: LastCard | null = null,
  ) {}

  // While shown: the cards now and after each change of the project or the
  // selection. Returns the stop, which sends the edits still waiting.
  follow(): () => void {
    const stop = effect(() => {
      void this.host.project.value;
      void this.host.selection.value;
      void this.refresh();
    });
    return () => {
      stop();
      this.flushAll();
      // The next showing waits for its own answer rather than flash this one.
      this.asked += 1;
      this.board.value = null;
    };
  }

  async refresh(): Promise<void> {
    const ask = ++this.asked;
    try {
      const board = await this.core.boardCards({ selected: this.host.selection.peek(), last: this.last });
      if (ask === this.asked) this.board.value = board;
    } catch {
      // the next change asks again
    }
  }

  // Whether `id` is one of the cards shown.
  isCard(id: NodeId | null): boolean {
    return id !== null && (this.board.peek()?.cards.some((card) => card.id === id) ?? false);
  }

  // A card took the focus: its node is selected and it is the last card chosen.
  choose(id: NodeId): void {
    const board = this.board.peek();
    if (!board) return;
    this.remember({ card: id, folder: board.folder.id });
    if (this.host.selection.peek() !== id) this.host.select(id);
  }

  // The open button: a folder becomes the board folder, a scene opens in the
  // write view.
  open(card: Pick<BoardCard, "id" | "kind">): void {
    this.remember(null);
    this.flush(card.id);
    this.host.select(card.id);
    // Focusing the button already selected the card: ask again for the new board.
    if (card.kind === "doc") this.host.setView("write");
    else void this.refresh();
  }

  // Back to the folder holding the board folder.
  up(): void {
    const parent = this.board.peek()?.folder.parent;
    if (!parent) return;
    this.remember(null);
    this.host.select(parent);
    void this.refresh();
  }

  // Move onto: into a folder at its end, else just before the target.
  drop(dragged: NodeId, target: NodeId): Promise<CommandResult | null> | null {
    if (dragged === target || this.host.readOnly.peek()) return null;
    return this.host.runCommand("cmd.dropOnto", { id: dragged, target });
  }

  // Move by: the selected card one place up or down among its siblings. Only
  // a card of the board moves (not the board folder itself).
  moveBy(delta: -1 | 1): void {
    const selected = this.host.selection.peek();
    if (!this.isCard(selected) || this.host.readOnly.peek()) return;
    void this.host.runCommand(delta < 0 ? "cmd.moveUp" : "cmd.moveDown", { id: selected });
  }

  // The synopsis box changed: saved kSynopsisDelayMs after the last change.
  editSynopsis(id: NodeId, text: string): void {
    if (this.host.readOnly.peek()) return;
    const waiting = this.pending.get(id);
    if (waiting) clearTimeout(waiting.timer);
    this.pending.set(id, { text, timer: setTimeout(() => this.flush(id), kSynopsisDelayMs) });
  }

  // Sends the edit waiting for `id` (the box lost the focus), when its trimmed
  // text differs from the stored synopsis: saving the same words again would
  // seal them anew and pass a changed scene for an up-to-date one.
  flush(id: NodeId): void {
    const waiting = this.pending.get(id);
    if (!waiting) return;
    clearTimeout(waiting.timer);
    this.pending.delete(id);
    const text = waiting.text.trim();
    const stored = this.board.peek()?.cards.find((card) => card.id === id)?.synopsis ?? "";
    if (text === stored.trim()) return;
    void this.host.runCommand("node.setMeta", { id, meta: { synopsis: text === "" ? null : text } });
  }

  // "still true": the synopsis is confirmed for the scene's current text.
  confirm(id: NodeId): void {
    if (this.host.readOnly.peek()) return;
    void this.host.runCommand("node.confirmSynopsis", { id });
  }

  async toggleField(field: CardField): Promise<void> {
    try {
      const fields = await this.core.boardToggleField(field);
      const board = this.board.peek();
      if (board) this.board.value = { ...board, fields };
    } catch {
      // the chips stay as they were
    }
  }

  private remember(last: LastCard | null): void {
    if (last?.card === this.last?.card && last?.folder === this.last?.folder) return;
    this.last = last;
    void this.core.kvSet(kPrefKeys.boardLast, writeBoardLast(last));
  }

  private flushAll(): void {
    for (const id of [...this.pending.keys()]) this.flush(id);
  }
}
