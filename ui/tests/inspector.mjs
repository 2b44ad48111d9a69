// End-to-end cases of the inspector, the settings of the book, the arrival
// card and the quick capture card, on `velisk serve` with a fresh data
// folder. With VELISK_ARTIFACTS set, they save screenshots in both themes.
// usage: node inspector.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const artifacts = process.env.VELISK_ARTIFACTS;

// Saves the window in the light theme, then the dark one, then back.
async function screenshots(page, name) {
  if (!artifacts) return;
  await page.screenshot({ path: join(artifacts, `${name}-light.png`) });
  await page.evaluate(() => (document.documentElement.dataset.theme = "dark"));
  await page.screenshot({ path: join(artifacts, `${name}-dark.png`) });
  await page.evaluate(() => (document.documentElement.dataset.theme = "light"));
}

// Polls the core until `check(project)` holds (the page saves as the writer pauses).
async function untilStored(page, check, what) {
  for (let i = 0; i < 100; i++) {
    const { project } = await call(page, "project.full");
    if (check(project)) return project;
    await page.waitForTimeout(100);
  }
  throw new Error(`never stored: ${what}`);
}

const firstScene = (project) => {
  const chapter = project.nodes[project.nodes[project.rootId].children[0]];
  return project.nodes[chapter.children[0]];
};

const cases = {
  // The scene's synopsis and status are saved as the writer pauses, and
  // come back after a reload.
  async SynopsisAndStatusSurviveReload(page, address) {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(address);
    await ready(page);
    await page.click(`button[aria-label="${en.tt_inspector}"]`);
    const synopsis = page.locator('.inspector textarea[data-field="synopsis"]');
    await synopsis.waitFor();
    expect((await synopsis.getAttribute("placeholder")) === en.synopsis_placeholder, "the synopsis placeholder");
    await synopsis.fill("Mara finds the letter and burns it");
    await page.fill('.inspector input[data-field="status"]', "first draft");
    await page.waitForSelector(`.inspector .count:text("${fill(en.synopsis_words, { n: 7 })}")`);
    const stored = await untilStored(page, (p) => firstScene(p).meta?.status === "first draft" &&
      firstScene(p).meta?.synopsis === "Mara finds the letter and burns it", "synopsis and status");
    expect(typeof firstScene(stored).meta.synopsisSeal === "string", "the synopsis is sealed");
    await screenshots(page, "inspector");
    await page.reload();
    await ready(page);
    await page.waitForSelector('.inspector textarea[data-field="synopsis"]');
    expect((await synopsis.inputValue()) === "Mara finds the letter and burns it", "the synopsis after a reload");
    expect((await page.inputValue('.inspector input[data-field="status"]')) === "first draft", "the status after a reload");
    // Clearing the field deletes the synopsis with its seal.
    await synopsis.fill("");
    await synopsis.blur();
    await untilStored(page, (p) => !p.nodes[firstScene(p).id].meta?.synopsis && !firstScene(p).meta?.synopsisSeal, "cleared");
  },

  // The scene break chosen in the settings is the book's.
  async SceneBreakSetting(page, address) {
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.goto(address);
    await ready(page);
    await page.click(`button[aria-label="${en.menu_more}"]`);
    await page.click('[data-command="settings"]');
    const rule = page.locator('[data-setting="sceneBreak"] [data-value="rule"]');
    expect((await rule.getAttribute("aria-pressed")) === "true", "a thin rule by default");
    await page.click('[data-setting="sceneBreak"] [data-value="asterism"]');
    await untilStored(page, (p) => p.nodes[p.rootId].meta?.display?.sceneBreak === "asterism", "the scene break");
    await page.waitForSelector('[data-setting="sceneBreak"] [data-value="asterism"][aria-pressed="true"]');
    await screenshots(page, "settings");
  },

  // A first launch shows the arrival card; "start a new one" opens the first
  // scene in the write view, and the writer is welcomed.
  async ArrivalStartsANewOne(page, address) {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(address);
    await ready(page);
    await page.waitForSelector("#arrival:not([hidden])");
    expect((await page.textContent("#arrival .product")) === "velisk", "the name in lower case");
    const texts = await page.textContent("#arrival");
    for (const key of ["arrival_drop", "import_browse", "arrival_paste", "welcome_start", "welcome_foot"]) {
      expect(texts.includes(en[key]), `the card says ${key}`);
    }
    await screenshots(page, "arrival");
    await page.click(`#arrival button:text("${en.welcome_start}")`);
    await page.waitForSelector("#arrival", { state: "hidden" });
    expect((await page.getAttribute(".view", "data-view")) === "write", "the write view");
    const { project } = await call(page, "project.full");
    const scene = firstScene(project).id;
    await page.waitForSelector(`#binder li[data-id="${scene}"] > .row[aria-current="true"]`);
    await page.waitForFunction((id) => document.activeElement?.closest(".surface")?.dataset.doc === id, scene);
    expect((await call(page, "kv.get", { key: "tavlo.welcomed" })).value === "1", "the writer is welcomed");
  },

  // A text shared through the address opens the quick capture card; the
  // address loses it; capturing puts it on a loose page of the inbox.
  async SharedTextIsCaptured(page, address) {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(`${address}&text=an+idea`);
    await ready(page);
    await page.waitForSelector("#quick-capture:not([hidden])");
    expect(!new URL(page.url()).searchParams.has("text"), `the address keeps text: ${page.url()}`);
    expect((await page.inputValue("#quick-capture textarea")) === "an idea", "the card holds the shared text");
    await screenshots(page, "quick-capture");
    await page.click(`#quick-capture button:text("${en.btn_capture}")`);
    await page.waitForSelector("#quick-capture", { state: "hidden" });
    const { project } = await call(page, "project.full");
    const notes = project.nodes[project.inboxId].children.map((id) => project.nodes[id]);
    expect(notes.some((n) => n.content === "an idea"), `the inbox holds the note: ${JSON.stringify(notes)}`);
    await page.waitForSelector(`.status-line .message:text("${en.st_captured}")`);
  },
};

runCase("ui inspector", cases, { firstLaunch: ["ArrivalStartsANewOne"] });
