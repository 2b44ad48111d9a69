// The save badge of the status line, from the save states the core reports.

export type SaveState = "idle" | "saving" | "saved" | "error";
export type SaveOutcome = "none" | "ok" | "error";
// The message key the badge shows, or null for no badge.
export type SaveBadge = "lbl_saved_badge" | "lbl_save_failed_badge" | null;

export function isSaveState(text: unknown): text is SaveState {
  return text === "idle" || text === "saving" || text === "saved" || text === "error";
}

// The last outcome once `state` has been seen: a save that ends sets it, one
// under way or none at all keeps the previous one.
export function nextOutcome(previous: SaveOutcome, state: SaveState): SaveOutcome {
  if (state === "saved") return "ok";
  if (state === "error") return "error";
  return previous;
}

// "✓ saved" once a save succeeded and the last outcome is not an error,
// "⚠ not saved" after a failure, nothing while read-only.
export function saveBadge(outcome: SaveOutcome, readOnly: boolean): SaveBadge {
  if (readOnly) return null;
  if (outcome === "ok") return "lbl_saved_badge";
  if (outcome === "error") return "lbl_save_failed_badge";
  return null;
}
