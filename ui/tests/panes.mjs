// End-to-end tests of the panes beside the main page in the write view on
// `velisk serve` with a fresh data folder, in Debian's chromium. One case per
// run, named on the command line. Exits 77 (skipped) when chromium is not
// installed. With VELISK_ARTIFACTS set, the full case saves the window with
// two panes in its light and dark themes.
// usage: node panes.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, ready, runCase } from "./page_helpers.mjs";

const kKey = "tavlo.volets.default";
const pane = (doc) => `.pane[data-pane="${doc}"]`;
const stored = async (page) => (await call(page, "kv.get", { key: kKey })).value;
const shownPanes = (page) => page.$$eval(".pane", (els) => els.map((e) => e.dataset.pane));

async function open(page, address, width) {
  await page.setViewportSize({ width, height: 900 });
  await page.goto(address);
  await ready(page);
  const first = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
  await page.waitForSelector(`.view .surface[data-doc="${first}"]`);
  return first;
}

const cases = {
  // ⌘\ opens the selected scene beside the main page, where both show one
  // text; the pane survives a reload; ⌘W closes it.
  async OpenReloadClose(page, address) {
    const first = await open(page, address, 1440);
    await page.keyboard.press("Control+Backslash");
    const surface = await page.waitForSelector(`${pane(first)} .surface[data-doc="${first}"]`);
    expect((await page.textContent(`${pane(first)} .pane-title`)) === "Scene 1", "the pane's title");
    expect((await page.getAttribute(`${pane(first)} .pane-close`, "aria-label")) === en.pane_close, "the close button");
    expect((await stored(page)) === JSON.stringify([first]), `stored: ${await stored(page)}`);
    await surface.click();
    await page.keyboard.type("Rain at dawn.");
    await page.waitForFunction((doc) => document.querySelector(`.view .surface[data-doc="${doc}"]`)?.textContent === "Rain at dawn.", first);

    await page.reload();
    await ready(page);
    await page.waitForSelector(`${pane(first)} .surface[data-doc="${first}"]`);
    expect((await page.textContent(`${pane(first)} .surface`)) === "Rain at dawn.", "the text after a reload");
    await page.click(`.view .surface[data-doc="${first}"]`);
    await page.keyboard.press("Control+w");
    await page.waitForSelector(".pane", { state: "detached" });
    expect((await stored(page)) === null, `nothing stored: ${await stored(page)}`);
  },

  // A stored list reads without repeats or gone ids; with three panes ⌘\
  // says so and opens nothing; ⌘W closes the focused pane; a narrower window
  // shows the latest pane only.
  async ThreePanesAreFull(page, address) {
    const first = await open(page, address, 1440);
    const ids = [first];
    for (let i = 0; i < 3; i++) ids.push((await call(page, "cmd.newScene", { selection: ids[i] })).select);
    const [, second, third, fourth] = ids;
    await call(page, "kv.set", { key: kKey, value: JSON.stringify([second, third, second, "gone", fourth]) });
    await page.reload();
    await ready(page);
    await page.waitForSelector(`${pane(fourth)} .surface`);
    expect(JSON.stringify(await shownPanes(page)) === JSON.stringify([second, third, fourth]), `panes: ${await shownPanes(page)}`);

    await page.click(`#binder li[data-id="${first}"] > .row`);
    await page.keyboard.press("Control+Backslash");
    await page.waitForFunction((text) => document.querySelector(".status-line .message")?.textContent === text, en.st_panes_full);
    expect((await shownPanes(page)).length === 3, "no fourth pane");

    await page.click(`${pane(third)} .surface`);
    await page.keyboard.press("Control+w");
    await page.waitForSelector(pane(third), { state: "detached" });
    expect(JSON.stringify(await shownPanes(page)) === JSON.stringify([second, fourth]), `panes: ${await shownPanes(page)}`);
    expect((await stored(page)) === JSON.stringify([second, fourth]), `stored: ${await stored(page)}`);
    const artifacts = process.env.VELISK_ARTIFACTS;
    if (artifacts) {
      await page.screenshot({ path: join(artifacts, "panes-light.png") });
      await call(page, "kv.set", { key: "tavlo.theme", value: "dark" });
      await page.reload();
      await ready(page);
      await page.waitForSelector(`${pane(fourth)} .surface`);
      await page.screenshot({ path: join(artifacts, "panes-dark.png") });
    }

    await page.setViewportSize({ width: 1000, height: 900 });
    await page.waitForSelector(pane(second), { state: "detached" });
    expect(JSON.stringify(await shownPanes(page)) === JSON.stringify([fourth]), `panes at 1000 px: ${await shownPanes(page)}`);
  },

  // On an 800-px window ⌘\ opens nothing and stores nothing.
  async NarrowWindowOpensNone(page, address) {
    await open(page, address, 800);
    await page.keyboard.press("Control+Backslash");
    // The help opening after it shows the page has handled ⌘\.
    await page.keyboard.press("Control+/");
    await page.waitForSelector("#help:not([hidden])");
    expect((await page.$(".pane")) === null, "no pane");
    expect((await stored(page)) === null, `nothing stored: ${await stored(page)}`);
    expect(!(await page.textContent(".status-line .message")), "no message");
  },
};

runCase("ui panes", cases);
