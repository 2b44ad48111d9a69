// End-to-end tests of the reading view ("read", lens "book") on `velisk serve`
// with a fresh data folder, in Debian's chromium. One case per run, named on
// the command line. Exits 77 (skipped) when chromium is not installed. With
// VELISK_ARTIFACTS set, the first case saves the view in its light and dark
// themes, the second with a name dismissed.
// usage: node reading.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const kTexts = [
  "The rain had not stopped for three days when Anna finally came down to the river.",
  "Nobody at the mill believed that Anna would ever leave the valley again.",
];

// The seeded scene and a second one, both mentioning Anna mid-sentence; the
// page is then opened on the book. Resolves with the two scenes' ids.
async function openBookOfAnna(page, address) {
  await page.goto(address);
  await ready(page);
  const { project } = await call(page, "project.full");
  const chapter = project.nodes[project.nodes[project.rootId].children[0]];
  const first = chapter.children[0];
  const second = (await call(page, "cmd.newScene", { selection: first })).select;
  await call(page, "project.setContent", { id: first, content: kTexts[0] });
  await call(page, "project.setContent", { id: second, content: kTexts[1] });
  await openBook(page);
  return [first, second];
}

async function openBook(page) {
  await page.click('[data-verb="read"]');
  await page.waitForSelector('.view[data-view="reading"] .reading:not([aria-busy])');
}

const annaRow = '.recurs li[data-name="Anna"]';

const cases = {
  // Anna, capitalised mid-sentence in two scenes, recurs in 2 scenes; the
  // length and the contents are there too.
  async NameInTwoScenes(page, address) {
    await page.setViewportSize({ width: 1280, height: 860 });
    await openBookOfAnna(page, address);
    await page.waitForSelector(annaRow);
    const scenes = await page.textContent(`${annaRow} .recur-scenes`);
    expect(scenes === fill(en.lbl_recurs_many, { scenes: 2 }), `scenes: ${scenes}`);
    const titles = await page.locator(".reading-title").allTextContents();
    expect(JSON.stringify(titles) === JSON.stringify([en.book_length_title, en.book_contents_title, en.book_recurs_title]),
      `sections: ${titles}`);
    const length = await page.textContent(".reading-length");
    expect(length === fill(en.lbl_words_read, { words: 29, read: "1 min" }), `length: ${length}`);
    const lines = await page.locator(".contents-entry .entry-line").allTextContents();
    expect(JSON.stringify(lines) === JSON.stringify(kTexts), `card lines: ${lines}`);
    const dismiss = page.locator(`${annaRow} .recur-dismiss`);
    expect((await dismiss.getAttribute("aria-label")) === fill(en.aria_recurs_dismiss, { name: "Anna" }), "the dismiss button's name");
    expect((await dismiss.getAttribute("title")) === en.tt_recurs_dismiss, "the dismiss button's tooltip");
    const artifacts = process.env.VELISK_ARTIFACTS;
    if (artifacts) {
      await page.screenshot({ path: join(artifacts, "reading-light.png") });
      await page.evaluate(() => (document.documentElement.dataset.theme = "dark"));
      await page.screenshot({ path: join(artifacts, "reading-dark.png") });
    }
  },

  // Dismissing Anna moves it to the dismissed list, which survives a reload;
  // restoring brings it back.
  async DismissSurvivesReload(page, address) {
    await openBookOfAnna(page, address);
    await page.click(`button[aria-label="${fill(en.aria_recurs_dismiss, { name: "Anna" })}"]`);
    await page.waitForSelector('.recurs-dismissed-list li[data-name="Anna"]');
    expect((await page.locator(annaRow).count()) === 0, "Anna is no longer listed as recurring");
    expect((await page.textContent(".reading-empty")) === en.book_recurs_empty, "nothing else recurs");
    expect((await page.textContent(".recurs-dismissed-label")) === en.lbl_recurs_dismissed, "the dismissed list's label");
    if (process.env.VELISK_ARTIFACTS) await page.screenshot({ path: join(process.env.VELISK_ARTIFACTS, "reading-dismissed.png") });
    await page.reload();
    await ready(page);
    await openBook(page);
    await page.waitForSelector('.recurs-dismissed-list li[data-name="Anna"]');
    await page.click(`button[aria-label="${fill(en.aria_recurs_restore, { name: "Anna" })}"]`);
    await page.waitForSelector(annaRow);
    expect((await page.locator(".recurs-dismissed").count()) === 0, "nothing is dismissed any more");
  },

  // An entry of the contents selects its scene and opens the write view.
  async ContentsOpenTheWriteView(page, address) {
    const [, second] = await openBookOfAnna(page, address);
    await page.click(`.contents-entry[data-id="${second}"]`);
    await page.waitForSelector('[data-verb="write"][aria-pressed="true"]');
    await page.waitForSelector(`#binder li[data-id="${second}"] > .row[aria-current="true"]`);
  },
};

runCase("ui reading", cases);
