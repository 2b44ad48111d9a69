import { test } from "node:test";
import assert from "node:assert/strict";
import { readLenses, rememberedView, startupView, verbOf, viewOfVerb, viewOnPhone } from "./views";

test("each verb opens its first view, which belongs to it", () => {
  for (const verb of ["write", "shape", "read"] as const) assert.equal(verbOf(viewOfVerb(verb)), verb);
  assert.equal(viewOfVerb("shape"), "board");
  assert.equal(viewOfVerb("read"), "reading");
  assert.equal(verbOf("codex"), "read");
  assert.equal(verbOf("export"), null);
});

test("the stored view maps to the view that opens", () => {
  assert.equal(startupView(null, false), "write");
  assert.equal(startupView("storyboard", false), "board");
  assert.equal(startupView("carte", false), "reading");
  assert.equal(startupView("carte", true), "carte");
  assert.equal(startupView("outline", false), "outline");
  assert.equal(startupView("continuous", false), "write");
  assert.equal(startupView("export", false), "write");
});

test("only write, board, outline and codex are remembered", () => {
  assert.equal(rememberedView("board"), "board");
  assert.equal(rememberedView("reading"), undefined);
  assert.equal(rememberedView("versions"), undefined);
  assert.deepEqual(readLenses(false), ["reading", "outline", "codex"]);
});

test("the phone offers write, export and versions, and opens write for the rest", () => {
  const expected = { write: "write", board: "write", reading: "write", outline: "write", codex: "write", carte: "write", export: "export", versions: "versions" } as const;
  for (const [view, shown] of Object.entries(expected)) assert.equal(viewOnPhone(view as keyof typeof expected), shown, view);
});
