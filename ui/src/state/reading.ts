// The reading view's state: the book's summary as the core computes it (length,
// contents, what recurs), refreshed while the view is shown and the project
// changes, and the writer's dismissals of recurring names.
import type { ReadingSummary } from "../core";
import type { NodeId } from "../ids";
import type { View } from "../logic/views";
import type { Project } from "../logic/tree";
import { effect, signal, type Signal } from "./signal";

// The core's reading methods.
export interface ReadingCalls {
  readingSummary(): Promise<ReadingSummary>;
  dismissRecurrence(name: string): Promise<void>;
  restoreRecurrence(name: string): Promise<void>;
}

// What the reading state needs of the shell.
export interface ReadingHost {
  readonly project: Signal<Project>;
  readonly readOnly: Signal<boolean>;
  select(id: NodeId): void;
  setView(view: View): void;
}

// Typing in another pane must never wait on the summary: changes are gathered
// for this long before one request.
export const kRefreshDelayMs = 400;

// An answer equal to the summary shown leaves it be, so the view is not drawn
// again: coming back to the view shows the last summary at once, and a long
// book's contents are hundreds of entries.
function sameSummary(shown: ReadingSummary | null, next: ReadingSummary): boolean {
  return shown !== null && JSON.stringify(shown) === JSON.stringify(next);
}

export class ReadingState {
  readonly summary = signal<ReadingSummary | null>(null);
  private timer: ReturnType<typeof setTimeout> | null = null;
  // Bumped by each request, so that an older answer never replaces a newer one.
  private asked = 0;

  constructor(
    private readonly core: ReadingCalls,
    private readonly host: ReadingHost,
  ) {}

  // While shown: the summary now, then again shortly after each change of the
  // project. Returns the stop.
  follow(): () => void {
    let first = true;
    const stopWatching = effect(() => {
      void this.host.project.value;
      if (first) {
        first = false;
        void this.refresh();
      } else {
        this.schedule();
      }
    });
    return () => {
      stopWatching();
      this.cancel();
    };
  }

  async refresh(): Promise<void> {
    this.cancel();
    const ask = ++this.asked;
    try {
      const summary = await this.core.readingSummary();
      if (ask === this.asked && !sameSummary(this.summary.peek(), summary)) this.summary.value = summary;
    } catch {
      // the next change asks again
    }
  }

  // Opens a doc of the contents in the write view.
  open(id: NodeId): void {
    this.host.select(id);
    this.host.setView("write");
  }

  dismiss(name: string): Promise<void> {
    return this.change(() => this.core.dismissRecurrence(name));
  }

  restore(name: string): Promise<void> {
    return this.change(() => this.core.restoreRecurrence(name));
  }

  private async change(call: () => Promise<void>): Promise<void> {
    if (this.host.readOnly.peek()) return;
    try {
      await call();
    } finally {
      await this.refresh();
    }
  }

  private schedule(): void {
    this.cancel();
    this.timer = setTimeout(() => void this.refresh(), kRefreshDelayMs);
  }

  private cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
