import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import type { Project } from "../logic/tree";
import { PanesState } from "./panes";
import type { Shell, StatusMessage } from "./shell";
import { signal } from "./signal";

const id = nodeId;
const scene = (name: string, parent: string) => ({ id: id(name), kind: "doc" as const, title: name, parent: id(parent), content: "" });
const project: Project = {
  rootId: id("root"),
  inboxId: id("inbox"),
  trashId: id("trash"),
  nodes: {
    root: { id: id("root"), kind: "folder", title: "", parent: null, children: ["s1", "s2", "s3", "s4"].map(id) },
    s1: scene("s1", "root"),
    s2: scene("s2", "root"),
    s3: scene("s3", "root"),
    s4: scene("s4", "root"),
    trash: { id: id("trash"), kind: "folder", title: "", parent: null, children: [id("t1")] },
    t1: scene("t1", "trash"),
  },
};

// The panes over a stand-in store and the little of the shell they use.
function panesOver(stored: Record<string, string>) {
  const kv = new Map(Object.entries(stored));
  const core = {
    kvGet: async (key: string) => kv.get(key) ?? null,
    kvSet: async (key: string, value: string | null) => {
      if (value === null) kv.delete(key);
      else kv.set(key, value);
      return true;
    },
  };
  const views: string[] = [];
  const shell = {
    project: signal(project),
    selection: signal<NodeId | null>(id("s1")),
    message: signal<StatusMessage | null>(null),
    setView: (view: string) => views.push(view),
  };
  return { panes: new PanesState(core, shell as unknown as Shell), kv, shell, views };
}

test("the panes of a box are read from its own key, trashed ids dropped", async () => {
  const { panes } = panesOver({ "tavlo.volets.b1": '["s2","t1","s3"]', "tavlo.volets.b2": '["s4"]' });
  await panes.load("b1");
  assert.deepEqual(panes.ids.peek(), [id("s2"), id("s3")]);
  await panes.load("b2");
  assert.deepEqual(panes.ids.peek(), [id("s4")]);
});

test("opening stores the selected node and shows the write view; a fourth says the panes are full", async () => {
  const { panes, kv, shell, views } = panesOver({});
  await panes.load("default");
  panes.open(1440);
  assert.equal(kv.get("tavlo.volets.default"), '["s1"]');
  assert.deepEqual(views, ["write"]);
  for (const next of ["s2", "s3", "s4"]) {
    shell.selection.value = id(next);
    panes.open(1440);
  }
  assert.deepEqual(panes.ids.peek(), ["s1", "s2", "s3"].map(id));
  assert.deepEqual(shell.message.peek(), { key: "st_panes_full" });
  assert.deepEqual(views, ["write", "write", "write"]);
});

test("closing takes the focused pane, else the last; the last one gone removes the key", async () => {
  const { panes, kv } = panesOver({ "tavlo.volets.default": '["s1","s2","s3"]' });
  await panes.load("default");
  panes.focused = () => id("s1");
  panes.close();
  assert.deepEqual(panes.ids.peek(), [id("s2"), id("s3")]);
  panes.focused = () => null;
  panes.close();
  panes.close(id("s2"));
  assert.deepEqual(panes.ids.peek(), []);
  assert.equal(kv.has("tavlo.volets.default"), false);
});

test("a pane whose node went to the trash no longer shows nor counts", async () => {
  const { panes, shell, kv } = panesOver({ "tavlo.volets.default": '["s2","s3","s4"]' });
  await panes.load("default");
  const nodes = { ...project.nodes, s3: { ...project.nodes.s3, parent: id("trash") } };
  shell.project.value = { ...project, nodes };
  assert.deepEqual(panes.live(), [id("s2"), id("s4")]);
  panes.open(1440);
  assert.equal(kv.get("tavlo.volets.default"), '["s2","s4","s1"]');
});
