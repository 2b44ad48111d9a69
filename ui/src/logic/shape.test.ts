import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import { sameShape } from "./shape";
import { withText } from "./patch";
import type { Project } from "./tree";

const project: Project = {
  rootId: nodeId("root"),
  inboxId: nodeId("inbox"),
  trashId: nodeId("trash"),
  nodes: {
    root: { id: nodeId("root"), kind: "folder", title: "Book", parent: null, children: [nodeId("s1")] },
    s1: { id: nodeId("s1"), kind: "doc", title: "Scene 1", parent: nodeId("root"), content: "" },
  },
};

test("a new text keeps the shape", () => {
  assert.equal(sameShape(project, withText(project, nodeId("s1"), "It began.")), true);
});

test("a title, a child list or metadata changes the shape", () => {
  const renamed = { ...project, nodes: { ...project.nodes, s1: { ...project.nodes.s1, title: "Dawn" } } };
  const moved = { ...project, nodes: { ...project.nodes, root: { ...project.nodes.root, children: [] } } };
  const meta = { ...project, nodes: { ...project.nodes, root: { ...project.nodes.root, meta: { language: "fr" } } } };
  for (const changed of [renamed, moved, meta]) assert.equal(sameShape(project, changed), false);
});
