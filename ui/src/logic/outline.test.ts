import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import {
  editStartText,
  emptyKey,
  endsEdit,
  indentPixels,
  moveStep,
  offersOnlyChanged,
  shownScenes,
  synopsisToStore,
  type OutlineEntry,
} from "./outline";

const scene = (id: string, source: "synopsis" | "first_sentence" | "empty", text = ""): OutlineEntry => ({
  kind: "scene", id: nodeId(id), title: id, depth: 1, text, source, state: "aucun",
});

test("the move keys: shift and command or control with an arrow", () => {
  const press = (key: string, mods: string) => ({
    key, shiftKey: mods.includes("s"), metaKey: mods.includes("m"), ctrlKey: mods.includes("c"), altKey: mods.includes("a"),
  });
  const cases: Array<[string, string, -1 | 1 | null]> = [
    ["ArrowUp", "sm", -1],
    ["ArrowDown", "sc", 1],
    ["ArrowUp", "m", null],
    ["ArrowUp", "s", null],
    ["ArrowUp", "sma", null],
    ["ArrowLeft", "sm", null],
  ];
  for (const [key, mods, step] of cases) assert.equal(moveStep(press(key, mods)), step, `${key} ${mods}`);
});

test("an edit ends on Escape or Enter without Shift, and stores only a changed text", () => {
  assert.ok(endsEdit({ key: "Escape", shiftKey: false }));
  assert.ok(endsEdit({ key: "Enter", shiftKey: false }));
  assert.ok(!endsEdit({ key: "Enter", shiftKey: true }));
  assert.equal(synopsisToStore("She waits.", " She waits. "), null);
  assert.equal(synopsisToStore("She waits.", " She leaves.\n"), "She leaves.");
  assert.equal(synopsisToStore("She waits.", "   "), "");
  assert.equal(synopsisToStore("", ""), null);
  assert.equal(editStartText(scene("a", "synopsis", "Fire.")), "Fire.");
  assert.equal(editStartText(scene("b", "first_sentence", "The mill burns.")), "");
});

test("what is shown: its scenes for an export, its empty state, the changed chip", () => {
  const entries: OutlineEntry[] = [
    { kind: "chapter", id: nodeId("c"), title: "One", depth: 0 },
    scene("a", "synopsis", "Fire."),
    scene("b", "empty"),
  ];
  assert.equal(shownScenes(entries, false), null);
  assert.deepEqual(shownScenes(entries, true), ["a", "b"]);
  assert.equal(emptyKey(3, true), null);
  assert.equal(emptyKey(0, true), "synopsis_none_changed");
  assert.equal(emptyKey(0, false), "empty_outline");
  assert.deepEqual([offersOnlyChanged(0, false), offersOnlyChanged(0, true), offersOnlyChanged(2, false)], [false, true, true]);
  assert.deepEqual([0, 1, 3].map(indentPixels), [0, 16, 48]);
});
