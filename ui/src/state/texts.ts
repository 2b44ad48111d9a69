// The docs' texts as they reach the page. The box opens with its outline
// (each doc's length, lines and untitled first line, no text); the texts
// wanted on screen are asked first, the rest a chunk at a time in idle time,
// the docs in reading order. A doc whose text has not come has no editor, so
// nothing typed is ever lost or applied to a text the page does not hold;
// each text comes with its revision, and the core answers in order with its
// events, so the text.splices that follow it apply exactly. No view code.
import type { NodeId } from "../ids";
import { signal } from "./signal";

export interface ArrivedText {
  content: string;
  rev: number;
}

export interface TextsCalls {
  textsGet(docs: readonly NodeId[]): Promise<Record<string, ArrivedText>>;
}

// Runs `task` when the page is idle.
export type IdleRunner = (task: () => void) => void;

const onIdle: IdleRunner = (task) => {
  if (typeof globalThis.requestIdleCallback === "function") globalThis.requestIdleCallback(task, { timeout: 1000 });
  else setTimeout(task, 0);
};

// One idle chunk: at most this many UTF-16 units of text, or this many docs.
const kChunkUnits = 256 * 1024;
const kChunkDocs = 64;

export class BookTexts {
  // The docs whose text has not come yet.
  private readonly missing = new Set<NodeId>();
  // The docs asked and not yet answered, with the answer's promise.
  private readonly asked = new Map<NodeId, Promise<void>>();
  private loading = false;
  // Every text the page knows of has come.
  readonly complete = signal(true);

  constructor(
    private readonly core: TextsCalls,
    // Puts arrived texts into the page's project (only docs still missing).
    private readonly take: (texts: Record<string, ArrivedText>) => void,
    private readonly idle: IdleRunner = onIdle,
  ) {}

  // The box (re)opened: `ids` are the docs whose text has not come.
  expect(ids: Iterable<NodeId>): void {
    this.missing.clear();
    for (const id of ids) this.missing.add(id);
    this.complete.value = this.missing.size === 0;
  }

  has(id: NodeId): boolean {
    return !this.missing.has(id);
  }

  // A doc's text came another way (a new node comes whole).
  arrived(id: NodeId): void {
    if (this.missing.delete(id) && this.missing.size === 0) this.complete.value = true;
  }

  // Asks now for the texts of `ids` not yet here; resolves once they came
  // (or the asking failed: a later need asks again).
  need(ids: Iterable<NodeId>): Promise<void> {
    const waits: Promise<void>[] = [];
    const fresh: NodeId[] = [];
    for (const id of new Set(ids)) {
      if (!this.missing.has(id)) continue;
      const asked = this.asked.get(id);
      if (asked) waits.push(asked);
      else fresh.push(id);
    }
    if (fresh.length > 0) waits.push(this.ask(fresh).catch(() => undefined));
    return Promise.all(waits).then(() => undefined);
  }

  // Brings every missing text in idle time, a chunk at a time, the docs of
  // `order()` first (asked again before each chunk: the tree may change).
  // `done` runs once nothing is left to ask.
  loadRest(order: () => readonly NodeId[], units: (id: NodeId) => number, done?: () => void): void {
    if (this.loading) return;
    this.loading = true;
    const next = (): void => {
      const chunk = this.nextChunk(order(), units);
      if (chunk.length === 0) {
        this.loading = false;
        done?.();
        return;
      }
      this.ask(chunk).then(
        () => this.idle(next),
        () => (this.loading = false),
      );
    };
    this.idle(next);
  }

  private nextChunk(order: readonly NodeId[], units: (id: NodeId) => number): NodeId[] {
    const chunk: NodeId[] = [];
    let size = 0;
    const add = (id: NodeId): boolean => {
      if (!this.missing.has(id) || this.asked.has(id) || chunk.includes(id)) return true;
      chunk.push(id);
      size += units(id);
      return chunk.length < kChunkDocs && size < kChunkUnits;
    };
    for (const id of order) if (!add(id)) return chunk;
    // Docs outside the order (none in a sound tree) come last.
    for (const id of this.missing) if (!add(id)) return chunk;
    return chunk;
  }

  private ask(ids: NodeId[]): Promise<void> {
    const answer = this.core.textsGet(ids).then((texts) => {
      const arrived: Record<string, ArrivedText> = {};
      for (const id of ids) {
        const text = texts[id];
        // An id left out names a doc gone meanwhile: nothing more to wait for.
        if (this.missing.delete(id) && text) arrived[id] = text;
      }
      if (Object.keys(arrived).length > 0) this.take(arrived);
    });
    const settled = answer.finally(() => {
      for (const id of ids) this.asked.delete(id);
      this.complete.value = this.missing.size === 0;
    });
    const waited = settled.catch(() => undefined);
    for (const id of ids) this.asked.set(id, waited);
    return settled;
  }
}
