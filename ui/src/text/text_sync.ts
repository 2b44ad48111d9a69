// One scene's text between the page and the core. The page owns the text it
// shows: an edit is applied here at once and sent with the revision it was
// made on; at most one set of splices waits for its answer, later edits are
// composed behind it. Edits from elsewhere (undo, a restore, another page or
// device) arrive as splices, are moved over what the core has not yet
// answered, and are handed to the surfaces that listen, to redraw; an edit
// made in one surface is handed to the others showing the same text.
import { applySplices, spliceBetween, type Splice, type SpliceAlgebra } from "./splices";

// What the sync needs of the core.
export interface SpliceSender {
  // Resolves with the revision the text is at after the edit; rejects when
  // the core refused it. With `after`: the splices were made with the
  // page's unanswered splice made on revision `after` already applied.
  splice(doc: string, rev: number, client: string, splices: readonly Splice[], after?: number): Promise<number>;
  // The whole text and its revision, to start again after a refusal.
  text(doc: string): Promise<{ content: string; rev: number }>;
}

export interface RemoteChange {
  text: string;
  // The splices as they apply to the text the page showed: for moving a caret.
  splices: Splice[];
}

type Listener = (change: RemoteChange) => void;

export class TextSync {
  private textValue: string;
  private rev: number;
  private outstanding: Splice[] | null = null;
  // Sent by `flush` to follow `outstanding`, unanswered.
  private following: Splice[] | null = null;
  // The revision `outstanding` was made on, while edits may still follow it.
  private followable: number | null = null;
  private buffer: Splice[] | null = null;
  private restarting = false;
  private readonly listeners = new Set<Listener>();
  // Said when every edit of the page has been answered.
  onSettled: () => void = () => {};

  constructor(
    readonly doc: string,
    content: string,
    rev: number,
    private readonly client: string,
    private readonly algebra: SpliceAlgebra,
    private readonly sender: SpliceSender,
  ) {
    this.textValue = content;
    this.rev = rev;
  }

  get text(): string {
    return this.textValue;
  }
  get revision(): number {
    return this.rev;
  }
  // Whether edits of the page still wait for the core.
  get pending(): boolean {
    return this.outstanding !== null;
  }

  // Hands `listener` every change it did not make; returns a stop.
  listen(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The page changed the text by `splices` (already shown by `from`).
  edit(splices: readonly Splice[], from?: Listener): void {
    if (splices.length === 0) return;
    this.take(splices);
    this.tell({ text: this.textValue, splices: [...splices] }, from);
  }

  // Applies an edit of the page and sends it, or composes it behind the one sent.
  private take(splices: readonly Splice[]): void {
    this.textValue = applySplices(this.textValue, splices);
    if (this.outstanding) {
      this.buffer = this.buffer ? this.algebra.compose(this.buffer, splices) : [...splices];
    } else {
      this.send([...splices]);
    }
  }

  // Sends the edits waiting behind the unanswered splice at once, to follow
  // it, rather than after its answer: what the page does before it goes
  // (hidden, reloaded, closed), as it may never run again.
  flush(): void {
    if (this.followable === null || !this.buffer || this.restarting) return;
    this.following = this.buffer;
    this.buffer = null;
    const after = this.followable;
    this.followable = null;
    this.sender.splice(this.doc, this.rev, this.client, this.following, after).then(
      (rev) => this.acknowledged(rev),
      () => void this.restart(),
    );
  }

  // A "text.splices" event for this doc.
  receive(event: { rev: number; splices: Splice[]; client: string }): void {
    if (event.client === this.client) return; // our own edit: its answer follows
    if (event.rev <= this.rev) return; // already in the text (a late duplicate)
    let theirs = event.splices;
    const moveOver = (mine: Splice[] | null): Splice[] | null => {
      if (!mine) return null;
      const moved = this.algebra.transform(theirs, mine, true);
      const rest = this.algebra.transform(mine, theirs, false);
      theirs = moved;
      return rest;
    };
    this.outstanding = moveOver(this.outstanding);
    this.following = moveOver(this.following);
    this.buffer = moveOver(this.buffer);
    this.rev = event.rev;
    this.textValue = applySplices(this.textValue, theirs);
    this.tell({ text: this.textValue, splices: theirs });
  }

  private tell(change: RemoteChange, from?: Listener): void {
    for (const listener of [...this.listeners]) if (listener !== from) listener(change);
  }

  private send(splices: Splice[]): void {
    this.outstanding = splices;
    this.followable = this.rev;
    this.sender.splice(this.doc, this.rev, this.client, splices).then(
      (rev) => this.acknowledged(rev),
      () => void this.restart(),
    );
  }

  private acknowledged(rev: number): void {
    this.rev = rev;
    this.followable = null;
    if (this.following) {
      // Its own answer comes next; what waits goes after that one.
      this.outstanding = this.following;
      this.following = null;
      return;
    }
    const next = this.buffer;
    this.buffer = null;
    this.outstanding = null;
    if (next) this.send(next);
    else this.onSettled();
  }

  // The core refused an edit (a revision it forgot, a text that moved under
  // a bug): take its text and send what the page shows over it, so nothing
  // the writer typed is lost.
  private async restart(): Promise<void> {
    if (this.restarting) return; // a splice that followed the refused one is refused too
    this.restarting = true;
    const shown = this.textValue;
    const { content, rev } = await this.sender.text(this.doc).finally(() => (this.restarting = false));
    this.outstanding = null;
    this.following = null;
    this.followable = null;
    this.buffer = null;
    this.rev = rev;
    this.textValue = content;
    const redo = spliceBetween(content, shown);
    if (redo.length > 0) this.take(redo);
    else this.onSettled();
  }
}
