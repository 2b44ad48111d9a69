import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import type { Project, ProjectNode } from "./tree";
import * as panes from "./panes";

const id = nodeId;
const folder = (name: string, parent: string | null, children: string[]): ProjectNode => ({
  id: id(name),
  kind: "folder",
  title: name,
  parent: parent === null ? null : id(parent),
  children: children.map(id),
});
const doc = (name: string, parent: string): ProjectNode => ({ id: id(name), kind: "doc", title: name, parent: id(parent), content: "" });

// The book holds s1..s4 in chapter c1; the trash holds t1 and chapter tc with t2.
const project: Project = {
  rootId: id("root"),
  inboxId: id("inbox"),
  trashId: id("trash"),
  nodes: {
    root: folder("root", null, ["c1"]),
    c1: folder("c1", "root", ["s1", "s2", "s3", "s4"]),
    s1: doc("s1", "c1"),
    s2: doc("s2", "c1"),
    s3: doc("s3", "c1"),
    s4: doc("s4", "c1"),
    inbox: folder("inbox", null, []),
    trash: folder("trash", null, ["t1", "tc"]),
    t1: doc("t1", "trash"),
    tc: folder("tc", "trash", ["t2"]),
    t2: doc("t2", "tc"),
  },
};
const ids = (...names: string[]): NodeId[] => names.map(id);

test("a stored list drops ids gone or in the trash and duplicates, and keeps the first three", () => {
  assert.deepEqual(panes.readPanes('["s1","gone","t1","t2","s1","c1","s2","s3"]', project), ids("s1", "c1", "s2"));
  assert.deepEqual(panes.readPanes('["trash","s4"]', project), ids("s4"));
  assert.equal(panes.panesKey("default"), "tavlo.volets.default");
});

test("a missing or malformed list reads as empty, and an empty one removes the key", () => {
  for (const stored of [null, "", "{", '{"0":"s1"}', '"s1"', "null"]) assert.deepEqual(panes.readPanes(stored, project), []);
  assert.deepEqual(panes.readPanes('["s2",4,null,"s3"]', project), ids("s2", "s3"));
  assert.equal(panes.writePanes([]), null);
  assert.deepEqual(panes.readPanes(panes.writePanes(ids("s3", "s1")), project), ids("s3", "s1"));
});

test("opening a pane appends the node; three open refuse as full; narrow windows, open or trashed nodes do nothing", () => {
  assert.deepEqual(panes.openedPanes(ids("s1"), id("s2"), project, 1440), ids("s1", "s2"));
  assert.deepEqual(panes.openedPanes([], id("c1"), project, 900), ids("c1"));
  assert.equal(panes.openedPanes(ids("s1", "s2", "s3"), id("s4"), project, 1440), "full");
  assert.equal(panes.openedPanes([], id("s1"), project, 899), null);
  assert.equal(panes.openedPanes(ids("s1", "s2", "s3"), id("s4"), project, 800), null);
  assert.equal(panes.openedPanes(ids("s1"), id("s1"), project, 1440), null);
  assert.equal(panes.openedPanes([], id("t2"), project, 1440), null);
  assert.equal(panes.openedPanes([], null, project, 1440), null);
});

test("closing takes the focused pane, else the last one", () => {
  assert.deepEqual(panes.closedPanes(ids("s1", "s2", "s3"), id("s2")), ids("s1", "s3"));
  assert.deepEqual(panes.closedPanes(ids("s1", "s2", "s3"), null), ids("s1", "s2"));
  assert.deepEqual(panes.closedPanes(ids("s1", "s2"), id("s4")), ids("s1"));
  assert.deepEqual(panes.closedPanes([], null), []);
});

test("the width decides how many panes show: none below 900 px, one to 1,400 px, then three, the latest first kept", () => {
  const open = ids("s1", "s2", "s3");
  assert.deepEqual(panes.shownPanes(open, 899), []);
  assert.deepEqual(panes.shownPanes(open, 900), ids("s3"));
  assert.deepEqual(panes.shownPanes(open, 1399), ids("s3"));
  assert.deepEqual(panes.shownPanes(open, 1400), open);
  assert.deepEqual(panes.shownPanes(ids("s1"), 1440), ids("s1"));
});
