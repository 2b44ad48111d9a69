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
  // the core refused it.
  splice(doc: string, rev: number, client: string, splices: readonly Splice[]): Promise<number>;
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
  private buffer: Splice[] | null = null;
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

  // A "text.splices" event for this doc.
  receive(event: { rev: number; splices: Splice[]; client: string }): void {
    if (event.client === this.client) return; // our own edit: its answer follows
    if (event.rev <= this.rev) return; // already in the text (a late duplicate)
    let theirs = event.splices;
    if (this.outstanding) {
      const moved = this.algebra.transform(theirs, this.outstanding, true);
      this.outstanding = this.algebra.transform(this.outstanding, theirs, false);
      theirs = moved;
    }
    if (this.buffer) {
      const moved = this.algebra.transform(theirs, this.buffer, true);
      this.buffer = this.algebra.transform(this.buffer, theirs, false);
      theirs = moved;
    }
    this.rev = event.rev;
    this.textValue = applySplices(this.textValue, theirs);
    this.tell({ text: this.textValue, splices: theirs });
  }

  private tell(change: RemoteChange, from?: Listener): void {
    for (const listener of [...this.listeners]) if (listener !== from) listener(change);
  }

  private send(splices: Splice[]): void {
    this.outstanding = splices;
    this.sender.splice(this.doc, this.rev, this.client, splices).then(
      (rev) => this.acknowledged(rev),
      () => void this.restart(),
    );
  }

  private acknowledged(rev: number): void {
    this.rev = rev;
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
    const shown = this.textValue;
    const { content, rev } = await this.sender.text(this.doc);
    this.outstanding = null;
    this.buffer = null;
    this.rev = rev;
    this.textValue = content;
    const redo = spliceBetween(content, shown);
    if (redo.length > 0) this.take(redo);
    else this.onSettled();
  }
}
