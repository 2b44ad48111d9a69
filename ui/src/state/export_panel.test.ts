import { test, mock } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import type { Project } from "../logic/tree";
import { ExportState, kIssuesDelayMs, kPreviewDelayMs, type PresetsInfo } from "./export_panel";
import { signal } from "./signal";

const root = nodeId("root");
const chapter = nodeId("c1");
const project = (title: string): Project => ({
  rootId: root,
  inboxId: nodeId("inbox"),
  trashId: nodeId("trash"),
  nodes: {
    [root]: { id: root, kind: "folder", title, parent: null, children: [chapter] },
    [chapter]: { id: chapter, kind: "folder", title: "One", parent: root, children: [] },
  },
});
const info: PresetsInfo = {
  presets: ["manuscript-md", "manuscript-docx", "book-epub"].map((id) => ({
    id, labelKey: id, format: id === "book-epub" ? "epub" : id === "manuscript-md" ? "markdown" : "docx",
    destination: "self", titlePage: false, lossNoteKey: "",
  })),
  common: ["manuscript-md", "manuscript-docx"], templates: [], elements: [], fonts: [],
};

// A stand-in core answering each request with its method and a counter, and
// keeping what was stored; answers can be held back to come out of order.
function setUp(stored: Record<string, string> = {}) {
  const asked: Array<[string, Record<string, unknown>]> = [];
  const held: Array<{ method: string; text: string; answer: () => void }> = [];
  let hold = false;
  const core = {
    async exportRequest<T>(method: string, params: Record<string, unknown> = {}): Promise<T> {
      asked.push([method, params]);
      if (method === "export.presets") return info as T;
      const text = `${method} #${asked.length}`;
      const answer = { kind: "text", text } as T;
      if (!hold) return answer;
      return new Promise<T>((resolve) => held.push({ method, text, answer: () => resolve(answer) }));
    },
    async kvGet(key: string) {
      return stored[key] ?? null;
    },
    async kvSet(key: string, value: string | null) {
      if (value === null) delete stored[key];
      else stored[key] = value;
      return true;
    },
  };
  const host = {
    project: signal(project("Book")),
    selection: signal<NodeId | null>(chapter),
    readOnly: signal(false),
    writingFontId: () => "system",
    runCommand: async () => null,
  };
  const state = new ExportState(core, host);
  return { state, host, asked, held, stored, holdAnswers: (on: boolean) => (hold = on) };
}

test("the box's preset is read at opening and each choice is stored for the box", async () => {
  const { state, stored } = setUp({ "tavlo.export.preset": "book-epub" });
  await state.load("b1");
  assert.equal(state.preset.value, "book-epub");
  state.choosePreset("manuscript-md");
  state.choosePreset("no-such-preset");
  assert.equal(state.preset.value, "manuscript-md");
  assert.equal(stored["tavlo.export.preset.b1"], "manuscript-md");
  assert.equal(stored["tavlo.export.preset"], "book-epub"); // only read
});

test("the chapter scope names the selected folder; a selection sends the checked scenes", async () => {
  const { state } = setUp();
  await state.load("b1");
  state.chooseScope("chapter");
  assert.deepEqual(state.choice(), { preset: "manuscript-docx", content: "livre", from: chapter });
  state.chooseScope("selection");
  state.toggleChecked(nodeId("s2"));
  assert.deepEqual(state.choice(), { preset: "manuscript-docx", selection: ["s2"] });
});

test("changes are gathered before the preview and the issues are asked again; an old answer never wins", async () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  try {
    const { state, host, asked, held, holdAnswers } = setUp();
    await state.load("b1");
    const stop = state.follow();
    mock.timers.tick(0);
    await Promise.resolve();
    const methods = () => asked.map(([m]) => m).filter((m) => m !== "export.presets" && m !== "export.style");
    assert.deepEqual(methods(), ["export.preview", "export.issues"]);
    holdAnswers(true);
    host.project.value = project("Book 2");
    host.project.value = project("Book 3");
    mock.timers.tick(kPreviewDelayMs - 1);
    assert.equal(methods().length, 2); // typing goes on, nothing asked yet
    mock.timers.tick(1);
    assert.equal(methods().filter((m) => m === "export.preview").length, 3);
    mock.timers.tick(kIssuesDelayMs);
    // The two previews answer in reverse order: the newer one stays.
    const previews = held.filter((h) => h.method === "export.preview");
    assert.equal(previews.length, 2);
    previews[1].answer();
    await new Promise((r) => setImmediate(r));
    previews[0].answer();
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(state.preview.value, { kind: "text", text: previews[1].text });
    stop();
  } finally {
    mock.timers.reset();
  }
});
