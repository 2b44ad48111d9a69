import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import { applyPatch, applyTextEvent, withTexts } from "./patch";
import type { Project } from "./tree";

const id = nodeId;
const project: Project = {
  rootId: id("root"),
  inboxId: id("inbox"),
  trashId: id("trash"),
  nodes: {
    root: { id: id("root"), kind: "folder", title: "", parent: null, children: [id("s1")] },
    s1: { id: id("s1"), kind: "doc", title: "One", parent: id("root"), content: "It was." },
    old: { id: id("old"), kind: "doc", title: "Old", parent: id("root"), content: "x" },
  },
};

test("a patch replaces changed nodes, keeps the texts the page has, and drops removed ones", () => {
  const { project: next, revs } = applyPatch(project, { s1: 3, old: 1 }, {
    changed: {
      s1: { id: id("s1"), kind: "doc", title: "First", parent: id("root") },
      s2: { id: id("s2"), kind: "doc", title: "New", parent: id("root"), content: "Hi", rev: 1 },
      root: { id: id("root"), kind: "folder", title: "", parent: null, children: [id("s1"), id("s2")] },
    },
    removed: [id("old")],
  });
  assert.equal(next.nodes.s1.title, "First");
  assert.equal(next.nodes.s1.content, "It was.");
  assert.equal(next.nodes.s2.content, "Hi");
  assert.equal(next.nodes.old, undefined);
  assert.deepEqual(revs, { s1: 3, s2: 1 });
  assert.equal(project.nodes.s1.title, "One", "the old project is left as it was");
});

test("text events apply in revision order only", () => {
  const event = (rev: number, at: number, ins: string) => ({ doc: id("s1"), rev, splices: [{ at, del: 0, ins }], client: "" });
  const one = applyTextEvent(project, { s1: 3 }, event(4, 7, " Then"));
  assert.equal(one?.project.nodes.s1.content, "It was. Then");
  assert.deepEqual(one?.revs, { s1: 4 });
  assert.equal(applyTextEvent(project, { s1: 3 }, event(3, 0, "!"))?.project, project, "already had");
  assert.equal(applyTextEvent(project, { s1: 3 }, event(6, 0, "!")), null, "a gap: ask again");
  assert.equal(applyTextEvent(project, { s1: 3 }, event(4, 99, "!")), null, "does not fit: ask again");
});

test("a doc whose text has not come keeps its stand-ins through a patch, and takes its text once", () => {
  const outline: Project = {
    ...project,
    nodes: { ...project.nodes, u: { id: id("u"), kind: "doc", title: "", parent: id("root"), length: 9, lines: 2, lead: "First" } },
  };
  const { project: patched } = applyPatch(outline, {}, {
    changed: { u: { id: id("u"), kind: "doc", title: "", parent: id("root"), meta: { status: "done" } } as never },
    removed: [],
  });
  assert.deepEqual([patched.nodes.u.lead, patched.nodes.u.length, patched.nodes.u.content], ["First", 9, undefined]);
  const arrived = withTexts(patched, { u: { content: "First\nnext" }, gone: { content: "x" } });
  assert.deepEqual(arrived.nodes.u, { id: "u", kind: "doc", title: "", parent: "root", meta: { status: "done" }, content: "First\nnext" });
  assert.equal(arrived.nodes.gone, undefined);
  assert.equal(arrived.nodes.s1, project.nodes.s1, "the others kept as they were");
});
