#!/usr/bin/env node
// What the board costs in the page for a folder of 300 scenes and no chapter
// (each with a synopsis and a few words), in Debian's chromium on `velisk serve`:
// - rendering: from choosing the board (the "shape" verb, from the write view)
//   to its 300 cards drawn and the next frame painted (the core's answer to
//   board.cards included);
//   the core's board.cards answer alone, and the page opened on the board,
//   are timed beside it;
// - dragging: a card dragged over the others, one dragover a frame as the
//   browser sends them: the page's work per frame (the handler, then style and
//   layout forced at once), and the interval between frames meanwhile.
// Not a test: prints figures.
// usage: node bench/board_page.mjs BUILD_DIR [--runs N]
import { resolve } from "node:path";
import { figures, openPage, option, requests, roundTrips, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const runs = option(args, "--runs", 10);
const kScenes = 300;

// The seeded chapter filled to 300 scenes; resolves with its id and the first scene's.
async function makeFolder(page) {
  const [full] = await requests(page, [{ m: "project.full" }]);
  const chapter = full.project.nodes[full.project.rootId].children[0];
  const added = await requests(page, Array.from({ length: kScenes - 1 }, () => ({ m: "cmd.sceneAtEnd", p: { folder: chapter } })));
  const scenes = [full.project.nodes[chapter].children[0], ...added.map((a) => a.select)];
  await requests(page, scenes.flatMap((id, i) => [
    { m: "project.setContent", p: { id, content: `Scene ${i} begins with rain on the pier, and ends at the ferry.` } },
    { m: "node.setMeta", p: { id, meta: { synopsis: `She waits for the ferry, time ${i}.`, status: "draft" } } },
  ]));
  return { chapter, first: scenes[0] };
}

// From the "shape" verb to the cards drawn and the next frame painted.
function renderOnce(page) {
  return page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const started = performance.now();
        const done = () => {
          if (document.querySelectorAll(".board:not([aria-busy]) .cards > .board-card").length !== count) return false;
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - started), 0));
          return true;
        };
        const observer = new MutationObserver(() => {
          if (done()) observer.disconnect();
        });
        observer.observe(document.body, { childList: true, subtree: true, attributes: true });
        document.querySelector('[data-verb="shape"]').click();
      }),
    kScenes,
  );
}

// Drags the first card over every other, one dragover a frame.
function dragOver(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const cards = [...document.querySelectorAll(".cards > .board-card")];
        const data = new DataTransfer();
        data.setData("text/plain", cards[0].dataset.id);
        const work = [];
        const frames = [];
        let last = 0;
        let i = 1;
        const step = (now) => {
          if (last) frames.push(now - last);
          last = now;
          if (i >= cards.length) {
            resolve({ work, frames });
            return;
          }
          const started = performance.now();
          cards[i].dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data }));
          void document.body.offsetHeight; // style and layout now, inside the timing
          work.push(performance.now() - started);
          i += 1;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
}

function main() {
  return withServedBrowser(build, { prefix: "velisk-board-bench-" }, async ({ browser, address }) => {
    const page = await openPage(browser, address);
    const { first } = await makeFolder(page);
    await requests(page, [
      { m: "kv.set", p: { key: "tavlo.welcomed", value: "1" } },
      { m: "kv.set", p: { key: "tavlo.view", value: "write" } },
      { m: "kv.set", p: { key: "tavlo.sel", value: first } },
    ]);
    await page.reload();
    await page.waitForSelector('#status[data-state="ready"]');
    const render = [];
    for (let run = 0; run <= runs; run++) {
      await page.click('[data-verb="write"]');
      await page.waitForSelector('.view[data-view="write"]');
      const ms = await renderOnce(page);
      if (run > 0) render.push(ms); // the first warms up
    }
    const answer = await roundTrips(page, "board.cards", { selected: first }, runs);
    // Opening the page on the board: from the navigation's start to the cards painted.
    await requests(page, [{ m: "kv.set", p: { key: "tavlo.view", value: "board" } }]);
    const opening = [];
    for (let run = 0; run < 3; run++) {
      await page.reload();
      await page.waitForSelector(".board:not([aria-busy]) .cards > .board-card >> nth=299");
      opening.push(await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())))));
    }
    const { work, frames } = await dragOver(page);
    console.log(`board of ${kScenes} scenes in one folder, no chapter`);
    console.log(`render, from the verb to the cards painted: ${figures(render)} (${runs} runs)`);
    console.log(`board.cards round trip (an open connection): ${figures(answer)}`);
    console.log(`the page opened on the board, navigation to the cards painted: ${figures(opening)} (3 loads)`);
    console.log(`drag, page work per frame (dragover, style, layout): ${figures(work)} (${work.length} frames)`);
    console.log(`drag, interval between frames: ${figures(frames)}`);
  });
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
