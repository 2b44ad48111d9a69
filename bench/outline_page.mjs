#!/usr/bin/env node
// How fast the outline in sequence shows the generated novel (300 scenes of
// 2,000 words, every other scene with a synopsis, one scene in ten changed
// since), in Debian's chromium on `velisk serve`:
// - from the click on the lens "outline" to the frame that shows every entry
//   (the request to the core, its answer, the redraw);
// - from the click on "only what changed" to the frame that shows its entries;
// - from the click on "columns" to the frame that shows every row;
// - the core's `outline.entries` alone, asked on a connection of its own.
// Not a test: prints figures.
// usage: node bench/outline_page.mjs BUILD_DIR [--runs N]
import { resolve } from "node:path";
import { call } from "../ui/tests/page_helpers.mjs";
import { openPage, option, roundTrips, summary, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const runs = option(args, "--runs", 20);

// Every other scene gets a synopsis; one scene in ten is then changed.
async function writeSynopses(page, project) {
  const scenes = Object.values(project.nodes).filter((n) => n.kind === "doc" && n.parent !== project.inboxId);
  for (let i = 0; i < scenes.length; i += 2) {
    await call(page, "node.setMeta", { id: scenes[i].id, meta: { synopsis: `What happens in scene ${i}, and what changes.` } });
  }
  for (let i = 0; i < scenes.length; i += 10) {
    await call(page, "project.setContent", { id: scenes[i].id, content: `${scenes[i].content}\nOne more line.` });
  }
  return scenes.length;
}

// Clicks `button` and resolves with the time (ms) to the frame after the
// outline's `list` holds `count` entries (any count when null).
function timeClick(page, button, count, list = ".outline-sequence") {
  return page.evaluate(
    ({ button, count, list }) =>
      new Promise((resolve) => {
        const start = performance.now();
        const check = () => {
          const shown = document.querySelector(list);
          const n = shown ? shown.children.length : -1;
          if (n > 0 && (count === null || n === count)) {
            requestAnimationFrame(() => resolve(performance.now() - start));
            return true;
          }
          return false;
        };
        const observer = new MutationObserver(() => {
          if (check()) observer.disconnect();
        });
        observer.observe(document.querySelector(".view"), { childList: true, subtree: true });
        document.querySelector(button).click();
      }),
    { button, count, list },
  );
}

// Reloads the page (the outline is the stored view) and resolves with the
// time from the navigation to the frame after every entry is shown.
async function timeReload(page, count) {
  await page.reload();
  await page.waitForSelector(`.outline-sequence > :nth-child(${count})`, { timeout: 60000 });
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
}

function main() {
  return withServedBrowser(build, { prefix: "velisk-bench-outline-", novel: [] }, async ({ browser, address }) => {
    const page = await openPage(browser, address);
    await call(page, "kv.set", { key: "tavlo.welcomed", value: "1" });
    await call(page, "kv.set", { key: "tavlo.view", value: "outline" });
    const { project } = await call(page, "project.full");
    const scenes = await writeSynopses(page, project);
    await page.reload();
    await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
    await page.waitForSelector(".outline-sequence");
    const entries = await page.$$eval(".outline-sequence > *", (items) => items.length);
    console.log(`the novel: ${scenes} scenes, ${entries} entries in sequence`);

    const shown = [];
    for (let i = 0; i < runs; ++i) {
      // Away to a lens that asks the core nothing, and back.
      await page.click('[data-lens="codex"]');
      await page.waitForSelector('.view[data-view="codex"]');
      await page.waitForTimeout(100);
      shown.push(await timeClick(page, '[data-lens="outline"]', entries));
      await page.waitForTimeout(100);
    }
    summary("the sequence outline: the lens's click to the frame showing every entry", shown);

    const changed = [];
    for (let i = 0; i < runs; ++i) {
      changed.push(await timeClick(page, ".outline-only-changed", null));
      await page.waitForTimeout(100);
      await page.click(".outline-only-changed"); // off again
      await page.waitForTimeout(200);
    }
    summary("only what changed: the click to the frame showing its entries", changed);

    const columns = [];
    for (let i = 0; i < runs; ++i) {
      columns.push(await timeClick(page, '.outline [data-mode="columns"]', entries, ".outline-rows"));
      await page.click('.outline [data-mode="sequence"]');
      await page.waitForSelector(".outline-sequence");
      await page.waitForTimeout(100);
    }
    summary("columns: the click to the frame showing every row", columns);

    summary("outline.entries: request to answer on an open connection", await roundTrips(page, "outline.entries", {}, runs));

    const cold = [];
    for (let i = 0; i < Math.max(3, runs / 4); ++i) cold.push(await timeReload(page, entries));
    summary("a reload on the outline: navigation to the frame showing every entry", cold);
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
