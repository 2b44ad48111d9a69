// A small signal: a value whose readers inside `effect` run again when it
// changes. Enough for the shell; no view code here.

type Runner = { run: () => void; sources: Set<Signal<unknown>> };
let running: Runner | null = null;

export class Signal<T> {
  private readonly readers = new Set<Runner>();

  constructor(private current: T) {}

  get value(): T {
    if (running) {
      this.readers.add(running);
      running.sources.add(this as Signal<unknown>);
    }
    return this.current;
  }

  set value(next: T) {
    if (Object.is(next, this.current)) return;
    this.current = next;
    for (const reader of [...this.readers]) reader.run();
  }

  // The value without subscribing the running effect.
  peek(): T {
    return this.current;
  }

  unsubscribe(reader: Runner): void {
    this.readers.delete(reader);
  }
}

export const signal = <T>(value: T): Signal<T> => new Signal(value);

// Runs `fn` now and again whenever a signal it read changes; returns a stop.
export function effect(fn: () => void): () => void {
  const runner: Runner = {
    sources: new Set(),
    run: () => {
      for (const source of runner.sources) source.unsubscribe(runner);
      runner.sources.clear();
      const outer = running;
      running = runner;
      try {
        fn();
      } finally {
        running = outer;
      }
    },
  };
  runner.run();
  return () => {
    for (const source of runner.sources) source.unsubscribe(runner);
    runner.sources.clear();
  };
}
