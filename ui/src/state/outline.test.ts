import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import type { FilteredList } from "../logic/binder";
import type { OutlineSequence } from "../logic/outline";
import type { Project } from "../logic/tree";
import type { ExportWriters } from "./export_writers";
import { OutlineState } from "./outline";
import type { StatusMessage } from "./shell";
import { signal } from "./signal";

const project: Project = {
  rootId: nodeId("root"),
  inboxId: nodeId("inbox"),
  trashId: nodeId("trash"),
  nodes: { root: { id: nodeId("root"), kind: "folder", title: "", parent: null, children: [] } },
};

const sequence: OutlineSequence = {
  changed: 1,
  entries: [
    { kind: "chapter", id: nodeId("c"), title: "One", depth: 0 },
    { kind: "scene", id: nodeId("a"), title: "A", depth: 1, text: "Fire.", source: "synopsis", state: "change" },
  ],
};

// A stand-in core answering the entries, a host and writers recording what is asked.
function setUp(readOnly = false) {
  const asked: Array<[string, Record<string, unknown>]> = [];
  const delivered: Array<[string, unknown]> = [];
  const stored: Array<[string, string | null]> = [];
  const core = {
    outlineCall: async <T>(method: string, params: Record<string, unknown>) => {
      asked.push([method, params]);
      return (method === "outline.rows" ? { rows: [] } : sequence) as T;
    },
    kvSet: async (key: string, value: string | null) => {
      stored.push([key, value]);
      return true;
    },
  };
  const commands: Array<[string, Record<string, unknown> | undefined]> = [];
  const host = {
    project: signal(project),
    readOnly: signal(readOnly),
    message: signal<StatusMessage | null>(null),
    select: () => {},
    setView: () => {},
    runCommand: async (name: string, params?: Record<string, unknown>) => {
      commands.push([name, params]);
      return {};
    },
  };
  const writers = {
    deliver: async (kind: string, scope: unknown) => {
      delivered.push([kind, scope]);
    },
  } as unknown as ExportWriters;
  const filtered = signal<FilteredList | null>(null);
  const state = new OutlineState(core, host, filtered, writers, null);
  return { state, asked, delivered, stored, commands, host, filtered };
}

test("the columns and what changed follow the binder's filter; the mode is kept", async () => {
  const { state, asked, stored, filtered } = setUp();
  assert.equal(state.mode.peek(), "sequence");
  const stop = state.follow();
  filtered.value = { filter: { kind: "tag", tag: "sea" }, rows: [{ id: nodeId("a"), title: "A" }] };
  await state.refresh();
  assert.deepEqual(asked.at(-1), ["outline.entries", { filter: null, onlyChanged: false }], "the whole book in sequence");
  state.toggleOnlyChanged();
  await state.refresh();
  assert.deepEqual(asked.at(-1), ["outline.entries", { filter: ["a"], onlyChanged: true }]);
  state.setMode("columns");
  await state.refresh();
  assert.deepEqual(asked.at(-1), ["outline.rows", { filter: ["a"] }]);
  assert.deepEqual(stored, [["tavlo.outline", "columns"]]);
  stop();
  assert.equal(state.rows.peek(), null, "shown again, it waits for fresh rows");
});

test("exporting the synopses takes what is shown; nothing shown says so", async () => {
  const { state, delivered, host } = setUp();
  await state.refresh();
  await state.exportSynopses();
  assert.deepEqual(delivered.at(-1), ["synopses", {}]);
  state.onlyChanged.value = true;
  await state.exportSynopses();
  assert.deepEqual(delivered.at(-1), ["synopses", { selection: ["a"] }]);
  state.sequence.value = { changed: 0, entries: [] };
  await state.exportSynopses();
  assert.equal(delivered.length, 2);
  assert.deepEqual(host.message.peek(), { key: "export_issue_empty_export" });
  await state.exportOutline("docx");
  assert.deepEqual(delivered.at(-1), ["manuscript-docx", { content: "plan" }]);
});

test("moves and edits go to the core's commands, and none while read-only", async () => {
  const writable = setUp();
  await writable.state.moveBy(nodeId("a"), -1);
  await writable.state.dropOnto(nodeId("a"), nodeId("c"));
  await writable.state.dropOnto(nodeId("a"), nodeId("a"));
  await writable.state.setIncluded(nodeId("a"), true);
  await writable.state.confirm(nodeId("a"));
  assert.deepEqual(writable.commands, [
    ["cmd.moveUp", { id: "a" }],
    ["cmd.dropOnto", { id: "a", target: "c" }],
    ["node.setMeta", { id: "a", meta: { includeInCompile: null } }],
    ["node.confirmSynopsis", { id: "a" }],
  ]);
  const frozen = setUp(true);
  await frozen.state.moveBy(nodeId("a"), 1);
  await frozen.state.setSynopsis(nodeId("a"), "x");
  assert.deepEqual(frozen.commands, []);
});
