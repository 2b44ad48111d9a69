#!/usr/bin/env node
// From opening the page to the first screen of the whole book's text, in
// Debian's chromium on `velisk serve`, on the generated novel (300 scenes,
// 600,000 words; `--scenes 600` for 1.2 million): the page loads, connects,
// reads the box and draws the write view with the Manuscript selected; timed
// from the navigation's start to the first frame painted with a scene's text
// on screen. Not a test: prints figures.
// The box is typed (each scene as its appends, one commit each, a checkpoint
// per chapter; `--typed 0` for texts written at once). Then the core's part,
// timed from the page: the box's outline, the whole project, and every text
// in the page's chunks.
// usage: node bench/launch_page.mjs BUILD_DIR [--scenes N] [--runs N] [--typed 0|1] [--profile]
import { resolve } from "node:path";
import { openPage, option, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const scenes = option(args, "--scenes", 300);
const runs = option(args, "--runs", 5);
const profile = args.includes("--profile");
const typed = option(args, "--typed", 1);

// The core's answer times from the page (ms, median of `runs`), one socket:
// the outline, the whole project, every text asked 64 docs at a time, and
// the binder's rows.
function coreTimes(page, runs) {
  return page.evaluate(
    (runs) =>
      new Promise((resolve, reject) => {
        const socket = new WebSocket(`ws://${location.host}/ws`);
        let next = 1;
        const waiting = new Map();
        const ask = (m, p = {}) =>
          new Promise((done) => {
            const id = next++;
            waiting.set(id, done);
            socket.send(JSON.stringify({ id, m, p }));
          });
        socket.onmessage = (e) => {
          const answer = JSON.parse(e.data);
          waiting.get(answer.id)?.(answer.r);
          waiting.delete(answer.id);
        };
        socket.onerror = () => reject(new Error("no socket"));
        const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
        const timed = async (task) => {
          const times = [];
          let value;
          for (let i = 0; i < runs; i++) {
            const start = performance.now();
            value = await task();
            times.push(performance.now() - start);
          }
          return [median(times), value];
        };
        socket.onopen = async () => {
          const [outline, tree] = await timed(() => ask("project.full", { texts: false }));
          const [full] = await timed(() => ask("project.full"));
          const view = { selected: tree.project.rootId, multi: null, cursorScene: null, foldersOnly: false };
          const [binder] = await timed(() => ask("binder.follow", view));
          const docs = Object.values(tree.project.nodes).filter((n) => n.kind === "doc").map((n) => n.id);
          const [texts] = await timed(async () => {
            for (let i = 0; i < docs.length; i += 64) await ask("text.get", { docs: docs.slice(i, i + 64) });
          });
          socket.close();
          resolve({ outline, full, texts, binder });
        };
      }),
    runs,
  );
}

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

function main() {
  const novel = ["--scenes", String(scenes), "--typed", String(typed)];
  return withServedBrowser(build, { prefix: "velisk-bench-launch-", novel }, async ({ browser, address }) => {
    const page = await openPage(browser, address);
    const { project } = await call(page, "project.full");
    const { total } = await call(page, "versions.list", {});
    console.log(`  the box: ${scenes} scenes, ${typed ? "typed" : "written at once"}, ${total} checkpoints`);
    for (const [key, value] of [["tavlo.welcomed", "1"], ["tavlo.view", "write"], ["tavlo.sel", project.rootId]]) {
      await call(page, "kv.set", { key, value });
    }
    const firstText = [];
    // The page's marks on the way (connected, shell, mounted).
    const steps = {};
    // --profile: the functions with the most self time during each launch.
    const cdp = profile ? await page.context().newCDPSession(page) : null;
    // The tasks longer than 50 ms while the page is open (after the first
    // text: while the rest of the texts arrive).
    await page.addInitScript(() => {
      globalThis.veliskLongTasks = [];
      new PerformanceObserver((list) => globalThis.veliskLongTasks.push(...list.getEntries().map((e) => [e.startTime, e.duration]))).observe({ type: "longtask", buffered: true });
    });
    const longestAfter = [];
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
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            // (a page without its marks, an older one, is not waited for)
            const check = () =>
              performance.getEntriesByName("velisk:texts").length > 0 || performance.getEntriesByName("velisk:mounted").length === 0
                ? resolve()
                : setTimeout(check, 20);
            check();
          }),
      );
      longestAfter.push(await page.evaluate((from) => Math.max(0, ...globalThis.veliskLongTasks.filter(([at]) => at > from).map(([, d]) => d)), ms));
      const marks = await page.evaluate(() => performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]));
      for (const [name, at] of marks) (steps[name] ??= []).push(at);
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
        // And with the time of what each calls (a function counted once per sample).
        const parent = new Map();
        for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
        const total = new Map();
        profile.samples.forEach((id, k) => {
          const seen = new Set();
          for (let at = id; at !== undefined; at = parent.get(at)) {
            const f = byId.get(at).callFrame;
            if (!f.url.endsWith("main.js")) continue;
            const name = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.lineNumber}:${f.columnNumber}`;
            if (seen.has(name)) continue;
            seen.add(name);
            total.set(name, (total.get(name) ?? 0) + (profile.timeDeltas[k] ?? 0) / 1000);
          }
        });
        console.log("  with callees:");
        for (const [name, t] of [...total.entries()].sort((a, b) => b[1] - a[1]).slice(0, 24)) console.log(`  ${t.toFixed(1).padStart(7)} ms ${name}`);
      }
    }
    const core = await coreTimes(page, runs);
    console.log(
      `  the core from the page: outline ${core.outline.toFixed(1)} ms, whole project ${core.full.toFixed(1)} ms, every text in chunks ${core.texts.toFixed(1)} ms, binder.follow ${core.binder.toFixed(1)} ms`,
    );
    const stepText = Object.entries(steps).map(([name, ats]) => `${name.replace("velisk:", "")} ${median(ats).toFixed(0)}`).join(", ");
    if (stepText) console.log(`  steps (median ms from navigation): ${stepText}; the longest task after the first text ${median(longestAfter).toFixed(0)} ms`);
    console.log(`${scenes} scenes: first text on screen ${median(firstText).toFixed(0)} ms median of ${runs} (${firstText.map((t) => t.toFixed(0)).join(", ")})`);
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
