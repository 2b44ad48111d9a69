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
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { execFileSync } from "node:child_process";
import { findChromium, launch, serve, stop } from "../ui/tests/harness.mjs";
import { call } from "../ui/tests/page_helpers.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const runsAt = args.indexOf("--runs");
const runs = runsAt >= 0 ? Number(args[runsAt + 1]) : 20;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function summary(name, samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  console.log(
    `${name}: median ${percentile(sorted, 50).toFixed(1)} ms, p95 ${percentile(sorted, 95).toFixed(1)} ms, ` +
      `max ${sorted[sorted.length - 1].toFixed(1)} ms (${sorted.length} samples)`,
  );
}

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

// `outline.entries` asked `runs` times on one open connection.
function timeEntries(page, runs) {
  return page.evaluate(
    (runs) =>
      new Promise((resolve) => {
        const socket = new WebSocket(`ws://${location.host}/ws`);
        const times = [];
        let start = 0;
        const ask = () => {
          start = performance.now();
          socket.send(JSON.stringify({ id: times.length + 1, m: "outline.entries", p: {} }));
        };
        socket.onopen = ask;
        socket.onmessage = () => {
          times.push(performance.now() - start);
          if (times.length < runs) ask();
          else {
            socket.close();
            resolve(times);
          }
        };
      }),
    runs,
  );
}

// Reloads the page (the outline is the stored view) and resolves with the
// time from the navigation to the frame after every entry is shown.
async function timeReload(page, count) {
  await page.reload();
  await page.waitForSelector(`.outline-sequence > :nth-child(${count})`, { timeout: 60000 });
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
}

async function main() {
  const browserPath = findChromium();
  if (!browserPath) throw new Error("no chromium on PATH (or VELISK_CHROMIUM)");
  const data = mkdtempSync(join(tmpdir(), "velisk-bench-outline-"));
  execFileSync(join(build, "bench", "make_novel_box"), [data], { stdio: "inherit" });
  const { server, address } = await serve(join(build, "host", "velisk"), data);
  const browser = await launch(browserPath);
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(address);
    await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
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

    summary("outline.entries: request to answer on an open connection", await timeEntries(page, runs));

    const cold = [];
    for (let i = 0; i < Math.max(3, runs / 4); ++i) cold.push(await timeReload(page, entries));
    summary("a reload on the outline: navigation to the frame showing every entry", cold);
  } finally {
    await browser.close();
    await stop(server);
    rmSync(data, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
