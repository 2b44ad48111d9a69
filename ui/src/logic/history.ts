// The navigation history: the nodes visited, walked back and forward,
// skipping nodes that no longer exist.
import type { NodeId } from "../ids";

export interface NavHistory {
  readonly entries: readonly NodeId[];
  // The current entry's index; -1 while empty.
  readonly index: number;
}

export const kHistoryLimit = 100;
export const emptyHistory: NavHistory = { entries: [], index: -1 };

// Visiting drops what was forward of the current entry; visiting the current
// node again changes nothing.
export function visit(history: NavHistory, id: NodeId): NavHistory {
  if (history.entries[history.index] === id) return history;
  const entries = [...history.entries.slice(0, history.index + 1), id].slice(-kHistoryLimit);
  return { entries, index: entries.length - 1 };
}

// The history moved one existing entry back (step -1) or forward (+1), or null.
export function step(history: NavHistory, direction: -1 | 1, exists: (id: NodeId) => boolean): NavHistory | null {
  for (let i = history.index + direction; i >= 0 && i < history.entries.length; i += direction) {
    if (exists(history.entries[i])) return { entries: history.entries, index: i };
  }
  return null;
}

export const current = (history: NavHistory): NodeId | null => history.entries[history.index] ?? null;
