import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import { emptyHistory, visit, visitPlace } from "../logic/history";
import type { CaretRequest } from "./caret_request";
import { FindState, type FindPlace } from "./find";
import { recentIds } from "./quick_open";
import { signal } from "./signal";

const id = nodeId;

// The find panel over a stand-in core that answers every "search.find" with
// `places`, and the little of the shell it uses.
function findOver(places: FindPlace[]) {
  const listeners = new Map<string, (p: unknown) => void>();
  const asked: Array<Record<string, unknown>> = [];
  const core = {
    onSearch: (event: string, listener: (p: unknown) => void) => listeners.set(event, listener),
    searchCall: async (method: string, params: Record<string, unknown>) => {
      asked.push({ method, ...params });
      queueMicrotask(() => listeners.get("search.find")?.({ gen: params.gen, places, shown: [] }));
      return {};
    },
  };
  const jumps: CaretRequest[] = [];
  let cleared = 0;
  const shell = {
    openScenes: () => [id("a"), id("b")],
    jumpTo: (request: CaretRequest) => jumps.push(request),
    rememberReturn: () => undefined,
    clearFindHighlight: () => void cleared++,
    caret: signal(null),
    selection: signal<NodeId | null>(id("a")),
    project: signal({} as never),
  };
  const find = new FindState(core as never, shell as never);
  return { find, jumps, asked, cleared: () => cleared };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test("next starts at the first match, previous at the last, and both wrap around", async () => {
  const places: FindPlace[] = [[id("a"), 0, 5], [id("a"), 9, 14], [id("b"), 3, 8]];
  const { find, jumps, asked } = findOver(places);
  find.show(false);
  find.setQuery("ombre");
  await settle();
  assert.deepEqual(asked.at(-1), { method: "search.find", gen: 2, query: "ombre", docs: ["a", "b"] });
  find.previous();
  assert.equal(find.current.peek(), 2);
  find.next();
  assert.equal(find.current.peek(), 0);
  find.previous();
  assert.equal(find.current.peek(), 2);
  assert.deepEqual(jumps.at(-1), { doc: "b", offset: 3, end: 8, keepFocus: true, highlight: true });
});

test("typing clears the current match; the whole book keeps the query but not the match", async () => {
  const { find, asked, cleared } = findOver([[id("a"), 0, 5]]);
  find.show(false);
  find.setQuery("om");
  await settle();
  find.next();
  assert.equal(find.current.peek(), 0);
  find.setQuery("omb");
  assert.equal(find.current.peek(), null);
  assert.ok(cleared() >= 1);
  await settle();
  find.next();
  find.show(true);
  assert.equal(find.current.peek(), null);
  assert.equal(find.query.peek(), "omb");
  assert.deepEqual(asked.at(-1)?.docs, []);
});

test("recent ids: most recent first, without the current node or cursor places", () => {
  let history = visit(emptyHistory, id("a"));
  history = visit(history, id("b"));
  history = visitPlace(history, { id: id("c"), offset: 4 });
  history = visit(history, id("a"));
  history = visit(history, id("d"));
  assert.deepEqual(recentIds(history, id("d")), ["a", "b"]);
});
