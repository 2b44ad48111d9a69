// The views of the main area, the verbs they belong to, and which view is
// remembered and reopened.

export type View = "write" | "board" | "reading" | "outline" | "codex" | "carte" | "export" | "versions";
export type Verb = "write" | "shape" | "read";

export const kVerbs: readonly Verb[] = ["write", "shape", "read"];

export function verbOf(view: View): Verb | null {
  switch (view) {
    case "write":
      return "write";
    case "board":
      return "shape";
    case "reading":
    case "outline":
    case "codex":
    case "carte":
      return "read";
    default:
      return null;
  }
}

// Choosing a verb opens its first view.
export function viewOfVerb(verb: Verb): View {
  return verb === "write" ? "write" : verb === "shape" ? "board" : "reading";
}

// The lenses offered while the verb is "read" ("carte" only with the map).
export function readLenses(mapOffered: boolean): View[] {
  return mapOffered ? ["reading", "outline", "codex", "carte"] : ["reading", "outline", "codex"];
}

// The view to open from the stored "tavlo.view".
export function startupView(stored: string | null, mapOffered: boolean): View {
  switch (stored) {
    case "storyboard":
      return "board";
    case "carte":
      return mapOffered ? "carte" : "reading";
    case "board":
    case "reading":
    case "outline":
    case "codex":
      return stored;
    default:
      return "write";
  }
}

// The value to store when `view` opens, or undefined to leave the key as it is.
export function rememberedView(view: View): string | undefined {
  return view === "write" || view === "board" || view === "outline" || view === "codex"
    ? view
    : undefined;
}

// On the phone layout the board and the read views are not offered: entering
// one opens "write" instead (and nothing is remembered).
export function viewOnPhone(view: View): View {
  return verbOf(view) === "shape" || verbOf(view) === "read" ? "write" : view;
}
