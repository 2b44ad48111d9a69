// End-to-end tests of the manuscript strip beside the write view on `velisk
// serve` with a fresh data folder, in Debian's chromium. One case per run,
// named on the command line. Exits 77 (skipped) when chromium is not installed.
// usage: node strip.mjs VELISK_EXECUTABLE CASE
import { Failure, call, en, expect, ready, runCase } from "./page_helpers.mjs";

// Waits until `probe` resolves to true (a wait, not a timing check).
async function until(probe, what, tries = 100) {
  for (let i = 0; i < tries; i++) {
    if (await probe()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Failure(`never: ${what}`);
}

const strip = `nav.manuscript-strip[aria-label="${en.aria_manuscript_map}"]`;
const bar = (doc) => `${strip} .strip-bar[data-scene="${doc}"]`;

const cases = {
  // One bar per scene in reading order; a click on a bar opens that scene.
  async Bars(page, address) {
    await page.goto(address);
    await ready(page);
    const first = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
    await page.waitForSelector(`.surface[data-doc="${first}"]`);
    const second = (await call(page, "cmd.newScene", { selection: first })).select;
    const third = (await call(page, "cmd.newScene", { selection: second })).select;
    await page.waitForSelector(bar(third));
    const scenes = await page.$$eval(`${strip} .strip-bar`, (els) => els.map((e) => e.dataset.scene));
    expect(JSON.stringify(scenes) === JSON.stringify([first, second, third]), `the bars: ${scenes}`);
    const heights = await page.$$eval(`${strip} .strip-bar`, (els) => els.map((e) => e.getBoundingClientRect().height));
    expect(heights.every((h) => h >= 36), `natural heights: ${heights}`);

    await page.click(bar(third));
    await page.waitForSelector(`.page.single .surface[data-doc="${third}"]`);
    await page.waitForSelector(`${bar(third)}[data-current]`);
    expect((await page.$$(`${strip} .strip-bar[data-current]`)).length === 1, "one current mark");
    expect((await page.getAttribute(bar(first), "title")) === "Scene 1", "the bar's title");
  },

  // Down on the band's bottom edge opens the next scene too; dragging its top
  // edge up opens the whole chapter.
  async BandEdge(page, address) {
    await page.goto(address);
    await ready(page);
    const first = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
    const second = (await call(page, "cmd.newScene", { selection: first })).select;
    const third = (await call(page, "cmd.newScene", { selection: second })).select;
    await page.waitForSelector(bar(third));
    await page.click(bar(second));
    const bottom = await page.waitForSelector(`${strip} [aria-label="${en.aria_band_bottom}"]`);
    expect((await bottom.getAttribute("title")) === en.tt_band_edge, "the edge's tooltip");
    await bottom.focus();
    await page.keyboard.press("ArrowDown");
    await page.waitForSelector(`.flow .surface[data-doc="${third}"]`);
    const open = await page.$$eval(".flow .surface", (els) => els.map((e) => e.dataset.doc));
    expect(JSON.stringify(open) === JSON.stringify([second, third]), `open: ${open}`);

    // Its top edge dragged onto the first bar opens the whole chapter: no band then.
    const top = await page.waitForSelector(`${strip} [aria-label="${en.aria_band_top}"]`);
    const from = await top.boundingBox();
    const to = await (await page.$(bar(first))).boundingBox();
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 4 });
    await page.mouse.up();
    await page.waitForSelector(`.flow .surface[data-doc="${first}"]`);
    expect((await page.$$(".flow .surface")).length === 3, "the chapter's three scenes");
    await page.waitForSelector(`${strip} .strip-band`, { state: "detached" });
  },

  // Pressing on the strip and moving scrubs: the scene's title follows the
  // pointer and the flow scrolls to it, the frame following; the release
  // opens nothing. A click on a bar then puts the caret at that scene's start.
  async Scrub(page, address) {
    await page.goto(address);
    await ready(page);
    const first = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
    const long = Array.from({ length: 40 }, (_, i) => `Paragraph ${i} of the scene.`).join("\n");
    const ids = [first];
    for (let i = 0; i < 3; i++) ids.push((await call(page, "cmd.newScene", { selection: ids[i] })).select);
    for (const id of ids) await call(page, "project.setContent", { id, content: long });
    await page.click('#binder li[data-kind="folder"] > .row');
    await page.waitForSelector(`${bar(ids[3])}`);
    await page.waitForSelector(".flow .surface");
    const box = await (await page.$(bar(ids[3]))).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
    const label = await page.$eval(`${strip} .strip-scrub-label`, (l) => (l.hidden ? null : l.textContent));
    expect(label === "Scene 4", `the label: ${label}`);
    await page.mouse.up();
    expect((await page.$eval(".view", (v) => v.scrollTop)) > 0, "the flow scrolled");
    // The frame of what is on screen now covers that scene's bar.
    const frame = await page.waitForSelector(`${strip} .strip-frame:not([hidden])`);
    await until(async () => {
      const f = await frame.boundingBox();
      return f.y < box.y + box.height && f.y + f.height > box.y;
    }, "the frame over the scene's bar");
    expect((await page.$$(".flow .surface")).length > 0, "the flow stays open");

    // A click on a bar of the flow moves the caret to that scene's start.
    await page.click(bar(ids[0]));
    await page.waitForSelector(`.flow .surface[data-doc="${first}"]:focus`);
    const offset = await page.evaluate(() => {
      const s = document.getSelection();
      const range = document.createRange();
      range.setStart(document.activeElement, 0);
      range.setEnd(s.focusNode, s.focusOffset);
      return range.toString().length;
    });
    expect(offset === 0, `the caret at the scene's start: ${offset}`);
    expect((await page.$$(".flow")).length === 1, "the flow stays open");
  },

  // A click on a bar of the flow records where the caret was and where it
  // went: back puts the caret again where it was, in the same flow.
  async ClickIsNavigation(page, address) {
    await page.goto(address);
    await ready(page);
    const first = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
    const second = (await call(page, "cmd.newScene", { selection: first })).select;
    await call(page, "project.setContent", { id: first, content: "The first scene." });
    await call(page, "project.setContent", { id: second, content: "The second scene, longer." });
    await page.click('#binder li[data-kind="folder"] > .row');
    await page.waitForSelector(`.flow .surface[data-doc="${second}"]`);
    await page.click(`.flow .surface[data-doc="${second}"]`);
    await page.keyboard.press("End");
    const caretIn = (doc) =>
      page.evaluate((d) => {
        const active = document.activeElement;
        if (!active || active.dataset.doc !== d) return null;
        const s = document.getSelection();
        const range = document.createRange();
        range.setStart(active, 0);
        range.setEnd(s.focusNode, s.focusOffset);
        return range.toString().length;
      }, doc);
    await until(async () => (await caretIn(second)) === 25, "the caret at the second scene's end");

    await page.click(bar(first));
    await until(async () => (await caretIn(first)) === 0, "the caret at the first scene's start");
    await page.click(`button[aria-label="${en.tt_nav_back}"]`);
    await until(async () => (await caretIn(second)) === 25, "the caret back at the second scene's end");
    expect((await page.$$(".flow .surface")).length === 2, "the flow stays open");
  },

  // A right click on a bar offers the eight tones; choosing one colours the
  // scene, and the field then names that tone for the book.
  async ToneByRightClick(page, address) {
    await page.goto(address);
    await ready(page);
    const first = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
    await page.click(bar(first), { button: "right" });
    const picker = `${strip} [role="group"][aria-label="${en.aria_scene_color}"]`;
    await page.waitForSelector(picker);
    const names = await page.$$eval(`${picker} button`, (els) => els.map((e) => e.getAttribute("aria-label")));
    const expected = ["ocre", "brique", "olive", "sauge", "ardoise", "prune", "sable", "encre_claire"].map((k) => en[`tone_${k}`]);
    expect(JSON.stringify(names) === JSON.stringify(expected), `the swatches: ${names}`);
    await page.click(`${picker} button[aria-label="${en.tone_prune}"]`);
    await page.waitForSelector(`${bar(first)}[data-tone="prune"]`);
    const field = await page.waitForSelector(`${picker} input[aria-label="${en.aria_thread_name}"]`);
    expect((await field.getAttribute("placeholder")) === en.ph_thread_name, "the field's placeholder");
    await field.fill("Anna");
    await field.press("Enter");
    await page.waitForSelector(picker, { state: "detached" });
    const stored = async () => {
      const { project } = await call(page, "project.full");
      return [project.nodes[first].meta?.label, project.nodes[project.rootId].meta?.labelNames?.prune];
    };
    await until(async () => (await stored())[1] === "Anna", "the tone's name stored");
    expect((await stored())[0] === "prune", "the scene's label stored");
  },
};

runCase("ui strip", cases);
