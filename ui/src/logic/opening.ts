// What the window says about how the box opened: the notice of a file kept
// aside or of a box held read-only, and the card of a box that could not be
// opened at all. Message keys of the catalogue; no DOM.
import type { BoxOpening, OpeningFailure } from "../core";

export interface OpeningNotice {
  key: string;
  // The kept file's name, for the message, and its whole path, shown below.
  name?: string;
  path?: string;
  // The door the notice offers: open a project file, or edit the held box.
  action: { key: string; kind: "open" | "edit" } | null;
}

// The last part of a path ("project.unreadable-2026-12-20.tavlo").
export function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

// The notice of `opening`, or null when the box opened as it should.
// `desktop`: the window's dialogs exist, so a project file can be opened.
export function openingNotice(opening: BoxOpening | null, desktop: boolean): OpeningNotice | null {
  if (!opening) return null;
  if (opening.hold) {
    return {
      key: opening.hold.reason === "newerJournal" ? "opening_held_newer" : "opening_held_record",
      action: { key: "opening_edit_anyway", kind: "edit" },
    };
  }
  const kept = opening.keptAs[0];
  if (opening.outcome !== "movedAside" || kept === undefined) return null;
  return {
    key: "opening_kept",
    name: baseName(kept),
    path: kept,
    action: desktop ? { key: "opening_open_file", kind: "open" } : null,
  };
}

// The text of the card when the box could not be opened.
export function failureKey(failure: OpeningFailure): string {
  switch (failure.kind) {
    case "newer":
      return "opening_failed_newer";
    case "permission":
      return "opening_failed_permission";
    default:
      return "opening_failed_io";
  }
}
