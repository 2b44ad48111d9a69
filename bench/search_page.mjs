#!/usr/bin/env node
// How fast search, replace and quick open answer the writer on the generated
// novel (300 scenes of 2,000 words), in Debian's chromium on `velisk serve`:
// - search: from the input event of the last key of a query to the frame that
//   shows its first results in the binder (the core has normalised the book
//   once, when the field took the focus);
// - replace-all of a word found about 2,000 times (whole words): from the
//   click to the status line's message, the texts written, published and the
//   checkpoint taken;
// - quick open: from each key's input event to the frame showing its list;
// - once, the core's first normalisation of the whole book;
// - a message sent right behind a search: how long it waits for its answer.
// Measured in the page; keys are given one at a time. Not a test: prints figures.
// usage: node bench/search_page.mjs BUILD_DIR [--runs N]
import { resolve } from "node:path";
import { call } from "../ui/tests/page_helpers.mjs";
import { openPage, option, summary, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const runs = option(args, "--runs", 20);

// The word of the book whose whole-word count is nearest `wanted`, with its count.
function wordNear(project, wanted) {
  const counts = new Map();
  for (const node of Object.values(project.nodes)) {
    if (node.kind !== "doc") continue;
    for (const word of (node.content ?? "").toLowerCase().match(/\p{L}+/gu) ?? []) counts.set(word, (counts.get(word) ?? 0) + 1);
  }
  let best = null;
  for (const [word, count] of counts) {
    if (!best || Math.abs(count - wanted) < Math.abs(best[1] - wanted)) best = [word, count];
  }
  return best;
}

// Sets `field`'s value and fires its input event, then resolves with the
// times (ms) to `selector`'s change in the page and to the next frame.
function timeInput(page, field, value, selector) {
  return page.evaluate(
    ({ field, value, selector }) =>
      new Promise((resolve) => {
        const input = document.querySelector(field);
        const target = document.querySelector(selector);
        let start = 0;
        const observer = new MutationObserver(() => {
          observer.disconnect();
          const changed = performance.now() - start;
          requestAnimationFrame(() => resolve({ changed, frame: performance.now() - start }));
        });
        observer.observe(target, { childList: true, subtree: true, characterData: true });
        input.value = value;
        start = performance.now();
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }),
    { field, value, selector },
  );
}

async function measureSearch(page, words) {
  await page.keyboard.press("Control+k");
  await page.waitForTimeout(1500); // the core normalises the book once
  const shown = [];
  const framed = [];
  for (let i = 0; i < runs; ++i) {
    const word = words[i % words.length];
    await page.fill("input.search-field", "");
    await page.waitForTimeout(50);
    const { changed, frame } = await timeInput(page, "input.search-field", word, ".search-hits");
    shown.push(changed);
    framed.push(frame);
    await page.waitForTimeout(100);
  }
  summary(`search (${words.join(", ")}): last key to the results in the page`, shown);
  summary("search: last key to the frame that shows them", framed);
}

// A message sent right behind a search of the whole book: how long it waits
// (the search runs in slices between messages), and when the results come.
async function measureBehindSearch(page, word) {
  const waits = [];
  const results = [];
  for (let i = 0; i < runs; ++i) {
    const [wait, done] = await page.evaluate(
      ({ word, gen }) =>
        new Promise((resolve) => {
          const socket = new WebSocket(`ws://${location.host}/ws`);
          let start = 0;
          let hello = 0;
          socket.onopen = () => {
            start = performance.now();
            socket.send(JSON.stringify({ id: 1, m: "search.hits", p: { gen, query: word } }));
            socket.send(JSON.stringify({ id: 2, m: "app.hello" }));
          };
          socket.onmessage = (e) => {
            const message = JSON.parse(e.data);
            if (message.id === 2) hello = performance.now() - start;
            if (message.ev === "search.hits") {
              socket.close();
              resolve([hello, performance.now() - start]);
            }
          };
        }),
      { word, gen: i + 1 },
    );
    waits.push(wait);
    results.push(done);
  }
  summary(`a message sent right behind a search of "${word}": its answer`, waits);
  summary(`the search's results, on the same connection`, results);
}

async function measureReplace(page, word, count) {
  await page.fill("input.search-field", word);
  await page.waitForSelector("button.replace-all:not([disabled])");
  await page.fill("input.replace-field", `${word}x`);
  const ms = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const line = document.querySelector(".status-line");
        const observer = new MutationObserver(() => {
          if (!line.querySelector(".message")?.textContent) return;
          observer.disconnect();
          requestAnimationFrame(() => resolve(performance.now() - start));
        });
        observer.observe(line, { childList: true, subtree: true, characterData: true });
        const start = performance.now();
        document.querySelector("button.replace-all").click();
      }),
  );
  const message = await page.textContent(".status-line .message");
  console.log(`replace-all of "${word}" (${count} whole words in the book), click to message: ${ms.toFixed(1)} ms — ${message}`);
  // The same replacement back, asked on a connection of its own: the core's
  // part (texts, checkpoint, publishing to the page) and the socket.
  const before = Date.now();
  await call(page, "search.replaceAll", { query: `${word}x`, replacement: word, scope: "book-and-loose-pages" });
  console.log(`replace-all back, the core's answer on its own connection: ${Date.now() - before} ms`);
}

async function measureQuickOpen(page) {
  const shown = [];
  const framed = [];
  for (let i = 0; i < Math.max(1, runs / 4); ++i) {
    await page.keyboard.press("Control+p");
    await page.waitForSelector(".quick-open .quick-field:focus");
    await page.waitForTimeout(100);
    const query = `scene ${100 + i}`;
    for (let k = 1; k <= query.length; ++k) {
      const { changed, frame } = await timeInput(page, ".quick-field", query.slice(0, k), ".quick-list");
      shown.push(changed);
      framed.push(frame);
    }
    await page.keyboard.press("Escape");
  }
  summary("quick open: key to its list in the page", shown);
  summary("quick open: key to the frame that shows it", framed);
}

function main() {
  return withServedBrowser(build, { prefix: "velisk-bench-search-", novel: [] }, async ({ browser, address }) => {
    const page = await openPage(browser, address);
    await call(page, "kv.set", { key: "tavlo.welcomed", value: "1" });
    await call(page, "kv.set", { key: "tavlo.view", value: "board" });
    await page.reload();
    await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
    const { project } = await call(page, "project.full");
    const before = Date.now();
    await call(page, "search.prepare");
    console.log(`normalising the book's fields once (search.prepare, cold, with the socket): ${Date.now() - before} ms`);
    const [word, count] = wordNear(project, 2000);
    await measureSearch(page, [word, wordNear(project, 100)[0], wordNear(project, 5)[0]]);
    await measureBehindSearch(page, word);
    await measureReplace(page, word, count);
    await measureQuickOpen(page);
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
