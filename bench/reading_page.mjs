#!/usr/bin/env node
// How fast the reading view shows the generated novel (600 scenes of 2,000
// words, 1.2 million words, by default), in Debian's chromium on
// `velisk serve`:
// - the first time in a session: from the click on the lens "book" to the
//   frame that shows the length, every entry of the contents and what recurs
//   (the core reads every scene once for its names);
// - again, the texts unchanged;
// - after a keystroke in a scene elsewhere: the first summary that follows;
// - the core's `reading.summary` alone, asked on a connection of its own.
// Not a test: prints figures.
// usage: node bench/reading_page.mjs BUILD_DIR [--scenes N] [--runs N]
import { resolve } from "node:path";
import { call } from "../ui/tests/page_helpers.mjs";
import { openPage, option, roundTrips, summary, withServedBrowser } from "./js/page.mjs";

const args = process.argv.slice(2);
const build = resolve(args[0] ?? "build");
const scenes = option(args, "--scenes", 600);
const runs = option(args, "--runs", 10);

// Clicks the lens "book" and resolves with the time (ms) to the frame after
// the reading view holds `count` entries of contents.
function timeReading(page, count) {
  return page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const start = performance.now();
        const check = () => {
          const list = document.querySelector(".reading .reading-contents");
          if (!list || list.children.length !== count) return false;
          requestAnimationFrame(() => resolve(performance.now() - start));
          return true;
        };
        const observer = new MutationObserver(() => {
          if (check()) observer.disconnect();
        });
        observer.observe(document.querySelector(".view"), { childList: true, subtree: true });
        document.querySelector('[data-lens="reading"]').click();
      }),
    count,
  );
}

async function away(page) {
  await page.click('[data-lens="outline"]');
  await page.waitForSelector('.view[data-view="outline"]');
  await page.waitForTimeout(100);
}

async function main() {
  const first = [];
  const again = [];
  const typed = [];
  let asked = [];
  for (let run = 0; run < runs; ++run) {
    // A new server each run: the first summary of a session.
    const served = { prefix: "velisk-bench-reading-", novel: ["--scenes", String(scenes)], stdio: "ignore" };
    await withServedBrowser(build, served, async ({ browser, address }) => {
      const page = await openPage(browser, address);
      await call(page, "kv.set", { key: "tavlo.welcomed", value: "1" });
      await call(page, "kv.set", { key: "tavlo.view", value: "outline" });
      await page.reload();
      await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
      await page.waitForSelector('.view[data-view="outline"]');
      const { project } = await call(page, "project.full");
      const docs = Object.values(project.nodes).filter((n) => n.kind === "doc" && n.parent !== project.trashId);
      await page.waitForTimeout(300);
      first.push(await timeReading(page, docs.length));
      await away(page);
      again.push(await timeReading(page, docs.length));
      await away(page);
      const scene = docs[Math.floor(docs.length / 2)];
      await call(page, "project.setContent", { id: scene.id, content: `Then Anna said ${scene.content}` });
      typed.push(await timeReading(page, docs.length));
      if (run === 0) asked = await roundTrips(page, "reading.summary", {}, 10);
    });
  }
  console.log(`the novel: ${scenes} scenes`);
  summary("the first time: the lens's click to the frame showing the whole reading view", first);
  summary("again, the texts unchanged", again);
  summary("after a change in one scene", typed);
  summary("reading.summary: request to answer on an open connection", asked);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
