// The navigation history: the places visited, walked back and forward,
// skipping places whose node no longer exists. A place is a node, or a
// cursor place: a text's node with an offset in it.
import type { NodeId } from "../ids";

export interface Place {
  readonly id: NodeId;
  readonly offset?: number;
}

export interface NavHistory {
  readonly entries: readonly Place[];
  // The current entry's index; -1 while empty.
  readonly index: number;
}

export const kHistoryLimit = 100;
export const emptyHistory: NavHistory = { entries: [], index: -1 };

const samePlace = (a: Place | undefined, b: Place): boolean => a?.id === b.id && a?.offset === b.offset;

// Visiting drops what was forward of the current entry; visiting the current
// place again changes nothing.
export function visitPlace(history: NavHistory, place: Place): NavHistory {
  if (samePlace(history.entries[history.index], place)) return history;
  const entries = [...history.entries.slice(0, history.index + 1), place].slice(-kHistoryLimit);
  return { entries, index: entries.length - 1 };
}

export const visit = (history: NavHistory, id: NodeId): NavHistory => visitPlace(history, { id });

// The history moved one existing entry back (step -1) or forward (+1), or null.
export function step(history: NavHistory, direction: -1 | 1, exists: (id: NodeId) => boolean): NavHistory | null {
  for (let i = history.index + direction; i >= 0 && i < history.entries.length; i += direction) {
    if (exists(history.entries[i].id)) return { entries: history.entries, index: i };
  }
  return null;
}

export const current = (history: NavHistory): Place | null => history.entries[history.index] ?? null;
