import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import { boxMode, chapterFont, displayValue, fontStack, kDisplayChoices, writingFont } from "./book_settings";
import type { Project } from "./tree";

const root = nodeId("0@1");
const book = (meta: Record<string, unknown> | undefined): Project => ({
  rootId: root,
  inboxId: nodeId("1@1"),
  trashId: nodeId("2@1"),
  nodes: { [root]: { id: root, kind: "folder", title: "", parent: null, children: [], ...(meta ? { meta } : {}) } },
});
const sceneBreak = kDisplayChoices.find((c) => c.name === "sceneBreak")!;

test("a display setting reads its stored value when allowed, else its default", () => {
  assert.equal(displayValue(book(undefined), sceneBreak), "rule");
  assert.equal(displayValue(book({ display: { sceneBreak: "asterism" } }), sceneBreak), "asterism");
  assert.equal(displayValue(book({ display: { sceneBreak: "stars" } }), sceneBreak), "rule");
});

test("the mode is the book's, else the stored answer, else a novel", () => {
  assert.equal(boxMode(book({ mode: "script" }), "daily"), "script");
  assert.equal(boxMode(book(undefined), "daily"), "daily");
  assert.equal(boxMode(book({ mode: "poem" }), "essay"), "novel");
});

test("the book's font wins over the device's; unknown ids read as the system font", () => {
  assert.equal(writingFont(book({ display: { font: "literata" } }), "atkinson-hyperlegible-next").id, "literata");
  assert.equal(writingFont(book(undefined), "atkinson-hyperlegible-next").id, "atkinson-hyperlegible-next");
  assert.equal(writingFont(book(undefined), "fs:unknown").id, "system");
  assert.equal(fontStack(writingFont(book(undefined), null)), null);
  assert.match(fontStack(writingFont(book(undefined), "literata")) ?? "", /^"Literata", ui-serif/);
});

test("chapter titles take the book's chapter font, else the text's", () => {
  assert.equal(chapterFont(book({ display: { chapterFont: "literata" } }))?.id, "literata");
  assert.equal(chapterFont(book({ display: { font: "literata" } })), null);
});
