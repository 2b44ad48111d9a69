import { test } from "node:test";
import assert from "node:assert/strict";
import { nextOutcome, saveBadge, type SaveOutcome, type SaveState } from "./save_badge";

const run = (states: SaveState[]): SaveOutcome => states.reduce(nextOutcome, "none" as SaveOutcome);

test("no badge before any save has ended", () => {
  assert.equal(saveBadge(run(["idle", "saving"]), false), null);
});

test("saved once a save succeeded, also while the next one runs", () => {
  assert.equal(saveBadge(run(["saving", "saved"]), false), "lbl_saved_badge");
  assert.equal(saveBadge(run(["saved", "saving"]), false), "lbl_saved_badge");
});

test("not saved after a failure, until a save succeeds again", () => {
  assert.equal(saveBadge(run(["saved", "error", "saving"]), false), "lbl_save_failed_badge");
  assert.equal(saveBadge(run(["error", "saving", "saved"]), false), "lbl_saved_badge");
});

test("no badge while read-only", () => {
  assert.equal(saveBadge("ok", true), null);
  assert.equal(saveBadge("error", true), null);
});
