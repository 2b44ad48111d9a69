#!/usr/bin/env node
// How fast the write view answers the writer on the generated novel (300
// scenes of 2,000 words), in Debian's chromium on `velisk serve`:
// - the time from a key press to the frame that shows its character, with a
//   chapter open and with the whole book open (surfaces only near the
//   viewport);
// - the time to open the whole book in the write view.
// A key's time runs from its keydown to the paint of the next frame after
// its input event, measured in the page; keys are typed one at a time.
// Not a test: prints figures.
// usage: node bench/editor_latency.mjs BUILD_DIR [--keys N] [--runs N]
import { resolve } from "node:path";
import { call } from "../ui/tests/page_helpers.mjs";
import { openPage, option, summary, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const keys = option(args, "--keys", 200);
const runs = option(args, "--runs", 5);
// --profile: print where the page spends its time while typing.
const profile = args.includes("--profile");

// Installs the measure: keydown (first listener) to the paint after the input.
async function instrument(page) {
  await page.evaluate(() => {
    window.__keyTimes = [];
    if (window.__instrumented) return;
    window.__instrumented = true;
    let started = 0;
    document.addEventListener("keydown", () => (started = performance.now()), { capture: true });
    document.addEventListener(
      "input",
      () => {
        const from = started;
        requestAnimationFrame(() => {
          // A message posted from a frame callback runs after that frame's paint.
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.__keyTimes.push(performance.now() - from);
          channel.port2.postMessage(0);
        });
      },
      { capture: true },
    );
  });
}

// A fixed-seed generator (mulberry32), so runs draw the same delays.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Types `count` keys, one at a time, each after the previous one's paint.
// With `atRandom`, each key then waits a random part of a 60 Hz frame, so
// keys land anywhere in a frame, as a writer's do; without, a key is sent
// right after a frame began, which makes it wait almost a whole frame.
async function typeMeasured(page, count, atRandom) {
  await instrument(page);
  const draw = random(7);
  for (let i = 0; i < count; i++) {
    if (atRandom) await new Promise((r) => setTimeout(r, draw() * (1000 / 60)));
    await page.keyboard.press(i % 12 === 11 ? "Space" : "e");
    // Polled from a function, not a string: the page's policy forbids eval.
    await page.evaluate(
      (n) =>
        new Promise((resolve) => {
          const check = () => (window.__keyTimes.length >= n ? resolve(null) : requestAnimationFrame(check));
          check();
        }),
      i + 1,
    );
  }
  return page.evaluate(() => window.__keyTimes);
}

// Selects `id` at start (the stored selection) and opens the write view.
async function openAt(page, address, id) {
  await call(page, "kv.set", { key: "tavlo.sel", value: id });
  const started = Date.now();
  await page.goto(address);
  await page.waitForSelector(".write .surface", { timeout: 60000 });
  return Date.now() - started;
}

async function focusFirstSurface(page) {
  const surface = page.locator(".write .surface").first();
  await surface.click();
  await page.keyboard.press("End");
}

// The functions with the most self time, from a CPU profile.
function printProfile(cpu) {
  const self = new Map();
  const byId = new Map(cpu.nodes.map((n) => [n.id, n]));
  const dt = cpu.timeDeltas;
  cpu.samples.forEach((id, i) => {
    const frame = byId.get(id).callFrame;
    const name = `${frame.functionName || "(anonymous)"} ${frame.url.split("/").pop()}:${frame.lineNumber}`;
    self.set(name, (self.get(name) ?? 0) + (dt[i] ?? 0) / 1000);
  });
  const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 15);
  for (const [name, ms] of top) console.log(`  ${ms.toFixed(1).padStart(8)} ms  ${name}`);
}

// Types in the first surface of the open flow both ways and prints the
// figures (with --profile, where the page spent its time).
async function measureTyping(page, what) {
  await focusFirstSurface(page);
  const cdp = profile ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.start");
  }
  summary(`key to paint, ${what}, keys at random moments`, await typeMeasured(page, keys, true), 99);
  summary(`key to paint, ${what}, keys right after a frame`, await typeMeasured(page, keys, false), 99);
  if (cdp) printProfile((await cdp.send("Profiler.stop")).profile);
}

function main() {
  return withServedBrowser(build, { prefix: "velisk-bench-editor-", novel: [] }, async ({ browser, address }) => {
    const page = await openPage(browser, address);
    await call(page, "kv.set", { key: "tavlo.welcomed", value: "1" });
    await call(page, "kv.set", { key: "tavlo.view", value: "write" });
    const { project } = await call(page, "project.full");
    const root = project.nodes[project.rootId];
    const chapter = root.children[0];

    await openAt(page, address, chapter);
    await measureTyping(page, "a chapter open");

    const opens = [];
    for (let i = 0; i < runs; i++) {
      await call(page, "kv.set", { key: "tavlo.sel", value: chapter });
      await page.goto(address);
      await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
      // From choosing the book (its title in the binder) to the frame that
      // shows its flow.
      opens.push(
        await page.evaluate(async () => {
          const started = performance.now();
          document.querySelector(".book-title")?.click();
          // The book's flow holds more rows than the chapter shown before it.
          const bookShown = () =>
            document.querySelectorAll(".write .scene-row").length > 10 &&
            document.querySelector(".write .flow .surface") !== null;
          while (!bookShown()) {
            await new Promise((r) => requestAnimationFrame(r));
          }
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          return performance.now() - started;
        }),
      );
    }
    summary("open the whole book", opens, 99);

    await openAt(page, address, project.rootId);
    await measureTyping(page, "the whole book open");
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
