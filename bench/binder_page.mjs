#!/usr/bin/env node
// What one keystroke costs the binder in the page, with 500 scenes (25
// chapters of 20), in Debian's chromium on `velisk serve`:
// - the time from sending a text change of a scene (on a connection of its
//   own, as another device would) to its row showing the new word count: the
//   core's update, the "binder.rows" {changed} event and the page's redraw;
// - the page's cost of applying the "binder.rows" {changed} event: from the
//   message's arrival to the row redrawn;
// - the page's main-thread time per keystroke (script, style and layout, from
//   the browser's own counters), which holds everything the page does with it.
// The core publishes a text edit's figures 80 ms after it (its text flush),
// which the first figure includes.
// The board view is shown, so that no editor reacts to the change.
// Not a test: prints figures.
// usage: node bench/binder_page.mjs BUILD_DIR [--keys N]
import { resolve } from "node:path";
import { option, percentile, requests, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const keys = option(args, "--keys", 100);
const kChapters = 25;
const kScenesPerChapter = 20;

async function makeBook(page) {
  for (let c = 0; c < kChapters; ++c) {
    const [chapter] = await requests(page, [{ m: "cmd.newChapter" }]);
    await requests(page, Array.from({ length: kScenesPerChapter - 1 }, () => ({ m: "cmd.sceneAtEnd", p: { folder: chapter.select } })));
  }
}

// Sends `keys` text changes to `scene`, each one word longer, and times each
// until the scene's row shows the new count.
function typeInto(page, scene, keys) {
  return page.evaluate(
    ({ scene, keys }) =>
      new Promise((resolve, reject) => {
        const socket = new WebSocket(`ws://${location.host}/ws`);
        const samples = [];
        const applied = [];
        let started = 0;
        let expected = "";
        const shows = () => document.querySelector(`#binder li[data-id="${scene}"] .words`)?.textContent === expected;
        const observer = new MutationObserver(() => {
          if (!expected || !shows()) return;
          samples.push(performance.now() - started);
          applied.push(performance.now() - window.__binderRowsAt);
          expected = "";
          setTimeout(send, 0);
        });
        observer.observe(document.querySelector("#binder"), { childList: true, subtree: true, characterData: true });
        const send = () => {
          if (samples.length === keys) {
            observer.disconnect();
            socket.close();
            resolve({ samples, applied });
            return;
          }
          const words = samples.length + 2;
          expected = words.toLocaleString(document.documentElement.lang);
          started = performance.now();
          socket.send(JSON.stringify({ id: samples.length + 1, m: "project.setContent", p: { id: scene, content: "word ".repeat(words) } }));
        };
        socket.onerror = () => reject(new Error("no socket"));
        socket.onopen = send;
      }),
    { scene, keys },
  );
}

// Runs in the page before its scripts: notes when a "binder.rows" message
// arrives, ahead of the page's own listener.
function stampBinderRows() {
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (e) => {
        if (typeof e.data === "string" && e.data.startsWith('{"ev":"binder.rows"')) window.__binderRowsAt = performance.now();
      });
    }
  };
}

async function mainThreadMs(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  const value = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
  return (value("ScriptDuration") + value("RecalcStyleDuration") + value("LayoutDuration")) * 1000;
}

function main() {
  return withServedBrowser(build, { prefix: "velisk-binder-bench-" }, async ({ browser, address }) => {
    const page = await browser.newPage();
    await page.addInitScript(stampBinderRows);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(address);
    await page.waitForSelector('#status[data-state="ready"]');
    await requests(page, [{ m: "kv.set", p: { key: "tavlo.welcomed", value: "1" } }, { m: "kv.set", p: { key: "tavlo.view", value: "board" } }]);
    await makeBook(page);
    await page.reload();
    await page.waitForSelector('#status[data-state="ready"]');
    const rows = await page.locator("#binder li").count();
    const scene = await page.getAttribute('#binder li[data-kind="doc"] >> nth=1', "data-id");
    await typeInto(page, scene, 10); // warm up
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    const before = await mainThreadMs(cdp);
    const { samples, applied } = await typeInto(page, scene, keys);
    const pageMs = ((await mainThreadMs(cdp)) - before) / keys;
    const sorted = [...samples].sort((a, b) => a - b);
    const applying = [...applied].sort((a, b) => a - b);
    console.log(`binder rows: ${rows} (${kChapters} chapters, ${kChapters * kScenesPerChapter} scenes)`);
    console.log(
      `text change to redrawn word count: median ${percentile(sorted, 50).toFixed(2)} ms, ` +
        `p95 ${percentile(sorted, 95).toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms (${keys} changes)`,
    );
    console.log(
      `applying one binder.rows {changed} event (message to redrawn row): median ${percentile(applying, 50).toFixed(3)} ms, ` +
        `p95 ${percentile(applying, 95).toFixed(3)} ms`,
    );
    console.log(`page main thread per change, everything the page does (script + style + layout): ${pageMs.toFixed(3)} ms`);
  });
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
