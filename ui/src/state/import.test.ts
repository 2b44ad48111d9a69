import { test } from "node:test";
import assert from "node:assert/strict";
import { nodeId, type NodeId } from "../ids";
import type { Verb } from "../logic/views";
import { ImportState, type ImportCalls } from "./import";
import { signal } from "./signal";
import type { StatusMessage } from "./shell";

const preview = {
  titles: ["Chapter 1"], wordCount: 3, sourceWordCount: 3, docCount: 1, knownLosses: [], fileLosses: [],
  plainHeadings: 1, plainHeadingsUsed: 1, gutenberg: false, boldHeadings: 0, boldHeadingsUsed: 0,
  pageBreakPieces: 0, recovered: 0,
};

// A fake core answering import.read with `read` and import.place with a
// folder, and a host that records what it is asked.
function setUp(read: Record<string, unknown>) {
  const log: string[] = [];
  let progress: ((p: { done: number; total: number }) => void) | null = null;
  const core: ImportCalls = {
    importRead: async (params) => {
      log.push(`read ${JSON.stringify(params)}`);
      return read;
    },
    importPlace: async (token, onePiece, fromWelcome) => {
      log.push(`place ${token} ${onePiece} ${fromWelcome}`);
      progress?.({ done: 1, total: 1 });
      return { folder: "f1", docs: 1, words: 3, modeSet: "", screenplay: false, select: "d1", view: "read",
        report: [{ titleKey: "import_report_headings", items: [{ key: "import_report_plain_used", count: 1 }] }] };
    },
    importPreview: async (token, onePiece) => {
      log.push(`preview ${token} ${onePiece}`);
      return { preview: (read as { preview?: unknown }).preview };
    },
    importForget: async () => void log.push("forget"),
    importNotScreenplay: async () => ({}),
    onImportProgress: (listener) => (progress = listener),
    dialogOpen: async () => null,
    desktop: false,
  };
  const host = {
    readOnly: signal(false),
    welcomed: signal(true),
    message: signal<StatusMessage | null>(null),
    markWelcomed: () => log.push("welcomed"),
    chooseVerb: (v: Verb) => log.push(`verb ${v}`),
    select: (n: NodeId) => log.push(`select ${n}`),
  };
  return { importer: new ImportState(core, host), host, log };
}

const readable = { token: 7, kind: "markdown", name: "Book", source: "markdown", duplicate: false, bookTitle: "", preview };

test("a readable source is previewed, placed, selected and reported", async () => {
  const { importer, host, log } = setUp(readable);
  await importer.read({ text: "x" });
  assert.equal(importer.preview.peek()?.token, 7);
  await importer.confirm();
  assert.equal(importer.preview.peek(), null);
  assert.equal(importer.progress.peek(), null);
  assert.deepEqual(log.slice(1), ["place 7 false false", "verb read", `select ${nodeId("d1")}`]);
  assert.deepEqual(host.message.peek(), { key: "st_imported", detail: "Book" });
  assert.equal(importer.report.peek()?.sections.length, 1);
});

test("a duplicate asks first; skipping says so and forgets the source", async () => {
  const { importer, host, log } = setUp({ ...readable, duplicate: true });
  await importer.read({ text: "x" });
  assert.equal(importer.preview.peek(), null);
  importer.skip();
  assert.deepEqual(host.message.peek(), { key: "st_import_skipped", detail: "Book" });
  assert.ok(log.includes("forget"));
});

test("nothing readable, a failure and a kind to export first are said, nothing placed", async () => {
  for (const [answer, expected] of [
    [{ nothing: true, key: "st_import_unreadable" }, { key: "st_import_unreadable" }],
    [{ failure: { key: "import_failed_too_large", file: "big.zip" } }, { key: "st_import_failed_too_large", detail: "big.zip" }],
    [{ kind: "unsupported", name: "Notes", format: "rtf" }, { key: "st_import_unsupported_kind", detail: "Notes" }],
  ] as const) {
    const { importer, host } = setUp(answer as Record<string, unknown>);
    await importer.read({ text: "x" });
    assert.deepEqual(host.message.peek(), expected);
    assert.equal(importer.preview.peek(), null);
  }
  const { importer } = setUp({ kind: "unsupported", name: "Book", format: "pages" });
  await importer.read({ text: "x" });
  assert.equal(importer.exportHelp.peek(), "pages");
});

test("files larger than one message carries are refused with a message, nothing sent", async () => {
  const { importer, host, log } = setUp(readable);
  const big = { name: "big.txt", size: 12 * 1024 * 1024, webkitRelativePath: "" } as unknown as File;
  await importer.files([big] as unknown as FileList, false);
  assert.deepEqual(host.message.peek(), { key: "st_import_failed_too_large", detail: "big.txt" });
  assert.deepEqual(log, []);
});

test("everything is inert while the box is read-only", async () => {
  const { importer, host, log } = setUp(readable);
  host.readOnly.value = true;
  await importer.read({ text: "x" });
  await importer.pickNative(false);
  assert.deepEqual(log, []);
  assert.equal(importer.preview.peek(), null);
});

test("a DOCX preview read again in one piece keeps its token and replaces the preview", async () => {
  const { importer, log } = setUp({ ...readable, kind: "docx", preview: { ...preview, pageBreakPieces: 3 } });
  await importer.read({ text: "x" });
  const first = importer.preview.peek();
  await importer.repreview(true);
  assert.ok(log.includes("preview 7 true"));
  assert.equal(importer.preview.peek()?.token, 7);
  assert.notEqual(importer.preview.peek(), first);
});

test("a Scrivener folder sends only the files its reading uses, and needs its project file", async () => {
  const file = (path: string) =>
    ({ name: path.split("/").pop(), size: 4, webkitRelativePath: path, arrayBuffer: async () => new ArrayBuffer(4) }) as unknown as File;
  const noProject = setUp(readable);
  await noProject.importer.scrivFolder([file("Old.scriv/Files/Data/A/content.rtf")] as unknown as FileList);
  assert.deepEqual(noProject.host.message.peek(), { key: "st_not_a_scriv" });
  assert.deepEqual(noProject.log, []);

  const { importer, log } = setUp(readable);
  await importer.scrivFolder([
    file("Novel.scriv/Novel.scrivx"), file("Novel.scriv/Files/Data/A/content.rtf"),
    file("Novel.scriv/QuickLook/Thumbnail.jpg"), file("Novel.scriv/Snapshots/A.snapshots/index.xml"),
  ] as unknown as FileList);
  const sent = JSON.parse(log[0].slice("read ".length)) as { files: { path: string }[] };
  assert.deepEqual(sent.files.map((f) => f.path), [
    "Novel.scriv/Novel.scrivx", "Novel.scriv/Files/Data/A/content.rtf", "Novel.scriv/Snapshots/A.snapshots/index.xml",
  ]);
  assert.equal(importer.preview.peek()?.token, 7);
});
