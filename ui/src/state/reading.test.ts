import { test, mock } from "node:test";
import assert from "node:assert/strict";
import type { ReadingSummary } from "../core";
import { nodeId, type NodeId } from "../ids";
import type { Project } from "../logic/tree";
import type { View } from "../logic/views";
import { kRefreshDelayMs, ReadingState } from "./reading";
import { signal } from "./signal";

const project = (title: string): Project => ({
  rootId: nodeId("root"),
  inboxId: nodeId("inbox"),
  trashId: nodeId("trash"),
  nodes: { root: { id: nodeId("root"), kind: "folder", title, parent: null, children: [] } },
});

function summaryWith(dismissed: string[]): ReadingSummary {
  return { length: { words: 3, minutes: 1, singleBlock: false }, contents: [], recurs: [], dismissed };
}

// A stand-in core keeping the dismissed names, and a host with signals.
function setUp(readOnly = false) {
  const dismissed: string[] = [];
  const calls: string[] = [];
  const core = {
    readingSummary: async () => {
      calls.push("summary");
      return summaryWith([...dismissed]);
    },
    dismissRecurrence: async (name: string) => {
      calls.push(`dismiss ${name}`);
      dismissed.push(name);
    },
    restoreRecurrence: async (name: string) => {
      calls.push(`restore ${name}`);
      dismissed.splice(dismissed.indexOf(name), 1);
    },
  };
  const opened: Array<[string, NodeId | View]> = [];
  const host = {
    project: signal(project("")),
    readOnly: signal(readOnly),
    select: (id: NodeId) => opened.push(["select", id]),
    setView: (view: View) => opened.push(["view", view]),
  };
  return { state: new ReadingState(core, host), host, calls, opened };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test("the summary comes at once, then once after a burst of changes", async () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  try {
    const { state, host, calls } = setUp();
    const stop = state.follow();
    await settle();
    assert.deepEqual(calls, ["summary"]);
    for (const title of ["a", "ab", "abc"]) host.project.value = project(title);
    mock.timers.tick(kRefreshDelayMs - 1);
    await settle();
    assert.deepEqual(calls, ["summary"]);
    mock.timers.tick(1);
    await settle();
    assert.deepEqual(calls, ["summary", "summary"]);
    stop();
    host.project.value = project("after");
    mock.timers.tick(kRefreshDelayMs);
    await settle();
    assert.deepEqual(calls, ["summary", "summary"], "nothing is asked once the view is gone");
  } finally {
    mock.timers.reset();
  }
});

test("dismissing and restoring change the box, then the summary", async () => {
  const { state } = setUp();
  await state.dismiss("Anna");
  assert.deepEqual(state.summary.value?.dismissed, ["Anna"]);
  await state.restore("Anna");
  assert.deepEqual(state.summary.value?.dismissed, []);
});

test("an answer equal to the summary shown leaves it be", async () => {
  const { state } = setUp();
  await state.refresh();
  const shown = state.summary.value;
  await state.refresh();
  assert.equal(state.summary.value, shown);
  await state.dismiss("Anna");
  assert.notEqual(state.summary.value, shown);
});

test("while read-only nothing is dismissed or restored", async () => {
  const { state, calls } = setUp(true);
  await state.dismiss("Anna");
  await state.restore("Anna");
  assert.deepEqual(calls, []);
});

test("an entry of the contents opens its scene in the write view", () => {
  const { state, opened } = setUp();
  state.open(nodeId("s1"));
  assert.deepEqual(opened, [["select", "s1"], ["view", "write"]]);
});
