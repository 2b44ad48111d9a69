import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import { kNoOffers, type MultiSelection } from "../logic/binder";
import type { CaretPosition } from "../logic/prefs";
import type { View } from "../logic/views";
import { BinderState, type BinderCalls, type BinderHost } from "./binder";
import type { StatusMessage } from "./shell";
import { signal } from "./signal";

// A binder over a stand-in core that answers ⌘/Shift-clicks with `multi`.
function binder(view: View, multi: MultiSelection | null) {
  const asked: Array<[string, boolean]> = [];
  const commands: Array<[string, Record<string, unknown>]> = [];
  const core: BinderCalls = {
    binderFollow: async () => ({ head: { title: "" }, manuscript: [], inbox: [], trash: [] }),
    binderView: async () => {},
    binderToggle: async () => [],
    binderReveal: async () => null,
    binderSelect: async (clicked, range) => {
      asked.push([clicked, range]);
      return multi;
    },
    binderMenu: async () => [],
    binderFilter: async () => {},
    onBinderFilter: () => {},
    onBinderRows: () => {},
    offers: async () => kNoOffers,
  };
  const host: BinderHost = {
    selection: signal<NodeId | null>(nodeId("s1")),
    multi: signal<MultiSelection | null>(null),
    caret: signal<CaretPosition | null>({ id: nodeId("n1"), offset: 2 }),
    insertPlace: signal<CaretPosition | null>({ id: nodeId("s1"), offset: 4 }),
    readOnly: signal(false),
    view: signal<View>(view),
    message: signal<StatusMessage | null>(null),
    select(id) {
      this.selection.value = id;
    },
    rootId: () => nodeId("root"),
    setMulti(next) {
      this.multi.value = next;
      this.selection.value = next.primary;
    },
    runCommand: async (name, params = {}) => {
      commands.push([name, params]);
      if (name !== "cmd.cutChapter") return {};
      host.message.value = { key: "st_chapter_cut" }; // as the shell takes the outcome
      return { created: nodeId("c9"), message: { key: "st_chapter_cut" } };
    },
  };
  return { state: new BinderState(core, host), host, asked, commands };
}

test("⌘ and Shift clicks ask the core in the write view; elsewhere, or when it declines, a click selects", async () => {
  const range = { primary: nodeId("s3"), ids: [nodeId("s3"), nodeId("s2")] };
  const write = binder("write", range);
  await write.state.click(nodeId("s2"), "range");
  assert.deepEqual(write.asked, [["s2", true]]);
  assert.deepEqual(write.host.multi.peek(), range);
  assert.equal(write.host.selection.peek(), "s3");

  const board = binder("board", range);
  await board.state.click(nodeId("s2"), "toggle");
  assert.deepEqual(board.asked, []);
  assert.equal(board.host.selection.peek(), "s2");

  const declined = binder("write", null);
  await declined.state.click(nodeId("s9"), "toggle");
  assert.equal(declined.host.selection.peek(), "s9");
});

test("the binder's commands name their nodes; a drop on itself and the book's rename go where they should", async () => {
  const { state, commands } = binder("write", null);
  assert.equal(state.drop(nodeId("s1"), nodeId("s1")), null);
  await state.drop(nodeId("s1"), nodeId("c2"));
  await state.renameBook("The Lighthouse");
  await state.newScene();
  await state.insertAtCaret(nodeId("n1"));
  await state.choose("trash", nodeId("s1"));
  assert.deepEqual(commands, [
    ["cmd.dropOnto", { id: "s1", target: "c2" }],
    ["cmd.rename", { id: "root", title: "The Lighthouse" }],
    ["cmd.newScene", { selection: "s1" }],
    ["cmd.insertAtCaret", { into: "s1", from: "n1", at: 4 }],
    ["cmd.trash", { id: "s1", selection: "s1" }],
  ]);
});

test("a chapter cut offers its undo beside the message, which joins the new chapter back", async () => {
  const { state, host, commands } = binder("write", null);
  await state.choose("cutChapter", nodeId("s2"));
  assert.equal(host.message.peek()?.key, "st_chapter_cut");
  host.message.peek()?.undo?.();
  assert.deepEqual(commands.at(-1), ["cmd.joinChapter", { id: "c9" }]);
});
