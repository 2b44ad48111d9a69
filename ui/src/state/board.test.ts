import { test, mock } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import type { Project } from "../logic/tree";
import type { View } from "../logic/views";
import { BoardState, kSynopsisDelayMs, type BoardAnswer, type BoardCard, type LastCard } from "./board";
import { signal } from "./signal";

const project: Project = {
  rootId: nodeId("root"),
  inboxId: nodeId("inbox"),
  trashId: nodeId("trash"),
  nodes: {},
};

const card = (id: string, synopsis = ""): BoardCard => ({
  id: nodeId(id),
  kind: "doc",
  title: id,
  synopsis,
  state: "a_jour",
  label: "",
  labelColour: "",
  status: "",
  words: 0,
});

// A stand-in core answering one board of two scenes, and a host recording
// what the board asked of it.
function setUp(readOnly = false) {
  const asked: Array<{ selected: NodeId | null; last: LastCard | null }> = [];
  const stored: Array<[string, string | null]> = [];
  const answer: BoardAnswer = {
    folder: { id: nodeId("c1"), title: "One", parent: nodeId("root") },
    fields: ["title", "synopsis", "words"],
    cards: [card("s1", "She waits."), card("s2")],
  };
  const core = {
    boardCards: async (params: { selected: NodeId | null; last: LastCard | null }) => {
      asked.push(params);
      return answer;
    },
    boardToggleField: async () => ["title", "label"] as BoardAnswer["fields"],
    kvSet: async (key: string, value: string | null) => {
      stored.push([key, value]);
      return true;
    },
  };
  const sent: Array<[string, Record<string, unknown> | undefined]> = [];
  const did: Array<[string, NodeId | View]> = [];
  const host = {
    project: signal(project),
    selection: signal<NodeId | null>(nodeId("s1")),
    readOnly: signal(readOnly),
    select: (id: NodeId) => {
      did.push(["select", id]);
      host.selection.value = id;
    },
    setView: (view: View) => did.push(["view", view]),
    runCommand: async (name: string, params?: Record<string, unknown>) => {
      sent.push([name, params]);
      return {};
    },
  };
  return { state: new BoardState(core, host), host, asked, stored, sent, did };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test("a card chosen is selected and recorded with its board folder, and kept for the next start", async () => {
  const { state, asked, stored, did } = setUp();
  const stop = state.follow();
  await settle();
  state.choose(nodeId("s2"));
  await settle();
  assert.deepEqual(did, [["select", "s2"]]);
  assert.deepEqual(asked.at(-1), { selected: "s2", last: { card: "s2", folder: "c1" } });
  assert.deepEqual(stored, [["tavlo.board.last", '{"card":"s2","folder":"c1"}']]);
  state.open({ id: nodeId("s1"), kind: "doc" });
  assert.deepEqual(did.slice(1), [["select", "s1"], ["view", "write"]]);
  assert.deepEqual(stored.at(-1), ["tavlo.board.last", null]);

  // A folder's card focused, then opened: the board asks for that folder.
  state.choose(nodeId("f1"));
  state.open({ id: nodeId("f1"), kind: "folder" });
  await settle();
  assert.deepEqual(asked.at(-1), { selected: "f1", last: null });
  assert.equal(did.at(-1)?.[0], "select", "a folder does not open the write view");
  stop();
});

test("a synopsis is saved trimmed once typing pauses, at once on leaving, and never when unchanged", async () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  try {
    const { state, sent } = setUp();
    await state.refresh();
    state.editSynopsis(nodeId("s2"), " She ");
    state.editSynopsis(nodeId("s2"), " She runs. ");
    mock.timers.tick(kSynopsisDelayMs - 1);
    assert.deepEqual(sent, []);
    mock.timers.tick(1);
    assert.deepEqual(sent, [["node.setMeta", { id: "s2", meta: { synopsis: "She runs." } }]]);

    state.editSynopsis(nodeId("s1"), "She waits. "); // the same words: no new seal
    state.flush(nodeId("s1"));
    state.editSynopsis(nodeId("s1"), "  ");
    state.flush(nodeId("s1"));
    assert.deepEqual(sent.slice(1), [["node.setMeta", { id: "s1", meta: { synopsis: null } }]]);
  } finally {
    mock.timers.reset();
  }
});

test("moves, drops and confirmations go to the core, and nothing while read-only", async () => {
  const writable = setUp();
  await writable.state.refresh();
  writable.state.moveBy(1);
  writable.host.selection.value = nodeId("c1"); // the board folder itself is not a card
  writable.state.moveBy(-1);
  void writable.state.drop(nodeId("s1"), nodeId("s1"));
  void writable.state.drop(nodeId("s1"), nodeId("s2"));
  writable.state.confirm(nodeId("s1"));
  assert.deepEqual(writable.sent, [
    ["cmd.moveDown", { id: "s1" }],
    ["cmd.dropOnto", { id: "s1", target: "s2" }],
    ["node.confirmSynopsis", { id: "s1" }],
  ]);

  const frozen = setUp(true);
  await frozen.state.refresh();
  frozen.state.moveBy(1);
  void frozen.state.drop(nodeId("s1"), nodeId("s2"));
  frozen.state.confirm(nodeId("s1"));
  frozen.state.editSynopsis(nodeId("s1"), "new");
  frozen.state.flush(nodeId("s1"));
  assert.deepEqual(frozen.sent, []);
});
