// The shell's keyboard shortcuts: which command a key press asks for. ⌘ is
// the Command key or the Control key. Escape is handled by the escape chain.
export type ShortcutCommand =
  | "undo"
  | "redo"
  | "save"
  | "search"
  | "findOpen"
  | "findBook"
  | "capture"
  | "help"
  | "duplicate"
  | "inspector"
  | "quickOpen"
  | "export"
  | "back"
  | "forward"
  | "trash"
  | "moveUp"
  | "moveDown"
  | "widen"
  | "narrow"
  | "previousScene"
  | "nextScene"
  | "write"
  | "shape"
  | "read"
  | "openPane"
  | "closePane";

// What of a keyboard event the table reads.
export interface KeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

// Modifiers besides ⌘: s(hift), a(lt), c(ontrol, when ⌘ is the Command key).
type Row = readonly [key: string, modifiers: string, command: ShortcutCommand];

const kTable: readonly Row[] = [
  ["z", "", "undo"],
  ["z", "s", "redo"],
  ["y", "", "redo"],
  ["s", "", "save"],
  ["k", "", "search"],
  ["f", "", "findOpen"],
  ["f", "s", "findBook"],
  ["Enter", "", "capture"],
  ["/", "", "help"],
  ["?", "", "help"],
  ["?", "s", "help"],
  ["d", "", "duplicate"],
  ["i", "s", "inspector"],
  ["p", "", "quickOpen"],
  ["p", "s", "export"],
  ["[", "", "back"],
  ["]", "", "forward"],
  ["Backspace", "", "trash"],
  ["ArrowUp", "s", "moveUp"],
  ["ArrowDown", "s", "moveDown"],
  ["ArrowUp", "c", "widen"],
  ["ArrowDown", "c", "narrow"],
  ["ArrowUp", "as", "widen"],
  ["ArrowDown", "as", "narrow"],
  ["r", "c", "widen"],
  ["ArrowUp", "a", "previousScene"],
  ["ArrowDown", "a", "nextScene"],
  ["1", "", "write"],
  ["2", "", "shape"],
  ["3", "", "read"],
  ["\\", "", "openPane"],
  ["w", "", "closePane"],
];

function modifiersOf(press: KeyPress): string {
  // With both Command and Control down, Control is the extra modifier.
  const control = press.metaKey && press.ctrlKey;
  return (press.altKey ? "a" : "") + (control ? "c" : "") + (press.shiftKey ? "s" : "");
}

// The command of `press`, or null when it is none of the shell's.
export function shortcutOf(press: KeyPress): ShortcutCommand | null {
  if (!press.metaKey && !press.ctrlKey) return null;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  const modifiers = modifiersOf(press);
  const row = kTable.find(([k, m]) => k === key && m === modifiers);
  return row ? row[2] : null;
}

// The layers Escape closes, first open first; then the past version, then
// focus mode. Other panels join the list as they arrive.
export const kEscapeOrder = [
  "tonePicker",
  "quickOpen",
  "help",
  "settings",
  "pairing",
  "relayCopy",
  "share",
  "mapConsent",
  "importReport",
  "importPreview",
  "importDialog",
  "polish",
  "revisionPlan",
  "findBar",
] as const;
export type EscapeLayer = (typeof kEscapeOrder)[number];

export type EscapeStep = { close: EscapeLayer } | { present: true } | { leaveFocus: true } | null;

// What one press of Escape does, given what is open.
export function escapeStep(open: ReadonlySet<EscapeLayer>, pastVersionShown: boolean, focus: boolean): EscapeStep {
  const layer = kEscapeOrder.find((name) => open.has(name));
  if (layer) return { close: layer };
  if (pastVersionShown) return { present: true };
  if (focus) return { leaveFocus: true };
  return null;
}
