import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId } from "../ids";
import { accessibleName, captureDate, drawnSelected, indentPixels, phoneSceneSlots, withChangedRows, type BinderLists, type BinderRow } from "./binder";

const t = (key: string) => `<${key}>`;
const row = (fields: Partial<BinderRow>): BinderRow => ({ id: nodeId("a"), kind: "doc", title: "Rain", level: 1, ...fields });

test("a row's accessible name says what it contains of the open nodes and of the scene with the cursor", () => {
  const cases: Array<[Partial<BinderRow>, string]> = [
    [{}, "Rain"],
    [{ title: "", untitled: true }, "<untitled>"],
    [{ marks: ["contient-ouvert"] }, "Rain, <marque_contient_ouvert>"],
    [{ marks: ["contient-ouvert", "contient-ici"] }, "Rain, <marque_contient_ouvert>, <marque_contient_ici>"],
    [{ marks: ["ouvert", "debut", "fin"] }, "Rain"],
  ];
  for (const [fields, name] of cases) assert.equal(accessibleName(row(fields), t), name);
});

test("rows with markers are selected when open, others when they are the selected node", () => {
  assert.equal(drawnSelected(row({ marks: ["ouvert"] }), null), true);
  assert.equal(drawnSelected(row({ marks: ["affiche"] }), nodeId("a")), false);
  assert.equal(drawnSelected(row({}), nodeId("a")), true);
  assert.equal(drawnSelected(row({}), nodeId("b")), false);
});

test("rows are indented by 8 px per level after the first", () => {
  assert.deepEqual([1, 2, 3].map(indentPixels), [8, 16, 24]);
});

test("a capture date is the day and short month, with the year only when it is not this year's", () => {
  const now = new Date(2026, 11, 21);
  assert.equal(captureDate(new Date(2026, 2, 4).getTime(), "en", now), "Mar 4");
  assert.equal(captureDate(new Date(2025, 2, 4).getTime(), "en", now), "Mar 4, 2025");
  assert.equal(captureDate(new Date(2026, 2, 4).getTime(), "fr", now), "4 mars");
});

test("changed rows replace their namesakes in their section; unknown ones are dropped", () => {
  const lists: BinderLists = { head: { title: "Book" }, manuscript: [row({})], inbox: [row({ id: nodeId("n") })], trash: [] };
  const { lists: next, redrawn } = withChangedRows(lists, [
    row({ words: 3, section: "manuscript" }),
    row({ id: nodeId("n"), title: "Idea", section: "inbox" }),
    row({ id: nodeId("gone"), section: "trash" }),
  ]);
  assert.equal(next.manuscript[0].words, 3);
  assert.equal(next.inbox[0].title, "Idea");
  assert.equal(lists.manuscript[0].words, undefined);
  assert.deepEqual(redrawn.map((r) => r.id), ["a", "n"]);
});

test("the phone's new-scene rows follow each expanded folder without sub-folders, and top-level scenes", () => {
  const r = (id: string, kind: "folder" | "doc", level: number) => row({ id: nodeId(id), kind, level });
  const rows = [
    r("part", "folder", 1),
    r("c1", "folder", 2),
    r("s1", "doc", 3),
    r("c2", "folder", 2), // collapsed
    r("c3", "folder", 1),
    r("s3", "doc", 2),
    r("loose", "doc", 1),
  ];
  assert.deepEqual(phoneSceneSlots(rows, new Set([nodeId("c2")])), [
    { after: 2, folder: "c1", level: 3 },
    { after: 5, folder: "c3", level: 2 },
    { after: 6, folder: null, level: 1 },
  ]);
  assert.deepEqual(phoneSceneSlots([r("empty", "folder", 1)], new Set()), [{ after: 0, folder: "empty", level: 2 }]);
});
