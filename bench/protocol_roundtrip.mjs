#!/usr/bin/env node
// The protocol's round trip from the page over `velisk serve`'s WebSocket, in
// Debian's chromium: app.hello, and a one-character text.splice (applied,
// committed and answered). Not a test: prints figures.
// usage: node bench/protocol_roundtrip.mjs BUILD_DIR [--calls N]
import { resolve } from "node:path";
import { option, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const calls = option(args, "--calls", 500);

function main() {
  return withServedBrowser(build, { prefix: "velisk-bench-protocol-" }, async ({ browser, address }) => {
    const page = await browser.newPage();
    await page.goto(address);
    await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
    const figures = await page.evaluate(async (n) => {
      const socket = new WebSocket(`ws://${location.host}/ws`);
      await new Promise((r) => (socket.onopen = r));
      const waiting = new Map();
      socket.onmessage = (e) => {
        const message = JSON.parse(e.data);
        waiting.get(message.id)?.(message.r);
      };
      let id = 0;
      const call = (m, p) =>
        new Promise((resolve) => {
          waiting.set(++id, resolve);
          socket.send(JSON.stringify({ id, m, p }));
        });
      const timed = async (make) => {
        const times = [];
        for (let i = 0; i < n; i++) {
          const started = performance.now();
          await make(i);
          times.push(performance.now() - started);
        }
        times.sort((a, b) => a - b);
        return { median: times[Math.floor(n / 2)], p99: times[Math.floor(n * 0.99)] };
      };
      const full = await call("project.full", {});
      const root = full.project.nodes[full.project.rootId];
      const chapter = full.project.nodes[root.children[0]];
      const doc = chapter.children[0];
      let rev = full.revs[doc] ?? 0;
      return {
        hello: await timed(() => call("app.hello", {})),
        splice: await timed(async (i) => {
          const answer = await call("text.splice", { doc, rev, client: "bench", splices: [{ at: i, del: 0, ins: "e" }] });
          rev = answer.rev;
        }),
      };
    }, calls);
    for (const [name, f] of Object.entries(figures)) {
      console.log(`${name}: median ${f.median.toFixed(3)} ms, p99 ${f.p99.toFixed(3)} ms (${calls} calls)`);
    }
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
