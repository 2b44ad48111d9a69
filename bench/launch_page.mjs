#!/usr/bin/env node
// From opening the page to the first screen of the whole book's text, in
// Debian's chromium on `velisk serve`, on the generated novel (300 scenes,
// 600,000 words; `--scenes 600` for 1.2 million): the page loads, connects,
// reads the box and draws the write view with the Manuscript selected; timed
// from the navigation's start to the first frame painted with a scene's text
// on screen. Not a test: prints figures.
// usage: node bench/launch_page.mjs BUILD_DIR [--scenes N] [--runs N] [--profile]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { findChromium, launch, serve, stop } from "../ui/tests/harness.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const scenes = option("--scenes", 300);
const runs = option("--runs", 5);
const profile = args.includes("--profile");

function call(page, m, p = {}) {
  return page.evaluate(
    ({ m, p }) =>
      new Promise((resolve, reject) => {
        const socket = new WebSocket(`ws://${location.host}/ws`);
        socket.onerror = () => reject(new Error("no socket"));
        socket.onopen = () => socket.send(JSON.stringify({ id: 1, m, p }));
        socket.onmessage = (e) => {
          const answer = JSON.parse(e.data);
          if (answer.id !== 1) return;
          socket.close();
          resolve(answer.r);
        };
      }),
    { m, p },
  );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const browserPath = findChromium();
  if (!browserPath) throw new Error("no chromium on PATH (or VELISK_CHROMIUM)");
  const data = mkdtempSync(join(tmpdir(), "velisk-bench-launch-"));
  execFileSync(join(build, "bench", "make_novel_box"), [data, "--scenes", String(scenes)], { stdio: "inherit" });
  const { server, address } = await serve(join(build, "host", "velisk"), data);
  const browser = await launch(browserPath);
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(address);
    await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
    const { project } = await call(page, "project.full");
    for (const [key, value] of [["tavlo.welcomed", "1"], ["tavlo.view", "write"], ["tavlo.sel", project.rootId]]) {
      await call(page, "kv.set", { key, value });
    }
    const firstText = [];
    // --profile: the functions with the most self time during each launch.
    const cdp = profile ? await page.context().newCDPSession(page) : null;
    for (let i = 0; i < runs; i++) {
      await page.goto("about:blank");
      if (cdp) { await cdp.send("Profiler.enable"); await cdp.send("Profiler.setSamplingInterval", { interval: 200 }); await cdp.send("Profiler.start"); }
      await page.goto(address);
      // The first frame painted once a scene's text is in view.
      const ms = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const check = () => {
              const p = document.querySelector(".write .surface p");
              const box = p?.getBoundingClientRect();
              if (p && p.textContent && box.top < innerHeight && box.bottom > 0) {
                requestAnimationFrame(() => resolve(performance.now()));
                return;
              }
              requestAnimationFrame(check);
            };
            check();
          }),
      );
      firstText.push(ms);
      if (cdp) {
        const { profile } = await cdp.send("Profiler.stop");
        const self = new Map();
        const byId = new Map(profile.nodes.map((n) => [n.id, n]));
        profile.samples.forEach((id, k) => {
          const f = byId.get(id).callFrame;
          const name = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.lineNumber}:${f.columnNumber}`;
          self.set(name, (self.get(name) ?? 0) + (profile.timeDeltas[k] ?? 0) / 1000);
        });
        for (const [name, t] of [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 14)) console.log(`  ${t.toFixed(1).padStart(7)} ms ${name}`);
      }
    }
    console.log(`${scenes} scenes: first text on screen ${median(firstText).toFixed(0)} ms median of ${runs} (${firstText.map((t) => t.toFixed(0)).join(", ")})`);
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
