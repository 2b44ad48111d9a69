import { test } from "node:test";
import assert from "node:assert/strict";
import type { CommandResult } from "../core";
import { nodeId, type NodeId } from "../ids";
import type { Project } from "../logic/tree";
import type { View } from "../logic/views";
import { ArrivalState } from "./arrival";
import { signal } from "./signal";

const id = nodeId;
const book: Project = {
  rootId: id("root"),
  inboxId: id("inbox"),
  trashId: id("trash"),
  nodes: {
    root: { id: id("root"), kind: "folder", title: "", parent: null, children: [id("ch")] },
    ch: { id: id("ch"), kind: "folder", title: "Chapter 1", parent: id("root"), children: [id("s1")] },
    s1: { id: id("s1"), kind: "doc", title: "Scene 1", parent: id("ch"), content: "" },
  },
};

// A host with signals that records what it is asked, and a core answering
// cmd.capture as the core does.
function setUp(search: string, view: View = "board") {
  const log: string[] = [];
  const host = {
    project: signal(book),
    view: signal<View>(view),
    welcomed: signal(false),
    readOnly: signal(false),
    markWelcomed: () => log.push("welcomed"),
    setView: (v: View) => log.push(`view ${v}`),
    select: (n: NodeId) => log.push(`select ${n}`),
    takeOutcome: (r: CommandResult) => log.push(`outcome ${JSON.stringify(r)}`),
  };
  const core = {
    command: async (name: string, params: Record<string, unknown> = {}): Promise<CommandResult> => {
      log.push(`${name} ${JSON.stringify(params)}`);
      const text = String(params.text ?? "").trim();
      return text ? { select: id("n1"), message: { key: "st_captured" } } : { message: { key: "missing_capture_text" } };
    },
  };
  return { log, host, arrival: new ArrivalState(core, host, search) };
}

test("starting to write welcomes the writer and opens the first scene in the write view", () => {
  const { log, arrival } = setUp("");
  assert.equal(arrival.startWriting(), "s1");
  assert.deepEqual(log, ["welcomed", "view write", "select s1"]);
});

test("reprendre opens the write view; a shared text waits on the card", () => {
  const { host, arrival } = setUp("?reprendre&title=Rain&text=an+idea");
  assert.equal(host.view.peek(), "write");
  assert.equal(arrival.shared.peek(), "Rain\n\nan idea");
  assert.equal(setUp("?token=t").arrival.shared.peek(), null);
});

test("a blank capture stays on the card; a capture closes it and takes the outcome", async () => {
  const { log, arrival } = setUp("?text=x");
  await arrival.capture("   ");
  assert.equal(arrival.captureEmpty.peek(), true);
  assert.equal(arrival.shared.peek(), "x");
  assert.ok(!log.some((l) => l.startsWith("outcome")));
  await arrival.capture("an idea");
  assert.equal(arrival.captureEmpty.peek(), false);
  assert.equal(arrival.shared.peek(), null);
  assert.ok(log.includes('outcome {"select":"n1","message":{"key":"st_captured"}}'));
});
