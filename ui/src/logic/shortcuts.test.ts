import { test } from "node:test";
import assert from "node:assert/strict";
import { escapeStep, shortcutOf, type KeyPress } from "./shortcuts";

const press = (key: string, mods = ""): KeyPress => ({
  key,
  metaKey: mods.includes("m"),
  ctrlKey: mods.includes("c"),
  shiftKey: mods.includes("s"),
  altKey: mods.includes("a"),
});

test("each shortcut of the table, with Command or Control", () => {
  const cases: Array<[KeyPress, string | null]> = [
    [press("z", "m"), "undo"],
    [press("Z", "ms"), "redo"],
    [press("y", "c"), "redo"],
    [press("I", "cs"), "inspector"],
    [press("i", "m"), null], // italic belongs to the editor
    [press("Enter", "m"), "capture"],
    [press("?", "ms"), "help"],
    [press("ArrowUp", "ms"), "moveUp"],
    [press("ArrowUp", "mc"), "widen"],
    [press("ArrowDown", "mas"), "narrow"],
    [press("ArrowDown", "ma"), "nextScene"],
    [press("R", "mc"), "widen"],
    [press("\\", "m"), "openPane"],
    [press("3", "c"), "read"],
    [press("Backspace", "m"), "trash"],
    [press("z", ""), null],
    [press("k", "ma"), null],
  ];
  for (const [p, expected] of cases) assert.equal(shortcutOf(p), expected, JSON.stringify(p));
});

test("Escape closes the first open layer, then the past version, then focus", () => {
  assert.deepEqual(escapeStep(new Set(["settings", "help"]), true, true), { close: "help" });
  assert.deepEqual(escapeStep(new Set(), true, true), { present: true });
  assert.deepEqual(escapeStep(new Set(), false, true), { leaveFocus: true });
  assert.equal(escapeStep(new Set(), false, false), null);
});
