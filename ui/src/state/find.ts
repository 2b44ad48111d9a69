// The find panel of the write view: every occurrence of the query in what is
// open (or the whole book), parts of words too, stepped through with Enter
// and Shift+Enter. Only the answer to the latest query is kept. No view code.
import type { CoreCalls } from "../core";
import type { NodeId } from "../ids";
import type { Occurrence } from "./search";
import type { Shell } from "./shell";
import { signal } from "./signal";

// [doc, start, end] of one match.
export type FindPlace = [NodeId, number, number];

interface FindEvent {
  gen: number;
  places: FindPlace[];
  shown: Occurrence[];
}

type FindShell = Pick<Shell, "openScenes" | "jumpTo" | "rememberReturn" | "clearFindHighlight" | "caret" | "selection" | "project">;

export class FindState {
  readonly open = signal(false);
  // Over the whole book, else over what is open.
  readonly book = signal(false);
  readonly query = signal("");
  readonly places = signal<FindPlace[]>([]);
  // The first 200 matches, with their excerpts.
  readonly shown = signal<Occurrence[]>([]);
  // Whether an answer came for the current query.
  readonly answered = signal(false);
  readonly current = signal<number | null>(null);
  // Bumped to ask the view to focus the field with its text selected.
  readonly focusRequest = signal(0);
  private gen = 0;
  private extent = "";
  private returnKept = false;

  constructor(
    private readonly core: CoreCalls,
    private readonly shell: FindShell,
  ) {
    core.onSearch?.("search.find", (p) => this.take(p as FindEvent));
  }

  // ⌘F (what is open) or ⇧⌘F (the whole book). Switching keeps the query, and
  // the current match only when the extent stays the same.
  show(book: boolean): void {
    const extent = this.extentOf(book);
    const same = this.open.peek() && extent === this.extent;
    this.book.value = book;
    this.open.value = true;
    this.focusRequest.value = this.focusRequest.peek() + 1;
    if (!same) {
      this.extent = extent;
      this.current.value = null;
      this.returnKept = false;
      this.ask();
    }
  }

  // Escape or the close button: the highlight goes, the focus returns to the
  // scene of the current match (or of the last caret) without scrolling.
  close(): void {
    if (!this.open.peek()) return;
    this.open.value = false;
    this.shell.clearFindHighlight();
    const index = this.current.peek();
    const place = index === null ? null : this.places.peek()[index];
    const caret = this.shell.caret.peek();
    if (place) this.shell.jumpTo({ doc: place[0], offset: place[1], end: place[2], noScroll: true }, {});
    else if (caret) this.shell.jumpTo({ doc: caret.id, offset: caret.offset, noScroll: true }, {});
  }

  // Typing clears the current match and the highlight.
  setQuery(query: string): void {
    if (query === this.query.peek()) return;
    this.query.value = query;
    this.current.value = null;
    this.shell.clearFindHighlight();
    this.ask();
  }

  next(): void {
    this.step(1);
  }

  previous(): void {
    this.step(-1);
  }

  // From no current match, next goes to the first and previous to the last;
  // otherwise both wrap around.
  private step(direction: 1 | -1): void {
    const total = this.places.peek().length;
    if (total === 0) return;
    const current = this.current.peek();
    const index = current === null ? (direction === 1 ? 0 : total - 1) : (current + direction + total) % total;
    this.goTo(index);
  }

  goTo(index: number): void {
    const place = this.places.peek()[index];
    if (!place) return;
    if (!this.returnKept) {
      this.shell.rememberReturn();
      this.returnKept = true;
    }
    this.current.value = index;
    this.shell.jumpTo({ doc: place[0], offset: place[1], end: place[2], keepFocus: true, highlight: true }, {});
  }

  private extentOf(book: boolean): string {
    return book ? "book" : this.shell.openScenes().join(" ");
  }

  private ask(): void {
    const gen = ++this.gen;
    const query = this.query.peek();
    this.answered.value = false;
    if (query.trim() === "") {
      this.places.value = [];
      this.shown.value = [];
      return;
    }
    const open = this.shell.openScenes();
    const docs = this.book.peek() || open.length === 0 ? [] : open;
    void this.core.searchCall?.("search.find", { gen, query, docs }).catch(() => undefined);
  }

  private take(event: FindEvent): void {
    if (event.gen !== this.gen) return;
    this.places.value = event.places;
    this.shown.value = event.shown;
    this.answered.value = true;
  }
}
