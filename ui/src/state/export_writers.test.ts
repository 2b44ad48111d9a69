import { test } from "node:test";
import assert from "node:assert/strict";
import {
  ExportWriters,
  kPasswordCheckDelayMs,
  type ExportCalls,
  type ExportRequest,
  type PrintOutcome,
} from "./export_writers";
import type { WriterMessage } from "../logic/export_writers";

function fakeCore(fail?: unknown) {
  const asked: ExportRequest[] = [];
  const checked: string[] = [];
  const calls: ExportCalls = {
    exportWriters: async () => ["manuscript-md", "archive", "protected", "printer"],
    exportDeliver: async (request) => {
      asked.push(request);
      if (fail) throw fail;
      return { name: "b.md", folder: "/dl", path: "/dl/b.md", type: "text/markdown", bytes: 3 };
    },
    exportPasswordCheck: async (password) => {
      checked.push(password);
      return password.length < 12 ? "short" : "strong";
    },
    exportOpenFolder: async () => undefined,
  };
  return { calls, asked, checked };
}

test("only the writers the page knows get a button", async () => {
  const { calls } = fakeCore();
  const writers = new ExportWriters(calls, () => undefined);
  await writers.load();
  assert.deepEqual(writers.kinds.value, ["manuscript-md", "archive", "protected"]);
});

test("a protected file without a password asks for one and sends nothing", async () => {
  const { calls, asked } = fakeCore();
  const said: WriterMessage[] = [];
  const writers = new ExportWriters(calls, (m) => said.push(m));
  await writers.deliver("protected", { from: "f1" });
  assert.equal(writers.alert.value, "missing_export_password");
  assert.equal(asked.length, 0);
  writers.setPassword("a long enough password");
  assert.equal(writers.alert.value, null);
  await writers.deliver("protected", { from: "f1" });
  assert.deepEqual(asked, [{ kind: "protected", from: "f1", password: "a long enough password" }]);
  assert.deepEqual(said, [{ key: "st_exported_to", detail: "/dl/b.md" }]);
  assert.equal(writers.lastFolder.value, "/dl");
  writers.dispose();
  assert.equal(writers.password.value, "");
});

test("the password is checked once the writer pauses, the last answer winning", async () => {
  const { calls, checked } = fakeCore();
  const writers = new ExportWriters(calls, () => undefined);
  writers.setPassword("a");
  writers.setPassword("ab");
  await new Promise((resolve) => setTimeout(resolve, kPasswordCheckDelayMs + 30));
  assert.deepEqual(checked, ["ab"]);
  assert.equal(writers.weakness.value, "short");
  writers.setPassword("");
  assert.equal(writers.weakness.value, null);
  writers.dispose();
});

test("a failed delivery shows its class's message", async () => {
  const { calls } = fakeCore({ code: "IOError", text: "NotAllowedError: write: Permission denied" });
  const said: WriterMessage[] = [];
  const writers = new ExportWriters(calls, (m) => said.push(m));
  await writers.deliver("archive");
  assert.deepEqual(said, [{ key: "st_export_failed_permission" }]);
  assert.equal(writers.busy.value, null);
});

test("a version goes out with the panel's preset when it is a text one, else as Markdown", async () => {
  const { calls, asked } = fakeCore();
  const writers = new ExportWriters(calls, () => undefined, "fr");
  await writers.deliverVersion("cp-1", "manuscript-docx");
  await writers.deliverVersion("cp-2", "manuscript-md", "f1");
  assert.deepEqual(asked, [
    { kind: "manuscript-md", checkpoint: "cp-1", language: "fr" },
    { kind: "manuscript-md", from: "f1", checkpoint: "cp-2", language: "fr" },
  ]);
});

test("on the desktop the print opens the print dialog and says what came of it; in the browser it is a file", async () => {
  const cases: { outcome: PrintOutcome | { code: string; text: string }; said: WriterMessage[] }[] = [
    { outcome: { outcome: "printed" }, said: [{ key: "st_print_pdf" }, { key: "st_printed" }] },
    {
      outcome: { outcome: "printed", file: "/dl/my-book.pdf" },
      said: [{ key: "st_print_pdf" }, { key: "st_exported_to", detail: "/dl/my-book.pdf" }],
    },
    { outcome: { outcome: "cancelled" }, said: [{ key: "st_print_pdf" }, { key: "st_cancelled" }] },
    { outcome: { outcome: "previewed" }, said: [{ key: "st_print_pdf" }, { key: "st_print_previewed" }] },
    {
      outcome: { code: "IOError", text: "no printer" },
      said: [{ key: "st_print_pdf" }, { key: "st_print_failed", detail: "no printer" }],
    },
    {
      outcome: { code: "InvalidArgument", text: "empty_export" },
      said: [{ key: "st_print_pdf" }, { key: "export_issue_empty_export" }],
    },
  ];
  for (const c of cases) {
    const { calls, asked } = fakeCore();
    const printed: (string | undefined)[] = [];
    calls.exportPrint = async (content) => {
      printed.push(content);
      if ("code" in c.outcome) throw c.outcome;
      return c.outcome;
    };
    const said: WriterMessage[] = [];
    const writers = new ExportWriters(calls, (m) => said.push(m), "en", true);
    await writers.deliver("print", { content: "synopsis" });
    assert.deepEqual(said, c.said);
    assert.deepEqual(printed, ["synopsis"]);
    assert.equal(asked.length, 0, "no file is made");
    assert.equal(writers.busy.value, null);
  }
  const { calls, asked } = fakeCore();
  calls.exportPrint = async () => assert.fail("no dialog in the browser");
  await new ExportWriters(calls, () => undefined).deliver("print");
  assert.deepEqual(asked, [{ kind: "print" }]);
});
