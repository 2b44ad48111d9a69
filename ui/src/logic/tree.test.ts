import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import {
  bookTitle,
  displayTitle,
  docCount,
  docsInOrder,
  firstDoc,
  firstTexts,
  folderPath,
  languageTexts,
  rowsOfKind,
  startupSelection,
  treeUnder,
  type Project,
  type ProjectNode,
} from "./tree";

function node(id: string, kind: "folder" | "doc", title: string, children?: string[]): ProjectNode {
  return { id: nodeId(id), kind, title, parent: null, children: children?.map(nodeId) };
}
const project: Project = {
  rootId: nodeId("root"),
  inboxId: nodeId("inbox"),
  trashId: nodeId("trash"),
  nodes: {
    root: node("root", "folder", "Book", ["c1", "gone", "c2"]),
    c1: node("c1", "folder", " Chapter 1 ", ["c1e"]),
    c1e: node("c1e", "folder", "", ["c1"]),
    c2: node("c2", "folder", "Chapter 2", ["s1", "s2"]),
    s1: node("s1", "doc", "Scene 1"),
    s2: { ...node("s2", "doc", ""), content: "\n  \n  It began. \nThen" },
    inbox: node("inbox", "folder", "", []),
  },
};

test("the tree lists folders and docs in order, without missing ids or loops", () => {
  const rows = treeUnder(project, project.rootId);
  assert.deepEqual(rows.map((r) => r.title), ["Chapter 1", "Chapter 2"]);
  assert.deepEqual(rows[0].children.map((r) => r.id), ["c1e"]);
  assert.deepEqual(rows[0].children[0].children, []);
  assert.deepEqual(rows[1].children.map((r) => [r.kind, r.title]), [["doc", "Scene 1"], ["doc", "It began."]]);
});

test("the first scene is found depth first past empty folders", () => {
  assert.equal(firstDoc(project, project.rootId), "s1");
  assert.equal(firstDoc(project, project.inboxId), null);
});

test("a remembered selection the project no longer holds falls back to the first scene", () => {
  assert.equal(startupSelection(project, "s2"), "s2");
  assert.equal(startupSelection(project, "deleted"), "s1");
  assert.equal(startupSelection(project, null), "s1");
});

test("untitled nodes, the book title and the count of docs", () => {
  const untitled = { ...project, nodes: { ...project.nodes, s1: node("s1", "doc", "  ") } };
  assert.equal(treeUnder(untitled, nodeId("c2"))[0].title, "");
  assert.equal(bookTitle(project), "Book");
  const manuscript = { ...project, nodes: { ...project.nodes, root: node("root", "folder", "Manuscript") } };
  assert.equal(bookTitle(manuscript), "");
  assert.equal(docCount(project, project.rootId), 2);
  assert.equal(docCount(project, project.inboxId), 0);
});

test("the rows of one kind come depth first with their depth", () => {
  const docs = rowsOfKind(project, project.rootId, "doc").map(({ row, depth }) => [row.id, depth]);
  assert.deepEqual(docs, [["s1", 2], ["s2", 2]]);
  const folders = rowsOfKind(project, project.rootId, "folder").map(({ row, depth }) => [row.id, depth]);
  assert.deepEqual(folders, [["c1", 1], ["c1e", 2], ["c2", 1]]);
});

test("the folder path runs from the book down to a node, inside the Manuscript only", () => {
  const linked = (id: string, kind: "folder" | "doc", parent: string | null): ProjectNode =>
    ({ id: nodeId(id), kind, title: id, parent: parent === null ? null : nodeId(parent) });
  const book: Project = {
    rootId: nodeId("root"),
    inboxId: nodeId("inbox"),
    trashId: nodeId("trash"),
    nodes: {
      root: linked("root", "folder", null),
      part: linked("part", "folder", "root"),
      ch: linked("ch", "folder", "part"),
      s: linked("s", "doc", "ch"),
      inbox: linked("inbox", "folder", null),
      note: linked("note", "doc", "inbox"),
      loop: linked("loop", "folder", "loop"),
    },
  };
  assert.deepEqual(folderPath(book, nodeId("s")), ["part", "ch"]);
  assert.deepEqual(folderPath(book, nodeId("ch")), ["part", "ch"]);
  assert.deepEqual(folderPath(book, book.rootId), []);
  assert.equal(folderPath(book, nodeId("note")), null);
  assert.equal(folderPath(book, nodeId("loop")), null);
  assert.equal(folderPath(book, nodeId("gone")), null);
});

test("a launch asks the selection's first texts and the Manuscript's, as far as their lengths reach", () => {
  const sized = (id: string, length: number): ProjectNode => ({ ...node(id, "doc", id), length });
  const book: Project = {
    ...project,
    nodes: {
      root: node("root", "folder", "", ["c1", "c2"]),
      c1: node("c1", "folder", "", ["a", "b", "c"]),
      c2: node("c2", "folder", "", ["d", "e"]),
      a: sized("a", 20), b: sized("b", 20), c: sized("c", 20), d: sized("d", 50), e: sized("e", 5),
      inbox: node("inbox", "folder", "", ["n"]),
      n: sized("n", 1),
    },
  };
  const cases: Array<[string[], string[]]> = [
    [["c2"], ["d", "a", "b"]],
    [["e", "c1"], ["e", "a", "b"]],
    [["root"], ["a", "b"]],
    [[], ["a", "b"]],
  ];
  for (const [selected, wanted] of cases) assert.deepEqual(firstTexts(book, selected.map(nodeId), 40), wanted, selected.join());
  assert.deepEqual(docsInOrder(book), ["a", "b", "c", "d", "e", "n"]);
  const untitled = node("u", "doc", " ");
  assert.equal(displayTitle({ ...untitled, lead: "First line" }), "First line", "a text not here yet: its first line");
  assert.equal(displayTitle({ ...untitled, lead: "old", content: "New" }), "New");
  const held = (id: string) => id !== "c";
  const a = { ...book, nodes: { ...book.nodes, a: { ...book.nodes.a, content: "x" } } };
  assert.deepEqual(languageTexts(a, ["a", "b", "c", "d"], held), { texts: ["x", ""], settled: false });
  assert.deepEqual(languageTexts(book, ["a", "b"], held), { texts: ["", ""], settled: true });
  const long = { ...book, nodes: { ...book.nodes, a: { ...book.nodes.a, content: "word ".repeat(8000) } } };
  assert.deepEqual(languageTexts(long, ["a", "b", "c"], held).settled, true, "enough words before the one missing");
});
