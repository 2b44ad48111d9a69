import { test } from "node:test";
import assert from "node:assert/strict";
import { hiddenCount, historyBadge, readVersionsTopic, versionLabel } from "./versions";

test("the history badge counts the versions", () => {
  assert.deepEqual(historyBadge(0), { key: "btn_versions" });
  assert.deepEqual(historyBadge(1), { key: "history_badge_one", values: { n: 1 } });
  assert.deepEqual(historyBadge(12), { key: "history_badge_many", values: { n: 12 } });
});

test("older versions still hidden", () => {
  assert.equal(hiddenCount(120, 50), 70);
  assert.equal(hiddenCount(30, 50), 0);
});

test("the system's timed labels read as words; the writer's stay as typed", () => {
  const cases: Array<[string, ReturnType<typeof versionLabel>]> = [
    ["before-restore:1734567890123", { key: "lbl_before_restore" }],
    ["before-polish:1734567890123", { key: "lbl_before_polish" }],
    ["before-restore: my notes", { text: "before-restore: my notes" }],
    ["auto — 14:32", { text: "auto — 14:32" }],
    ["Draft for Anna", { text: "Draft for Anna" }],
  ];
  for (const [label, wording] of cases) assert.deepEqual(versionLabel(label), wording, label);
  // An automatic checkpoint's label, which names its time, reads as "automatic".
  assert.deepEqual(versionLabel("auto — 14:32", true), { key: "lbl_auto_version" });
  assert.deepEqual(versionLabel("Draft for Anna", true), { text: "Draft for Anna" });
});

test("the versions topic reads what it can", () => {
  assert.deepEqual(readVersionsTopic({ count: 3, viewing: "cp-1" }), { count: 3, viewing: "cp-1" });
  assert.deepEqual(readVersionsTopic({}), { count: 0, viewing: null });
});
