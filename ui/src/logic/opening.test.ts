import { test } from "node:test";
import assert from "node:assert/strict";
import { baseName, failureKey, openingNotice } from "./opening";

const kept = "/home/w/.local/share/velisk/tavlo/project.unreadable-2026-12-20.tavlo";

test("a box that opened as it should has no notice", () => {
  assert.equal(openingNotice(null, true), null);
  assert.equal(openingNotice({ outcome: "opened", keptAs: [], hold: null }, true), null);
  assert.equal(openingNotice({ outcome: "new", keptAs: [], hold: null }, true), null);
});

test("a kept file is named, with the open door where the window has dialogs", () => {
  const opening = { outcome: "movedAside" as const, keptAs: [kept, `${kept}.journal`], hold: null };
  const notice = openingNotice(opening, true);
  assert.deepEqual(notice, {
    key: "opening_kept",
    name: "project.unreadable-2026-12-20.tavlo",
    path: kept,
    action: { key: "opening_open_file", kind: "open" },
  });
  assert.equal(openingNotice(opening, false)?.action, null);
  assert.equal(baseName("plain"), "plain");
});

test("a held box says why and offers to edit anyway", () => {
  const record = openingNotice({ outcome: "opened", keptAs: [], hold: { reason: "record", detail: "" } }, false);
  assert.equal(record?.key, "opening_held_record");
  assert.equal(record?.action?.kind, "edit");
  const newer = openingNotice({ outcome: "opened", keptAs: [], hold: { reason: "newerJournal", detail: "" } }, false);
  assert.equal(newer?.key, "opening_held_newer");
});

test("each failure kind has its text", () => {
  assert.equal(failureKey({ kind: "newer", message: "" }), "opening_failed_newer");
  assert.equal(failureKey({ kind: "permission", message: "" }), "opening_failed_permission");
  assert.equal(failureKey({ kind: "io", message: "" }), "opening_failed_io");
  assert.equal(failureKey({ kind: "other", message: "" }), "opening_failed_io");
});
