// End-to-end tests of the outline ("read", lens "outline") on `velisk serve`
// with a fresh data folder, in Debian's chromium, each checked again after a
// reload. One case per run, named on the command line. Exits 77 (skipped)
// when chromium is not installed. With VELISK_ARTIFACTS set, the cases save
// the outline in both modes, light and dark, and at a narrow width.
// usage: node outline.mjs VELISK_EXECUTABLE CASE
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

// The exports go into a download folder of the test's own.
const downloads = mkdtempSync(join(tmpdir(), "velisk-downloads-"));
process.env.XDG_DOWNLOAD_DIR = downloads;
process.on("exit", () => rmSync(downloads, { recursive: true, force: true }));

// Waits until `check` (run in the page with `arg`) holds; the page's content
// policy forbids the evaluated strings of waitForFunction.
async function until(page, check, arg, what) {
  for (let tries = 0; tries < 200; ++tries) {
    if (await page.evaluate(check, arg)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  expect(false, `timed out waiting for ${what}`);
}

const box = async (page) => (await call(page, "project.full")).project;

// Waits until the core's box satisfies `check` (a function of the project).
async function boxUntil(page, check, what) {
  for (let tries = 0; tries < 100; ++tries) {
    if (check(await box(page))) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  expect(false, `timed out waiting for ${what}`);
}

// Two chapters: the seeded one with "Harbour" (a synopsis) and "Storm" (a
// text opening on a heading line), and "Two" with "Mill" (tagged #sea).
async function seedBook(page, address) {
  await page.setViewportSize({ width: 1280, height: 860 });
  await page.goto(address);
  await ready(page);
  let project = await box(page);
  const one = project.nodes[project.rootId].children[0];
  const harbour = project.nodes[one].children[0];
  await call(page, "cmd.rename", { id: harbour, title: "Harbour" });
  await call(page, "project.setContent", { id: harbour, content: "Anna waits at the harbour. The rain goes on." });
  await call(page, "node.setMeta", { id: harbour, meta: { synopsis: "Anna waits for the boat." } });
  const storm = (await call(page, "cmd.newScene", { selection: harbour })).select;
  await call(page, "cmd.rename", { id: storm, title: "Storm" });
  await call(page, "project.setContent", { id: storm, content: "# The storm\nThe boats stay in. Nobody sails." });
  const two = (await call(page, "cmd.newChapter")).select;
  await call(page, "cmd.rename", { id: two, title: "Two" });
  project = await box(page);
  const mill = project.nodes[two].children[0];
  await call(page, "cmd.rename", { id: mill, title: "Mill" });
  await call(page, "project.setContent", { id: mill, content: "The mill burns down. #sea" });
  return { one, harbour, storm, two, mill };
}

async function openOutline(page) {
  await page.click('[data-verb="read"]');
  await page.click('[data-lens="outline"]');
  await page.waitForSelector(".outline:not([aria-busy])");
}

async function reload(page) {
  await page.reload();
  await ready(page);
  await page.waitForSelector(".outline:not([aria-busy])");
}

const shownIds = (page, selector) => page.$$eval(selector, (items) => items.map((i) => i.dataset.id));
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function screenshots(page, name) {
  const artifacts = process.env.VELISK_ARTIFACTS;
  if (!artifacts) return;
  await page.screenshot({ path: join(artifacts, `${name}-light.png`) });
  await page.evaluate(() => (document.documentElement.dataset.theme = "dark"));
  await page.screenshot({ path: join(artifacts, `${name}-dark.png`) });
  await page.evaluate(() => (document.documentElement.dataset.theme = "light"));
  await page.setViewportSize({ width: 760, height: 860 });
  await page.screenshot({ path: join(artifacts, `${name}-narrow.png`) });
  await page.setViewportSize({ width: 1280, height: 860 });
}

const cases = {
  // Columns: one row per chapter and scene; the binder's filter keeps the
  // tagged scene and its chapter; a status and the export switch are stored;
  // the mode, the filter and the fields survive a reload; the outline's
  // Markdown export says where it went.
  async ColumnsRestrictedByAFilter(page, address) {
    const { one, harbour, storm, two, mill } = await seedBook(page, address);
    await openOutline(page);
    await page.click('.outline [data-mode="columns"]');
    await until(page, (n) => document.querySelectorAll(".outline-row").length === n, 5, "five rows");
    expect(same(await shownIds(page, ".outline-row"), [one, harbour, storm, two, mill]), "every row, depth first");
    await call(page, "binder.filter", { filter: { kind: "tag", tag: "sea" } });
    await until(page, (n) => document.querySelectorAll(".outline-row").length === n, 2, "the filtered rows");
    expect(same(await shownIds(page, ".outline-row"), [two, mill]), "the tagged scene and its chapter");
    const row = `.outline-row[data-id="${mill}"]`;
    await page.fill(`${row} .outline-status`, "draft");
    await page.press(`${row} .outline-status`, "Tab");
    await page.uncheck(`${row} .outline-include`);
    await boxUntil(page, (p) => p.nodes[mill].meta?.status === "draft" && p.nodes[mill].meta?.includeInCompile === false,
      "the status and the export switch stored");
    await screenshots(page, "outline-columns");
    await page.click('.outline [data-action="export-md"]');
    await page.waitForSelector(`.status-line:has-text("${en.st_exported_to}")`);
    const message = await page.textContent(".status-line");
    expect(message.includes("untitled — plan.md"), `the export's message: ${message}`);
    const written = readFileSync(join(downloads, "untitled — plan.md"), "utf8");
    // The whole outline, less the scene left out of the export.
    expect(written.includes("# Two") && written.includes("Anna waits for the boat.") && !written.includes("Mill"),
      `the outline's file: ${written}`);
    await page.click('.outline [data-action="export-docx"]');
    await page.waitForSelector('.status-line:has-text("— plan.docx")');
    const docx = readFileSync(join(downloads, "untitled — plan.docx"));
    expect(docx.subarray(0, 2).toString() === "PK", "the outline as a Word document");

    await reload(page);
    expect((await page.getAttribute('.outline [data-mode="columns"]', "aria-pressed")) === "true", "columns mode remembered");
    await until(page, (n) => document.querySelectorAll(".outline-row").length === n, 2, "the filter after a reload");
    expect((await page.inputValue(`${row} .outline-status`)) === "draft", "the status kept");
    expect(!(await page.isChecked(`${row} .outline-include`)), "left out of the export");
    const meta = (await box(page)).nodes[mill].meta;
    expect(meta.status === "draft" && meta.includeInCompile === false, `the scene's fields: ${JSON.stringify(meta)}`);
    await page.check(`${row} .outline-include`);
    await boxUntil(page, (p) => p.nodes[mill].meta?.includeInCompile === undefined, "ticking removes the field");
    // A past version shown: the fields are read-only.
    const { id } = await call(page, "versions.mark", { label: "before" });
    await call(page, "versions.view", { id });
    await until(page, (s) => document.querySelector(s)?.disabled === true, `${row} .outline-include`, "the switch disabled");
    expect(await page.getAttribute(`${row} .outline-status`, "readonly") !== null, "the status read-only");
    await call(page, "versions.present");
  },

  // Sequence: the synopsis, the first sentence after a heading line, the
  // mark "changed since" after the scene changed; "only what changed" shows
  // that scene; "still true" removes the mark; after a reload nothing is
  // changed and the chip is gone.
  async SequenceOnlyWhatChanged(page, address) {
    const { one, harbour, storm, two } = await seedBook(page, address);
    await openOutline(page);
    await page.waitForSelector(`.seq-scene[data-id="${storm}"]`);
    const stormText = await page.textContent(`.seq-scene[data-id="${storm}"] .seq-text`);
    expect(stormText === `${en.synopsis_first_sentence} The boats stay in.`, `the first sentence: ${stormText}`);
    expect((await page.textContent(`.seq-scene[data-id="${harbour}"] .seq-text`)) === "Anna waits for the boat.", "the synopsis");
    expect(await page.isHidden(".outline-only-changed"), "nothing changed yet");
    await call(page, "project.setContent", { id: harbour, content: "Anna leaves the harbour at dawn." });
    await page.waitForSelector(`.seq-scene[data-id="${harbour}"] .seq-changed-mark`);
    const chip = fill(en.synopsis_only_changed, { n: 1 });
    expect((await page.textContent(".outline-only-changed")) === chip, "the chip counts one changed scene");
    await page.click(".outline-only-changed");
    await until(page, (n) => document.querySelectorAll(".outline-sequence > *").length === n, 2, "only the changed scene");
    expect(same(await shownIds(page, ".outline-sequence > *"), [one, harbour]), "the changed scene and its chapter");
    await screenshots(page, "outline-changed");
    // "export as text" takes what is shown: the changed scene alone.
    await page.click('.outline [data-action="export-synopses"]');
    await page.waitForSelector('.status-line:has-text("— synopsis.md")');
    const list = readFileSync(join(downloads, "untitled — synopsis.md"), "utf8");
    expect(list.includes("## Harbour") && list.includes("Anna waits for the boat.") && !list.includes("Storm"),
      `the synopsis list: ${list}`);
    await page.click(`.seq-scene[data-id="${harbour}"] .seq-still-true`);
    await page.waitForSelector(`.empty-state:has-text("${en.synopsis_none_changed}")`);
    expect((await page.getAttribute(".outline-only-changed", "aria-pressed")) === "true", "still on, with nothing changed");

    await reload(page);
    await page.waitForSelector(`.seq-scene[data-id="${harbour}"]`);
    expect(await page.isHidden(".outline-only-changed"), "not remembered, and nothing changed");
    expect((await page.$(".seq-changed-mark")) === null, "no mark after the confirmation");
    expect(same(await shownIds(page, ".outline-sequence > *"), [one, harbour, storm, two, (await box(page)).nodes[two].children[0]]),
      "every entry again");
  },

  // Dragging a scene onto a chapter heading puts it at the end of that
  // chapter, onto a scene just before it (across chapters); ⇧⌘↑ on the first
  // scene of a chapter does nothing, on another moves it and keeps the focus;
  // the text goes with it; a move is one undo step; the order survives a
  // reload.
  async DragAndMoveScenes(page, address) {
    const { one, harbour, storm, two, mill } = await seedBook(page, address);
    await openOutline(page);
    await page.waitForSelector(`.seq-scene[data-id="${mill}"]`);
    await screenshots(page, "outline-sequence");
    await page.dragAndDrop(`.seq-scene[data-id="${harbour}"]`, `.seq-chapter[data-id="${two}"]`);
    await until(page, (id) => document.querySelector(".outline-sequence > :last-child")?.dataset.id === id, harbour, "the drop at the chapter's end");
    expect(same((await box(page)).nodes[two].children, [mill, harbour]), "at the end of chapter Two");
    // One undo step takes the move back, and redo makes it again.
    const mod = process.platform === "darwin" ? "Meta" : "Control";
    await page.keyboard.press(`${mod}+z`);
    await boxUntil(page, (p) => same(p.nodes[one].children, [harbour, storm]), "the move undone");
    await page.keyboard.press(`${mod}+Shift+z`);
    await boxUntil(page, (p) => same(p.nodes[two].children, [mill, harbour]), "the move made again");
    await page.dragAndDrop(`.seq-scene[data-id="${mill}"] .seq-title`, `.seq-scene[data-id="${storm}"]`);
    await until(page, (id) => document.querySelectorAll(".outline-sequence > *")[1]?.dataset.id === id, mill, "the drop before Storm");
    expect(same((await box(page)).nodes[one].children, [mill, storm]), "just before Storm, across chapters");
    expect((await box(page)).nodes[mill].content === "The mill burns down. #sea", "the text went with it");

    await page.focus(`.seq-scene[data-id="${mill}"] .seq-title`);
    await page.keyboard.press(`${mod}+Shift+ArrowUp`);
    expect(same((await box(page)).nodes[one].children, [mill, storm]), "the first scene of a chapter stays");
    await page.focus(`.seq-scene[data-id="${storm}"] .seq-title`);
    await page.keyboard.press(`${mod}+Shift+ArrowUp`);
    await until(page, (id) => document.querySelectorAll(".outline-sequence > *")[1]?.dataset.id === id, storm, "Storm moved up");
    const focused = await page.evaluate(() => document.activeElement?.closest(".seq-scene")?.dataset.id);
    expect(focused === storm, `the focus stays on the moved scene: ${focused}`);
    expect(same((await box(page)).nodes[one].children, [storm, mill]), "moved up by one");

    await reload(page);
    await page.waitForSelector(`.seq-scene[data-id="${storm}"]`);
    expect(same(await shownIds(page, ".outline-sequence > *"), [one, storm, mill, two, harbour]), "the order after a reload");
  },

  // Clicking a first sentence edits the synopsis in place with its live word
  // count; ⌘Z and Escape stay in the box (the scene's text is untouched,
  // nothing else happens); Enter stores it; a past version shown makes
  // everything read-only.
  async EditInPlace(page, address) {
    const { storm, mill } = await seedBook(page, address);
    await openOutline(page);
    const scene = `.seq-scene[data-id="${storm}"]`;
    await page.click(`${scene} .seq-text`);
    await page.waitForSelector(`${scene} .seq-edit:focus`);
    expect((await page.inputValue(`${scene} .seq-edit`)) === "", "a first sentence starts an empty box");
    await page.keyboard.type("The boats");
    expect((await page.textContent(`${scene} .seq-words`)) === fill(en.synopsis_words, { n: 2 }), "the live word count");
    const mod = process.platform === "darwin" ? "Meta" : "Control";
    await page.keyboard.press(`${mod}+z`);
    await page.keyboard.type(" stay in port.");
    expect(await page.isVisible(`${scene} .seq-edit`), "⌘Z left the box open");
    await page.keyboard.press("Enter");
    await page.waitForSelector(`${scene} .seq-synopsis:focus`);
    await boxUntil(page, (p) => p.nodes[storm].meta?.synopsis !== undefined, "the synopsis stored");
    const after = await box(page);
    const stored = after.nodes[storm];
    expect(stored.content === "# The storm\nThe boats stay in. Nobody sails.", `the scene's text untouched: ${stored.content}`);
    // The application's undo would have taken back the last edit, Mill's text.
    expect(after.nodes[mill].content === "The mill burns down. #sea", `⌘Z stayed in the box: ${after.nodes[mill].content}`);
    const synopsis = stored.meta?.synopsis ?? "";
    expect(synopsis.endsWith("stay in port."), `the synopsis stored: ${synopsis}`);
    await page.click(`${scene} .seq-text`);
    await page.waitForSelector(`${scene} .seq-edit:focus`);
    await page.keyboard.type(" Again.");
    await page.keyboard.press("Escape");
    await page.waitForSelector(`${scene} .seq-synopsis:has-text("Again.")`);
    expect((await page.getAttribute('[data-verb="read"]', "aria-pressed")) === "true", "Escape stayed in the outline");

    await reload(page);
    await page.waitForSelector(`${scene} .seq-synopsis:has-text("port. Again.")`);
    const { id } = await call(page, "versions.mark", { label: "before" });
    await call(page, "versions.view", { id });
    await until(page, (s) => document.querySelector(s)?.getAttribute("draggable") === null, scene, "no dragging while read-only");
    await page.click(`${scene} .seq-text`);
    expect((await page.$(`${scene} .seq-edit`)) === null, "no edit box while read-only");
    await call(page, "versions.present");
    await until(page, (s) => document.querySelector(s)?.getAttribute("draggable") === "true", scene, "dragging again in the present");
  },
};

runCase("ui outline", cases);
