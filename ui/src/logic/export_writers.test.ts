import { test } from "node:test";
import assert from "node:assert/strict";
import { deliveredMessage, failureMessage, isExportKind, weaknessKey, writerLabelKey, writerScope } from "./export_writers";

const delivered = { name: "my-novel (1).md", folder: "/home/a/Downloads", path: "/home/a/Downloads/my-novel (1).md", type: "text/markdown;charset=utf-8", bytes: 12 };

test("a delivered file says where it went; the archive has its own words", () => {
  assert.deepEqual(deliveredMessage("manuscript-md", delivered), { key: "st_exported_to", detail: delivered.path });
  assert.deepEqual(deliveredMessage("archive", delivered), { key: "st_archive_to", detail: delivered.path });
});

test("failures fall into the empty, quota, permission and plain messages", () => {
  const cases: Array<[unknown, string]> = [
    [{ code: "InvalidArgument", text: "empty_export" }, "export_issue_empty_export"],
    [{ code: "IOError", text: "QuotaExceededError: my-novel.md: No space left on device" }, "st_export_failed_quota"],
    [{ name: "NS_ERROR_DOM_QUOTA_REACHED" }, "st_export_failed_quota"],
    [{ code: "IOError", text: "NotAllowedError: write: Permission denied" }, "st_export_failed_permission"],
    [new DOMException("no", "SecurityError"), "st_export_failed_permission"],
    [{ code: "NotFound", text: "unknown checkpoint: cp-1" }, "st_version_gone"],
    ["connection closed", "st_export_failed"],
    [null, "st_export_failed"],
  ];
  for (const [error, key] of cases) assert.equal(failureMessage(error).key, key, JSON.stringify(error));
});

test("the password warning: nothing while empty or strong", () => {
  assert.equal(weaknessKey("", "short"), null);
  assert.equal(weaknessKey("hunter2", "short"), "warn_export_password_short");
  assert.equal(weaknessKey("password1234", "common"), "warn_export_password_common");
  assert.equal(weaknessKey("ink and winter light", "strong"), null);
  assert.equal(weaknessKey("typed", null), null);
});

test("each writer has a button label; unknown kinds are not writers", () => {
  assert.equal(writerLabelKey("archive"), "btn_archive_zip");
  assert.equal(writerLabelKey("protected"), "btn_export_protected");
  assert.equal(isExportKind("web-html"), true);
  assert.equal(isExportKind("printer"), false);
});

test("the writers take the panel's scope and content, or its selection", () => {
  assert.deepEqual(writerScope({ preset: "manuscript-md", content: "synopsis", from: "f1" }), { from: "f1", content: "synopsis" });
  assert.deepEqual(writerScope({ preset: "manuscript-md", content: "livre" }), { content: "livre" });
  assert.deepEqual(writerScope({ preset: "x", selection: ["a", 3, "b"] }), { selection: ["a", "b"] });
});
