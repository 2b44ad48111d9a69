// End-to-end tests of the import on `velisk serve` with a fresh data folder,
// in Debian's chromium: the browser's file picker, a drop on the window, a
// paste on the arrival card, the preview, the duplicate question, the report
// and one undo taking the whole import away. With VELISK_ARTIFACTS set, the
// dialogs are saved as screenshots.
// usage: node import.mjs VELISK_EXECUTABLE CASE
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const artifacts = process.env.VELISK_ARTIFACTS;
async function shot(page, name) {
  if (artifacts) await page.screenshot({ path: join(artifacts, `import-${name}.png`) });
}

const kNovel = [
  "The Long Rain",
  "",
  "Chapter 1",
  "",
  "It rained on the valley for three days.",
  "",
  "Chapter 2",
  "",
  "Anna came down to the river at last.",
  "",
].join("\n");

const rootChildren = async (page) => {
  const { project } = await call(page, "project.full");
  return project.nodes[project.rootId].children.map((id) => project.nodes[id].title);
};

async function waitFor(page, check, what) {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await page.waitForTimeout(50);
  }
  expect(false, what);
}

// Drops `files` ({name, text, path?}) on the window as a writer's drag does.
async function dropFiles(page, files) {
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const f of files) transfer.items.add(new File([f.text], f.name, { type: "text/plain" }));
    for (const type of ["dragover", "drop"]) {
      document.body.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }
  }, files);
}

const cases = {
  // More… > Import, the browser's picker, the preview, Import, the report;
  // then one undo takes the whole folder away.
  async PickerPreviewReportUndo(page, address) {
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.goto(address);
    await ready(page);
    await page.click('.binder-head [aria-haspopup="menu"]');
    await page.click('[data-command="import"]');
    await page.waitForSelector("#import-dialog:not([hidden])");
    await shot(page, "dialog");
    await page.setInputFiles('#import-dialog input[data-picker="file"]',
      { name: "the-long_rain.txt", mimeType: "text/plain", buffer: Buffer.from(kNovel) });
    await page.waitForSelector("#import-preview:not([hidden])");
    const summary = await page.textContent("#import-preview .summary");
    expect(summary === fill(en.import_preview_summary, { docs: 3, words: 19 }), `summary: ${summary}`);
    const preview = await page.textContent("#import-preview");
    expect(preview.includes(fill(en.import_preview_plain_headings, { n: 2 })), "the chapter lines found");
    expect(preview.includes(en.import_preview_no_losses), "nothing lost");
    await shot(page, "preview");
    await page.click('#import-preview [data-action="confirm"]');
    await page.waitForSelector("#import-report:not([hidden])");
    const report = await page.textContent("#import-report");
    expect(report.includes(`${en.import_report_plain_used}: 2`), `report: ${report}`);
    expect(report.includes(fill(en.import_read_as, { kind: en.q_what_writing_a })), "the mode line");
    await shot(page, "report");
    await page.click('#import-report [data-action="close"]');
    const titles = await rootChildren(page);
    expect(JSON.stringify(titles) === JSON.stringify(["The long rain"]), `the Manuscript: ${titles}`);
    const status = await page.textContent("#status-line, .status-line");
    expect(status.includes(en.st_imported), `status: ${status}`);
    await page.keyboard.press("Control+z");
    await waitFor(page, async () => (await rootChildren(page)).length === 0, "one undo removes the import");
  },

  // Files dropped on the window; the same name again asks first; "Keep both"
  // adds a second folder, "Skip" none.
  async DropAndDuplicate(page, address) {
    await page.goto(address);
    await ready(page);
    const file = { name: "Notes.md", text: "# Monday\n\nA few words.\n" };
    await dropFiles(page, [file]);
    await page.waitForSelector("#import-preview:not([hidden])");
    await page.click('#import-preview [data-action="confirm"]');
    await page.waitForSelector("#import-report:not([hidden])");
    await page.keyboard.press("Escape");
    await page.waitForSelector("#import-report", { state: "hidden" });
    await waitFor(page, async () => (await rootChildren(page)).includes("Notes"), "the first import");
    await dropFiles(page, [file]);
    await page.waitForSelector("#import-duplicate:not([hidden])");
    const question = await page.textContent("#import-duplicate .lead");
    expect(question === fill(en.import_duplicate_message, { name: "Notes" }), `question: ${question}`);
    await shot(page, "duplicate");
    await page.click('#import-duplicate [data-action="skip"]');
    await page.waitForSelector("#import-duplicate", { state: "hidden" });
    expect((await rootChildren(page)).length === 1, "skipped");
    await dropFiles(page, [file]);
    await page.click('#import-duplicate [data-action="keep-both"]');
    await page.click('#import-preview [data-action="confirm"]');
    await waitFor(page, async () => (await rootChildren(page)).filter((t) => t === "Notes").length === 2, "kept both");
    await dropFiles(page, [{ name: "book.pages", text: "x" }]);
    await page.waitForSelector("#import-export-help:not([hidden])");
    expect((await page.textContent("#import-export-help")).includes(en.import_export_pages_2), "the export help");
  },

  // The browser's folder picker (serve mode): the folder's Markdown and text
  // files, one scene each, in folders as they were.
  async FolderPicker(page, address) {
    const root = mkdtempSync(join(tmpdir(), "velisk-import-e2e-"));
    try {
      mkdirSync(join(root, "Drafts", "later"), { recursive: true });
      writeFileSync(join(root, "Drafts", "one.md"), "# Opening\n\nFirst words.\n");
      writeFileSync(join(root, "Drafts", "later", "two.txt"), "Second words.\n");
      writeFileSync(join(root, "Drafts", "cover.png"), "not text");
      await page.goto(address);
      await ready(page);
      await page.click('.binder-head [aria-haspopup="menu"]');
      await page.click('[data-command="import"]');
      await page.setInputFiles('#import-dialog input[data-picker="folder"]', join(root, "Drafts"));
      await page.waitForSelector("#import-preview:not([hidden])");
      const summary = await page.textContent("#import-preview .summary");
      expect(summary === fill(en.import_preview_summary, { docs: 2, words: 4 }), `summary: ${summary}`);
      await page.click('#import-preview [data-action="confirm"]');
      await waitFor(page, async () => (await rootChildren(page)).join() === "Drafts", "the batch's folder");
      const { project } = await call(page, "project.full");
      const drafts = project.nodes[project.nodes[project.rootId].children[0]];
      const names = drafts.children.map((id) => project.nodes[id].title);
      expect(JSON.stringify(names) === JSON.stringify(["Opening", "later"]), `one scene per file, folders as folders: ${names}`);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  },

  // "…or a Scrivener folder": a project whose scene has a snapshot and whose
  // files hold a scene the binder lost; the preview says both, and the
  // scene comes in frozen in its earlier state.
  async ScrivFolderWithSnapshots(page, address) {
    const root = mkdtempSync(join(tmpdir(), "velisk-import-e2e-"));
    try {
      const project = join(root, "Harbour.scriv");
      const write = (path, text) => {
        mkdirSync(join(project, path, ".."), { recursive: true });
        writeFileSync(join(project, path), text);
      };
      write("Harbour.scrivx", `<ScrivenerProject><Binder>
        <BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>
          <BinderItem UUID="A" Type="Text"><Title>The quay</Title></BinderItem>
        </Children></BinderItem></Binder></ScrivenerProject>`);
      write("Files/Data/A/content.rtf", "{\\rtf1 The boats came in at dusk.}");
      write("Snapshots/A.snapshots/index.xml",
        '<SnapshotIndexes><Snapshot Date="2019-05-06 15:16:17 +0200"><Title>First go</Title></Snapshot></SnapshotIndexes>');
      write("Snapshots/A.snapshots/2019-05-06-15-16-17-0200.rtf", "{\\rtf1 Boats at dusk.}");
      write("Files/Data/B/content.rtf", "{\\rtf1 A scene the binder lost.}");
      write("QuickLook/Thumbnail.jpg", "not sent");
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.goto(address);
      await ready(page);
      await page.click('.binder-head [aria-haspopup="menu"]');
      await page.click('[data-command="import"]');
      await page.waitForSelector("#import-dialog:not([hidden])");
      await shot(page, "scriv-dialog");
      await page.setInputFiles('#import-dialog input[data-picker="scriv"]', project);
      await page.waitForSelector("#import-preview:not([hidden])");
      const preview = await page.textContent("#import-preview");
      expect(preview.includes(fill(en.import_preview_snapshots, { n: 1 })), `the snapshots: ${preview}`);
      expect(preview.includes(fill(en.import_preview_recovered, { n: 1 })), "the recovered scene");
      await shot(page, "scriv-preview");
      await page.click('#import-preview [data-action="confirm"]');
      await waitFor(page, async () => (await rootChildren(page)).join() === "Harbour", "the project's folder");
      const { project: box } = await call(page, "project.full");
      const folder = box.nodes[box.nodes[box.rootId].children[0]];
      const titles = folder.children.map((id) => box.nodes[id].title);
      expect(JSON.stringify(titles) === JSON.stringify(["The quay", en.import_recovered_files]), `titles: ${titles}`);
      const { snapshots } = await call(page, "snapshots.list", { doc: folder.children[0] });
      expect(snapshots.length === 1 && snapshots[0].label === "First go" && snapshots[0].imported,
        `the scene's snapshot: ${JSON.stringify(snapshots)}`);
      expect(snapshots[0].at === Date.UTC(2019, 4, 6, 13, 16, 17), `its date: ${snapshots[0].at}`);
      await shot(page, "scriv-placed");
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  },

  // A screenplay is split at its scene headings; "Not a screenplay" in the
  // report brings it back as one document.
  async NotAScreenplay(page, address) {
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.goto(address);
    await ready(page);
    const play = "INT. KITCHEN - DAY\n\nHello.\n\nEXT. YARD - NIGHT\n\nBye.\n";
    await dropFiles(page, [{ name: "play.fountain", text: play }]);
    await page.waitForSelector("#import-preview:not([hidden])");
    await page.click('#import-preview [data-action="confirm"]');
    await page.waitForSelector('#import-report [data-action="not-screenplay"]');
    const report = await page.textContent("#import-report");
    expect(report.includes(fill(en.import_read_as, { kind: en.q_what_writing_d })), "read as a screenplay");
    await shot(page, "screenplay");
    await page.click('#import-report [data-action="not-screenplay"]');
    await page.waitForSelector("#import-report", { state: "hidden" });
    const { project } = await call(page, "project.full");
    const folder = project.nodes[project.nodes[project.rootId].children[0]];
    expect(folder.children.length === 1 && project.nodes[folder.children[0]].content === play, "one document again");
    const status = await page.textContent(".status-line");
    expect(status.includes(en.st_import_not_screenplay), `status: ${status}`);
  },

  // The arrival card: a paste outside any field becomes the book.
  async PasteOnArrival(page, address) {
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.goto(address);
    await ready(page);
    await page.waitForSelector("#arrival:not([hidden])");
    const card = await page.textContent("#arrival");
    expect(!card.includes(en.arrival_import_later), "no word of an import not available");
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData("text/plain", text);
      document.body.dispatchEvent(new ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: data }));
    }, kNovel);
    await page.waitForSelector("#import-preview:not([hidden])");
    await page.click('#import-preview [data-action="confirm"]');
    await page.waitForSelector("#arrival", { state: "hidden" });
    await waitFor(page, async () => {
      const { project } = await call(page, "project.full");
      const trash = project.nodes[project.trashId].children.map((id) => project.nodes[id].title);
      return (await rootChildren(page)).join() === "Pasted" && trash.includes("Chapter 1");
    }, "the paste replaced the seed chapter");
    const { project } = await call(page, "project.full");
    expect(project.nodes[project.rootId].title === "Pasted", "the untitled book takes the import's name");
  },
};

runCase("ui import", cases, { firstLaunch: ["PasteOnArrival"] });
