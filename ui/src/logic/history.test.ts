import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import { current, emptyHistory, kHistoryLimit, step, visit, visitPlace, type NavHistory } from "./history";

const walk = (ids: string[]): NavHistory => ids.map(nodeId).reduce(visit, emptyHistory);
const ids = (h: NavHistory) => h.entries.map((p) => p.id);
const all = () => true;

test("back and forward walk the visits; a new visit drops what was forward", () => {
  let h = walk(["a", "b", "b", "c"]);
  assert.deepEqual(ids(h), ["a", "b", "c"]);
  h = step(h, -1, all)!;
  h = step(h, -1, all)!;
  assert.equal(current(h)?.id, "a");
  assert.equal(step(h, -1, all), null);
  h = step(h, 1, all)!;
  assert.equal(current(h)?.id, "b");
  h = visit(h, nodeId("d"));
  assert.deepEqual(ids(h), ["a", "b", "d"]);
  assert.equal(step(h, 1, all), null);
});

test("entries whose node is gone are skipped", () => {
  const h = walk(["a", "gone", "c"]);
  const exists = (id: NodeId) => id !== "gone";
  assert.equal(current(step(h, -1, exists)!)?.id, "a");
  assert.equal(step(walk(["gone", "c"]), -1, exists), null);
});

test("the history keeps its last entries only", () => {
  const h = walk(Array.from({ length: kHistoryLimit + 5 }, (_, i) => `n${i}`));
  assert.equal(h.entries.length, kHistoryLimit);
  assert.equal(h.entries[0].id, "n5");
  assert.equal(current(h)?.id, `n${kHistoryLimit + 4}`);
});

test("cursor places are entries of their own, told apart by their offset", () => {
  let h = visitPlace(walk(["ch"]), { id: nodeId("s"), offset: 40 });
  h = visitPlace(h, { id: nodeId("s"), offset: 40 });
  h = visitPlace(h, { id: nodeId("t"), offset: 0 });
  assert.deepEqual(h.entries, [{ id: "ch" }, { id: "s", offset: 40 }, { id: "t", offset: 0 }]);
  assert.deepEqual(current(step(h, -1, all)!), { id: "s", offset: 40 });
});
