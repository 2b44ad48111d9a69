import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import { chapterScope, defaultTarget, issueMessage, shownPresets, startupPreset, stepScale, type PresetInfo } from "./export_panel";
import type { Project } from "./tree";

const preset = (id: string): PresetInfo => ({ id, labelKey: id, format: "docx", destination: "self", titlePage: false, lossNoteKey: "" });
const all = ["manuscript-md", "continuous-md", "web-html", "manuscript-docx", "manuscript-standard-docx", "book-epub", "relecture-docx"].map(preset);
const common = ["manuscript-md", "manuscript-docx", "manuscript-standard-docx"];

test("the box's preset wins, then the general one, and an unknown id gives Word", () => {
  assert.equal(startupPreset(all, "book-epub", "web-html"), "book-epub");
  assert.equal(startupPreset(all, null, "web-html"), "web-html");
  assert.equal(startupPreset(all, "nope", null), "manuscript-docx");
  assert.equal(startupPreset(all, null, null), "manuscript-docx");
});

test("the chooser shows the common presets until asked, or when another one is chosen", () => {
  assert.deepEqual(shownPresets(all, common, "manuscript-docx", false).map((p) => p.id), common);
  assert.equal(shownPresets(all, common, "book-epub", false).length, 7);
  assert.equal(shownPresets(all, common, "manuscript-md", true).length, 7);
});

test("the chapter scope is the selected folder, the scene's folder, or the root", () => {
  const root = nodeId("r");
  const chapter = nodeId("c");
  const scene = nodeId("s");
  const project: Project = {
    rootId: root, inboxId: nodeId("i"), trashId: nodeId("t"),
    nodes: {
      [root]: { id: root, kind: "folder", title: "", parent: null, children: [chapter] },
      [chapter]: { id: chapter, kind: "folder", title: "One", parent: root, children: [scene] },
      [scene]: { id: scene, kind: "doc", title: "", parent: chapter },
    },
  };
  assert.equal(chapterScope(project, chapter), chapter);
  assert.equal(chapterScope(project, scene), chapter);
  assert.equal(chapterScope(project, null), root);
  assert.equal(chapterScope(project, nodeId("gone")), root);
});

test("targets, reader scales and issue messages", () => {
  assert.equal(defaultTarget("epub"), "epub");
  assert.equal(defaultTarget("html"), "print");
  assert.equal(stepScale(1, 1), 1.2);
  assert.equal(stepScale(1.4, 1), 1.4);
  assert.equal(stepScale(0.85, -1), 0.85);
  assert.deepEqual(issueMessage({ code: "empty_section", where: "" }, "untitled"), { key: "export_issue_empty_section", values: { where: "untitled" } });
});
