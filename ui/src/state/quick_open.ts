// Quick open (⌘P): a doc by a few letters of its title, the ones visited
// last first. The core ranks them; only the answer to the latest query is
// kept. No view code.
import type { CoreCalls } from "../core";
import type { NodeId } from "../ids";
import type { NavHistory } from "../logic/history";
import type { Shell } from "./shell";
import { signal } from "./signal";

export interface QuickOpenEntry {
  id: NodeId;
  // The title, or for an untitled doc its first line ("" when none).
  title: string;
  // The ancestor folders' titles below the roots, joined by " › ".
  context: string;
}

type QuickShell = Pick<Shell, "history" | "selection" | "select">;

// The navigation history's recent nodes, most recent first, without the
// current node and without cursor places.
export function recentIds(history: NavHistory, current: NodeId | null): NodeId[] {
  const out: NodeId[] = [];
  for (let i = history.index; i >= 0; --i) {
    const place = history.entries[i];
    if (place.offset !== undefined || place.id === current || out.includes(place.id)) continue;
    out.push(place.id);
  }
  return out;
}

export class QuickOpenState {
  readonly open = signal(false);
  readonly query = signal("");
  readonly entries = signal<QuickOpenEntry[]>([]);
  // Whether the answer to the current query came.
  readonly answered = signal(false);
  readonly highlight = signal(0);
  private gen = 0;

  constructor(
    private readonly core: CoreCalls,
    private readonly shell: QuickShell,
  ) {}

  show(): void {
    this.query.value = "";
    this.highlight.value = 0;
    this.open.value = true;
    void this.refresh();
  }

  close(): void {
    this.open.value = false;
  }

  setQuery(query: string): void {
    this.query.value = query;
    this.highlight.value = 0;
    void this.refresh();
  }

  // Up and Down, without wrapping.
  move(direction: 1 | -1): void {
    const last = this.entries.peek().length - 1;
    this.highlight.value = Math.max(0, Math.min(last, this.highlight.peek() + direction));
  }

  choose(index = this.highlight.peek()): void {
    const entry = this.entries.peek()[index];
    if (!entry) return;
    this.close();
    this.shell.select(entry.id);
  }

  private async refresh(): Promise<void> {
    const gen = ++this.gen;
    const recent = recentIds(this.shell.history.peek(), this.shell.selection.peek());
    try {
      const result = await this.core.searchCall!<{ entries: QuickOpenEntry[]; gen: number }>("search.quickOpen", {
        query: this.query.peek(),
        recent,
        gen,
      });
      if (result.gen !== this.gen) return;
      this.entries.value = result.entries;
      this.answered.value = true;
    } catch {
      // the next key asks again
    }
  }
}
