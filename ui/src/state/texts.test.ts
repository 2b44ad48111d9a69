import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import { BookTexts, type ArrivedText } from "./texts";

const ids = (n: number) => Array.from({ length: n }, (_, i) => nodeId(`d${i}`));

// A stand-in core: answers every id but those in `gone`; fails while `down`.
function fakeTexts(gone: string[] = []) {
  const asked: NodeId[][] = [];
  const taken: string[] = [];
  const state = { down: false };
  const texts = new BookTexts(
    {
      textsGet: async (docs) => {
        asked.push([...docs]);
        if (state.down) throw new Error("no core");
        return Object.fromEntries(docs.filter((d) => !gone.includes(d)).map((d) => [d, { content: `text of ${d}`, rev: 2 }]));
      },
    },
    (arrived: Record<string, ArrivedText>) => taken.push(...Object.keys(arrived)),
    (task) => setTimeout(task, 0),
  );
  return { texts, asked, taken, state };
}

test("texts asked together go in one request, each once, and a doc gone stops being waited for", async () => {
  const { texts, asked, taken } = fakeTexts(["d2"]);
  texts.expect(ids(4));
  assert.equal(texts.complete.peek(), false);
  await Promise.all([texts.need([nodeId("d0"), nodeId("d2"), nodeId("d0")]), texts.need([nodeId("d0")])]);
  await texts.need([nodeId("d0"), nodeId("d9")]); // here already, or never expected: nothing asked
  assert.deepEqual(asked, [["d0", "d2"]]);
  assert.deepEqual(taken, ["d0"]);
  assert.equal(texts.has(nodeId("d0")), true);
  assert.equal(texts.has(nodeId("d2")), true, "gone from the box: nothing to wait for");
  assert.equal(texts.has(nodeId("d1")), false);
  texts.arrived(nodeId("d1")); // came whole with a patch
  texts.arrived(nodeId("d3"));
  assert.equal(texts.complete.peek(), true);
});

test("a failed request leaves the texts missing, and the next need asks again", async () => {
  const { texts, asked, state } = fakeTexts();
  texts.expect(ids(1));
  state.down = true;
  await texts.need([nodeId("d0")]); // resolves: the view waits on
  assert.equal(texts.has(nodeId("d0")), false);
  state.down = false;
  await texts.need([nodeId("d0")]);
  assert.equal(texts.has(nodeId("d0")), true);
  assert.equal(asked.length, 2);
});

test("the rest comes in chunks in the order given, skipping what is asked or here", async () => {
  const { texts, asked } = fakeTexts();
  const all = ids(150);
  texts.expect(all);
  const first = texts.need([nodeId("d149")]);
  texts.loadRest(() => all, () => 1000);
  await first;
  while (!texts.complete.peek()) await new Promise((resolve) => setTimeout(resolve, 1));
  assert.deepEqual(asked.map((chunk) => chunk.length), [1, 64, 64, 21]);
  assert.deepEqual(asked[1].slice(0, 2), ["d0", "d1"]);
  assert.equal(asked.flat().length, 150, "each text asked once");
  // Large texts make smaller chunks.
  const big = fakeTexts();
  big.texts.expect(ids(10));
  big.texts.loadRest(() => ids(10), () => 100_000);
  while (!big.texts.complete.peek()) await new Promise((resolve) => setTimeout(resolve, 1));
  assert.deepEqual(big.asked.map((chunk) => chunk.length), [3, 3, 3, 1]);
});
