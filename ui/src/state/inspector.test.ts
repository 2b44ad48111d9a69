import { test } from "node:test";
import assert from "node:assert/strict";
import type { CommandResult } from "../core";
import { nodeId, type NodeId } from "../ids";
import type { Project } from "../logic/tree";
import { InspectorState, inspectorSubject, type ScopeOf } from "./inspector";
import { signal } from "./signal";
import type { StatusMessage } from "./shell";

const id = nodeId;
const book: Project = {
  rootId: id("root"),
  inboxId: id("inbox"),
  trashId: id("trash"),
  nodes: {
    root: { id: id("root"), kind: "folder", title: "", parent: null, children: [id("ch")] },
    ch: { id: id("ch"), kind: "folder", title: "Chapter 1", parent: id("root"), children: [id("s1")] },
    s1: { id: id("s1"), kind: "doc", title: "Scene 1", parent: id("ch"), content: "" },
  },
};
// The write view's scope as the editor's rules give it, for this book.
const scopeOf: ScopeOf = (_project, [selected]) =>
  selected === "s1" ? { level: "scene", anchor: "s1" } : selected === "ch" ? { level: "chapter", anchor: "ch" } : { level: "book", anchor: "root" };

function setUp() {
  const sent: Array<[string, Record<string, unknown>]> = [];
  const host = {
    project: signal(book),
    selection: signal<NodeId | null>(id("s1")),
    readOnly: signal(false),
    message: signal<StatusMessage | null>(null),
    runCommand: async (name: string, params: Record<string, unknown> = {}): Promise<CommandResult | null> => {
      sent.push([name, params]);
      return {};
    },
  };
  const frozen: string[] = [];
  const core = {
    sceneOffers: async () => ({ mergeNext: false, moveUp: false, moveDown: true }),
    sceneSnapshots: async () => frozen.map((label, i) => ({ id: `ds-${i}`, label, at: 0 })),
    freezeScene: async (_doc: NodeId, label: string) => void frozen.push(label),
    restoreSnapshot: async () => undefined,
  };
  return { sent, host, state: new InspectorState(core, host) };
}

test("the subject is the scene, the chapter, or the book", () => {
  assert.deepEqual(inspectorSubject(book, id("s1"), scopeOf), { kind: "scene", id: "s1" });
  assert.deepEqual(inspectorSubject(book, id("ch"), scopeOf), { kind: "chapter", id: "ch" });
  assert.deepEqual(inspectorSubject(book, id("root"), scopeOf), { kind: "book", id: "root" });
  assert.equal(inspectorSubject(book, id("gone"), scopeOf), null);
});

test("edits of a field wait for the pause and go as one, the last value", () => {
  const { sent, state } = setUp();
  state.edit(id("s1"), "synopsis", "She");
  state.edit(id("s1"), "synopsis", "She waits");
  state.edit(id("s1"), "status", "draft");
  assert.equal(sent.length, 0);
  assert.equal(state.waiting(id("s1"), "synopsis"), true);
  state.flush();
  assert.deepEqual(sent, [
    ["node.setMeta", { id: "s1", meta: { synopsis: "She waits" } }],
    ["node.setMeta", { id: "s1", meta: { status: "draft" } }],
  ]);
  assert.equal(state.waiting(id("s1"), "synopsis"), false);
});

test("changing the subject sends what waits; freezing says so and lists the state", async () => {
  const { sent, host, state } = setUp();
  const stop = state.follow(scopeOf);
  state.edit(id("s1"), "status", "draft");
  host.selection.value = id("ch");
  assert.deepEqual(sent, [["node.setMeta", { id: "s1", meta: { status: "draft" } }]]);
  assert.deepEqual(state.subject.peek(), { kind: "chapter", id: "ch" });
  host.selection.value = id("s1");
  await state.freeze(id("s1"), "before");
  assert.deepEqual(host.message.peek(), { key: "st_frozen" });
  assert.deepEqual(state.snapshots.peek().map((s) => s.label), ["before"]);
  stop();
});
