// What the page benchmarks share: their options, percentile figures, requests
// on a connection of the page's origin, and a `velisk serve` on a fresh data
// folder with chromium open beside it.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { findChromium, launch, serve, stop } from "../../ui/tests/harness.mjs";

// The number after `name` on the command line, else `fallback`.
export function option(args, name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
}

export function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// "median …, p95 …, max …" of `samples` in ms; `tail` names the upper percentile.
export function figures(samples, { tail = 95, digits = 2 } = {}) {
  const sorted = [...samples].sort((a, b) => a - b);
  const ms = (x) => `${x.toFixed(digits)} ms`;
  return `median ${ms(percentile(sorted, 50))}, p${tail} ${ms(percentile(sorted, tail))}, max ${ms(sorted[sorted.length - 1])}`;
}

// Prints one line of figures for `samples`, named.
export function summary(name, samples, tail = 95) {
  console.log(`${name}: ${figures(samples, { tail, digits: 1 })} (${samples.length} samples)`);
}

// Runs requests one after the other on a connection of the page's origin;
// resolves with their results.
export function requests(page, list) {
  return page.evaluate(
    (list) =>
      new Promise((resolve, reject) => {
        const socket = new WebSocket(`ws://${location.host}/ws`);
        const results = [];
        const next = () => {
          if (results.length === list.length) {
            socket.close();
            resolve(results);
            return;
          }
          socket.send(JSON.stringify({ id: results.length + 1, m: list[results.length].m, p: list[results.length].p ?? {} }));
        };
        socket.onerror = () => reject(new Error("no socket"));
        socket.onopen = next;
        socket.onmessage = (e) => {
          const answer = JSON.parse(e.data);
          if (answer.id !== results.length + 1) return;
          if ("e" in answer) reject(new Error(JSON.stringify(answer.e)));
          results.push(answer.r);
          next();
        };
      }),
    list,
  );
}

// The times (ms) of `runs` requests `m` with `p`, one after the other on one
// open connection of the page's origin: from each request sent to its answer.
export function roundTrips(page, m, p, runs) {
  return page.evaluate(
    ({ m, p, runs }) =>
      new Promise((resolve) => {
        const socket = new WebSocket(`ws://${location.host}/ws`);
        const times = [];
        let start = 0;
        const ask = () => {
          start = performance.now();
          socket.send(JSON.stringify({ id: times.length + 1, m, p }));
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
    { m, p, runs },
  );
}

// A new page of 1280 by 800 on `address`, once the page says it is ready.
export async function openPage(browser, address) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(address);
  await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
  return page;
}

// Serves a fresh data folder named after `prefix` with chromium open, runs
// `body({ browser, address, data })`, then closes both and removes the folder.
// `novel` (the arguments of bench/make_novel_box after the folder, or null for
// none) fills the folder first; `stdio` is where that tool's output goes.
export async function withServedBrowser(build, { prefix, novel = null, stdio = "inherit" }, body) {
  const browserPath = findChromium();
  if (!browserPath) throw new Error("no chromium on PATH (or VELISK_CHROMIUM)");
  const data = mkdtempSync(join(tmpdir(), prefix));
  try {
    if (novel) execFileSync(join(build, "bench", "make_novel_box"), [data, ...novel], { stdio });
    const { server, address } = await serve(join(build, "host", "velisk"), data);
    try {
      const browser = await launch(browserPath);
      try {
        return await body({ browser, address, data });
      } finally {
        await browser.close();
      }
    } finally {
      await stop(server);
    }
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}
