// End-to-end cases of the binder on `velisk serve` with a fresh data folder,
// in Debian's chromium: creating, renaming, dragging, collapsing, selecting
// several scenes, trashing and restoring, each checked again after a reload.
// usage: node binder.mjs VELISK_EXECUTABLE CASE
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const tree = "#binder .tree";

// Waits until `check` (run in the page with `arg`) holds; the page's content
// policy forbids the evaluated strings of waitForFunction.
async function until(page, check, arg, what = "a condition") {
  for (let tries = 0; tries < 200; ++tries) {
    if (await page.evaluate(check, arg)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  expect(false, `timed out waiting for ${what}`);
}
const rowOf = (id) => `.binder li[data-id="${id}"] > .row`;
const titleOf = (page, id) => page.textContent(`${rowOf(id)} .title`);

async function open(page, address) {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(address);
  await ready(page);
  await page.waitForSelector(`${tree} li`);
}

async function reload(page) {
  await page.reload();
  await ready(page);
  await page.waitForSelector(`${tree} li`);
}

async function box(page) {
  return (await call(page, "project.full")).project;
}

// The seeded chapter and scene.
async function seed(page) {
  const project = await box(page);
  const chapter = project.nodes[project.rootId].children[0];
  return { project, chapter, scene: project.nodes[chapter].children[0] };
}

const childrenOf = async (page, id) => (await box(page)).nodes[id].children;
const marks = (page, id) => page.getAttribute(`.binder li[data-id="${id}"]`, "data-marque");

const cases = {
  // "+ New chapter" adds a chapter holding a scene and selects it; "+ New
  // scene" then adds a scene at the end of that chapter.
  async NewSceneAndChapter(page, address) {
    await open(page, address);
    const { project } = await seed(page);
    expect(await page.locator("#binder .phone-new").first().isHidden(), "the phone's new rows stay out of a wide binder");
    await page.click(`[data-command="new-chapter"]:has-text("${en.vocab_novel_new_group}")`);
    await page.waitForSelector(`${tree} li[data-kind="folder"] >> nth=1`);
    const chapter = (await childrenOf(page, project.rootId))[1];
    expect((await titleOf(page, chapter)) === "Chapter 2", `new chapter: ${await titleOf(page, chapter)}`);
    await page.waitForSelector(`${rowOf(chapter)}[aria-current="true"]`);
    await page.click(`[data-command="new-scene"]:has-text("${en.vocab_novel_new_unit}")`);
    await until(page, () => document.querySelectorAll('#binder li[data-kind="doc"]').length === 3);
    const scenes = await childrenOf(page, chapter);
    expect(scenes.length === 2, `scenes of the new chapter: ${scenes}`);
    await page.waitForSelector(`${rowOf(scenes[1])}[aria-current="true"]`);
    await reload(page);
    expect((await titleOf(page, scenes[1])) === (await box(page)).nodes[scenes[1]].title, "the new scene after a reload");
    expect((await page.locator(`${tree} li[data-kind="folder"]`).count()) === 2, "two chapters after a reload");
    // The reading view's binder lists the chapters only.
    await page.click('[data-verb="read"]');
    await page.waitForSelector(`${tree} li[data-kind="doc"]`, { state: "detached" });
    expect((await page.locator(`${tree} li[data-kind="folder"]`).count()) === 2, "the chapters in the reading view");
    await page.click('[data-verb="write"]');
    await page.waitForSelector(`${tree} li[data-kind="doc"]`);
  },

  // Renaming to nothing gives the row its first line back; Escape keeps the
  // title; leaving the field commits; the focus returns to the row.
  async RenameInPlace(page, address) {
    await open(page, address);
    const { scene } = await seed(page);
    await call(page, "project.setContent", { id: scene, content: "\nIt began at dawn.\nThen rain." });
    const field = `.binder li[data-id="${scene}"] input[aria-label="${en.prompt_title}"]`;
    await page.dblclick(rowOf(scene));
    await page.fill(field, "");
    await page.keyboard.press("Enter");
    await until(page, (s) => document.querySelector(s)?.textContent === "It began at dawn.", `${rowOf(scene)} .title`);
    expect((await page.textContent(`${rowOf(scene)} .words`)) === "6", "the row shows the scene's words");
    expect(await page.$eval(rowOf(scene), (row) => row === document.activeElement), "the focus is back on the row");
    await page.dblclick(rowOf(scene));
    await page.fill(field, "Never kept");
    await page.keyboard.press("Escape");
    await page.waitForSelector(field, { state: "detached" });
    expect((await titleOf(page, scene)) === "It began at dawn.", "Escape keeps the title");
    expect(await page.isVisible(".binder"), "Escape in the field leaves the frame alone");
    await page.dblclick(rowOf(scene));
    await page.fill(field, "  Arrival ");
    await page.click(".view");
    await until(page, (s) => document.querySelector(s)?.textContent === "Arrival", `${rowOf(scene)} .title`);
    await reload(page);
    expect((await titleOf(page, scene)) === "Arrival", "the title after a reload");
  },

  // A scene dropped onto another chapter goes to its end; a note dropped
  // from the inbox onto a chapter is filed at the end of that chapter.
  async DragIntoChapter(page, address) {
    await open(page, address);
    const { chapter, scene } = await seed(page);
    const second = (await call(page, "cmd.newChapter")).select;
    const note = (await call(page, "cmd.capture", { text: "a line for later" })).select;
    await page.waitForSelector(rowOf(second));
    await page.dragAndDrop(rowOf(scene), rowOf(second));
    await until(page, ({ scene, second }) => {
      const ids = [...document.querySelectorAll("#binder li")].map((li) => li.dataset.id);
      return ids.indexOf(scene) > ids.indexOf(second);
    }, { scene, second });
    let inSecond = await childrenOf(page, second);
    expect(inSecond[inSecond.length - 1] === scene, `the scene at the end of chapter 2: ${inSecond}`);
    await page.click(`[data-section="inbox"]`);
    await page.waitForSelector(rowOf(note));
    expect((await page.textContent(`${rowOf(note)} .date`)) !== "", "the note shows its capture date");
    await page.dragAndDrop(rowOf(note), rowOf(chapter));
    await page.waitForSelector(`#binder li[data-id="${note}"]`);
    const inFirst = await childrenOf(page, chapter);
    expect(inFirst[inFirst.length - 1] === note, `the note at the end of chapter 1: ${inFirst}`);
    expect((await page.textContent(".inbox .tree")) === en.empty_inbox, "the inbox says it has no notes");
    await reload(page);
    inSecond = await childrenOf(page, second);
    expect(inSecond.includes(scene), "the move survives a reload");
    expect((await page.$(`#binder li[data-id="${note}"]`)) !== null, "the filed note is in the tree after a reload");
  },

  // Collapsing the chapter that holds the open scene leaves its row saying so.
  async CollapseTheOpenChapter(page, address) {
    await open(page, address);
    const { chapter, scene } = await seed(page);
    await page.waitForSelector(`${rowOf(scene)}[aria-current="true"]`);
    await page.click(`.binder li[data-id="${chapter}"] > .chevron`);
    await page.waitForSelector(`.binder li[data-id="${scene}"]`, { state: "detached" });
    const check = async (when) => {
      expect((await marks(page, chapter))?.split(" ").includes("contient-ouvert"), `${when}: marks ${await marks(page, chapter)}`);
      const name = await page.getAttribute(rowOf(chapter), "aria-label");
      expect(name === `Chapter 1, ${en.marque_contient_ouvert}`, `${when}: accessible name ${name}`);
      expect((await page.getAttribute(`.binder li[data-id="${chapter}"] > .chevron`, "aria-expanded")) === "false", `${when}: chevron`);
    };
    await check("collapsed");
    await reload(page);
    await check("after a reload");
  },

  // Going back to a scene inside two collapsed chapters expands both and
  // brings its row to the middle of the binder.
  async RevealUnfoldsAndCentres(page, address) {
    await open(page, address);
    const { chapter } = await seed(page);
    for (let i = 0; i < 20; ++i) await call(page, "cmd.newChapter");
    const outer = (await call(page, "cmd.newChapter")).select;
    const inner = (await call(page, "cmd.nest", { id: outer })).select;
    for (let i = 0; i < 20; ++i) await call(page, "cmd.newChapter");
    const scene = (await childrenOf(page, inner))[0];
    await page.waitForSelector(rowOf(scene));
    await page.click(rowOf(scene));
    await page.click(`.binder li[data-id="${chapter}"] > .row`);
    await page.click(`.binder li[data-id="${inner}"] > .chevron`);
    await page.click(`.binder li[data-id="${outer}"] > .chevron`);
    await page.waitForSelector(`.binder li[data-id="${inner}"]`, { state: "detached" });
    await page.$eval(".binder-body", (body) => (body.scrollTop = 0)); // the row's place is out of view
    await page.click(`button[aria-label="${en.tt_nav_back}"]`);
    await page.waitForSelector(`${rowOf(scene)}[aria-current="true"]`);
    expect((await call(page, "kv.get", { key: "tavlo.collapsed" })).value === null, "both chapters expanded");
    await until(page, (s) => {
      const row = document.querySelector(s).getBoundingClientRect();
      const area = document.querySelector(".binder-body").getBoundingClientRect();
      return Math.abs(row.top + row.height / 2 - (area.top + area.height / 2)) < 2;
    }, rowOf(scene), "the row in the middle of the binder");
  },

  // Shift-click above the selected scene selects the range in reverse order;
  // ⌘/Ctrl-click takes one out; the multi-selection survives a reload.
  async ShiftAndCommandSelection(page, address) {
    await open(page, address);
    const { chapter, scene } = await seed(page);
    const second = (await call(page, "cmd.sceneAtEnd", { folder: chapter })).select;
    const third = (await call(page, "cmd.sceneAtEnd", { folder: chapter })).select;
    await page.click(rowOf(third));
    await page.waitForSelector(`${rowOf(third)}[aria-current="true"]`);
    await page.click(rowOf(scene), { modifiers: ["Shift"] });
    await until(page, (id) => document.querySelector(`.binder li[data-id="${id}"]`)?.dataset.marque?.includes("ouvert"), scene);
    const stored = async () => JSON.parse((await call(page, "kv.get", { key: "tavlo.selx" })).value ?? "null");
    let multi = await stored();
    expect(multi.primary === third && JSON.stringify(multi.ids) === JSON.stringify([third, second, scene]), `range: ${JSON.stringify(multi)}`);
    await page.click(rowOf(second), { modifiers: ["Control"] });
    await until(page, (id) => !document.querySelector(`.binder li[data-id="${id}"]`)?.dataset.marque?.split(" ").includes("ouvert"), second);
    multi = await stored();
    expect(JSON.stringify(multi.ids) === JSON.stringify([third, scene]), `after ⌘-click: ${JSON.stringify(multi)}`);
    await reload(page);
    for (const [id, open] of [[third, true], [second, false], [scene, true]]) {
      const opened = ((await marks(page, id)) ?? "").split(" ").includes("ouvert");
      expect(opened === open, `after a reload ${id} open: ${opened}`);
    }
  },

  // The trash shows after the first deletion, closed; restore is offered for
  // a node selected in it and sends a scene to the end of the inbox.
  async TrashAndRestore(page, address) {
    await open(page, address);
    const { chapter, scene } = await seed(page);
    expect(await page.isHidden("section.trash"), "no trash while it is empty");
    await page.hover(`.binder li[data-id="${scene}"]`);
    await page.click(`.binder li[data-id="${scene}"] > .row-menu`);
    // The items come from the core: wait for them before reading.
    await page.waitForSelector('.row-popup [role="menuitem"]');
    const items = await page.locator('.row-popup [role="menuitem"]').allTextContents();
    expect(JSON.stringify(items) === JSON.stringify([en.tt_duplicate, en.btn_versions, en.tt_trash]), `menu: ${items}`);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".row-popup", { state: "detached" });
    await page.click(`.binder li[data-id="${scene}"] > .row-menu`);
    await page.click('.row-popup [data-action="trash"]');
    await page.waitForSelector("section.trash:not([hidden])");
    expect((await page.getAttribute('[data-section="trash"]', "aria-expanded")) === "false", "the trash shows closed");
    expect(await page.isHidden("section.trash .restore"), "no restore while nothing of the trash is selected");
    expect((await page.textContent(".status-line .message")) === en.st_trashed, "the status line says so");
    await reload(page);
    await page.click('[data-section="trash"]');
    expect((await page.textContent("section.trash .hint")) === en.hint_trash_no_auto_purge, "the trash's hint");
    await page.click(rowOf(scene));
    await page.click("section.trash .restore");
    await page.waitForSelector("section.trash", { state: "hidden" });
    const back = await childrenOf(page, chapter);
    expect(back[0] === scene, `restored where it was, first in its chapter: ${back}`);
    await reload(page);
    expect(await page.isHidden("section.trash"), "the empty trash stays hidden after a reload");
  },

  // While a past version is shown the binder changes nothing: no new
  // controls, no pencil, no capture, rows neither renamed nor dragged.
  async ReadOnlyWhileAPastVersionIsShown(page, address) {
    await open(page, address);
    const { scene } = await seed(page);
    const { id } = await call(page, "versions.mark", { label: "before" });
    await call(page, "versions.view", { id });
    await page.waitForSelector(".binder-new", { state: "hidden" });
    expect(await page.isHidden(".binder-head .pencil"), "no pencil");
    expect(await page.isHidden(".inbox .capture"), "no capture");
    expect((await page.getAttribute(rowOf(scene), "draggable")) === null, "rows are not draggable");
    await page.dblclick(rowOf(scene));
    expect((await page.$(`.binder li[data-id="${scene}"] input`)) === null, "no rename field");
    await call(page, "versions.present");
    await page.waitForSelector(".binder-new:not([hidden])");
    expect((await page.getAttribute(rowOf(scene), "draggable")) === "true", "rows drag again in the present");
  },

  // On the phone, "File…" files a note at the end of a chapter; Escape
  // closes its dialog back to the button; undo puts the note back. The
  // tree holds the new-scene rows.
  async FileANoteOnThePhone(page, address) {
    await page.setViewportSize({ width: 390, height: 800 });
    await page.goto(address);
    await ready(page);
    const { project, chapter } = await seed(page);
    const note = (await call(page, "cmd.capture", { text: "the lighthouse keeper" })).select;
    const file = `button[aria-label="${fill(en.phone_file_named, { name: "the lighthouse keeper" })}"]`;
    await page.click(`button[aria-label="${en.tt_menu}"]`);
    await page.click('[data-section="inbox"]');
    await page.click(file);
    await page.waitForSelector(`.file-dialog:has-text("${en.phone_file_where}")`);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".file-dialog", { state: "detached" });
    expect(await page.$eval(file, (b) => b === document.activeElement), "the focus is back on File…");
    await page.click(file);
    await page.click('.file-dialog button:has-text("Chapter 1")');
    await page.waitForSelector(`.filed:has-text("${fill(en.phone_filed, { place: "Chapter 1" })}")`);
    const inChapter = await childrenOf(page, chapter);
    expect(inChapter[inChapter.length - 1] === note, `filed at the end of the chapter: ${inChapter}`);
    await page.click(`.filed button:has-text("${en.tt_undo}")`);
    await page.waitForSelector(`.inbox li[data-id="${note}"]`);
    // The tree's own "+ New scene" row adds at the end of its chapter and closes the drawer.
    await page.click(`#binder .phone-new:has-text("${en.vocab_novel_new_unit}") button`);
    await page.waitForSelector(".shell:not(.drawer-open)");
    expect((await childrenOf(page, chapter)).length === 2, "a scene added at the end of the chapter");
    await reload(page);
    expect((await childrenOf(page, project.inboxId)).includes(note), "back in the inbox after a reload");
    expect((await childrenOf(page, chapter)).length === 2, "the new scene after a reload");
  },

  // A tag chosen above a scene shows only the docs carrying it, also after a
  // reload; the views bar's badge shows all again.
  async FilterByTag(page, address) {
    await open(page, address);
    const { chapter, scene } = await seed(page);
    const other = (await call(page, "cmd.newScene", { selection: scene })).select;
    await call(page, "project.setContent", { id: scene, content: "Gulls over the harbour. #sea" });
    await page.click(rowOf(scene));
    await page.click('.links-bar .tag:has-text("#sea")');
    await page.waitForSelector(`.filtered:not([hidden]) .row[data-id="${scene}"]`);
    expect((await page.$(`.filtered .row[data-id="${other}"]`)) === null, "the untagged scene is left out");
    expect(await page.isHidden(tree), "the filtered list stands in for the tree");
    const badge = fill(en.filter_badge_tag, { tag: "#sea" });
    await page.waitForSelector(`.filter-badge:has-text("${badge}")`);
    // The chapter opened while filtered shows only the docs the filter keeps.
    await call(page, "kv.set", { key: "tavlo.sel", value: chapter });
    await page.reload();
    await ready(page);
    await page.waitForSelector(`.filtered:not([hidden]) .row[data-id="${scene}"]`);
    await page.waitForSelector(`.write .scene-row[data-scene="${scene}"]`);
    const shown = await page.$$eval(".write .scene-row", (rows) => rows.map((r) => r.dataset.scene));
    expect(JSON.stringify(shown) === JSON.stringify([scene]), `the filtered chapter shows: ${shown}`);
    await page.click(".filter-badge");
    await page.waitForSelector(`${tree} li[data-id="${chapter}"]`);
    expect(await page.isHidden(".filtered"), "the filter is gone");
  },
};

runCase("ui binder", cases);
