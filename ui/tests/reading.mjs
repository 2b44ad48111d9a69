// End-to-end tests of the reading view ("read", lens "book") on `velisk serve`
// with a fresh data folder, in Debian's chromium. One case per run, named on
// the command line. Exits 77 (skipped) when chromium is not installed. With
// VELISK_ARTIFACTS set, the first case saves the view in its light and dark
// themes, the second with a name dismissed.
// usage: node reading.mjs VELISK_EXECUTABLE CASE
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { findChromium, kSkipped, launch, serve, stop, welcome } from "./harness.mjs";

const catalogue = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "i18n", "data");
const en = JSON.parse(readFileSync(join(catalogue, "en.json"), "utf8"));
const fill = (text, values) => text.replace(/\{([a-z_]+)\}/g, (whole, name) => String(values[name] ?? whole));

class Failure extends Error {}
function expect(ok, what) {
  if (!ok) throw new Failure(what);
}

const ready = (page) => page.waitForSelector('#status[data-state="ready"]', { timeout: 30000 });

// A request through the protocol on a connection of its own, as another
// client of the core would make it; resolves with the answer's result.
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
          if ("e" in answer) reject(new Error(JSON.stringify(answer.e)));
          else resolve(answer.r);
        };
      }),
    { m, p },
  );
}

const kTexts = [
  "The rain had not stopped for three days when Anna finally came down to the river.",
  "Nobody at the mill believed that Anna would ever leave the valley again.",
];

// The seeded scene and a second one, both mentioning Anna mid-sentence; the
// page is then opened on the book. Resolves with the two scenes' ids.
async function openBookOfAnna(page, address) {
  await page.goto(address);
  await ready(page);
  const { project } = await call(page, "project.full");
  const chapter = project.nodes[project.nodes[project.rootId].children[0]];
  const first = chapter.children[0];
  const second = (await call(page, "cmd.newScene", { selection: first })).select;
  await call(page, "project.setContent", { id: first, content: kTexts[0] });
  await call(page, "project.setContent", { id: second, content: kTexts[1] });
  await openBook(page);
  return [first, second];
}

async function openBook(page) {
  await page.click('[data-verb="read"]');
  await page.waitForSelector('.view[data-view="reading"] .reading:not([aria-busy])');
}

const annaRow = '.recurs li[data-name="Anna"]';

const cases = {
  // Anna, capitalised mid-sentence in two scenes, recurs in 2 scenes; the
  // length and the contents are there too.
  async NameInTwoScenes(page, address) {
    await page.setViewportSize({ width: 1280, height: 860 });
    await openBookOfAnna(page, address);
    await page.waitForSelector(annaRow);
    const scenes = await page.textContent(`${annaRow} .recur-scenes`);
    expect(scenes === fill(en.lbl_recurs_many, { scenes: 2 }), `scenes: ${scenes}`);
    const titles = await page.locator(".reading-title").allTextContents();
    expect(JSON.stringify(titles) === JSON.stringify([en.book_length_title, en.book_contents_title, en.book_recurs_title]),
      `sections: ${titles}`);
    const length = await page.textContent(".reading-length");
    expect(length === fill(en.lbl_words_read, { words: 29, read: "1 min" }), `length: ${length}`);
    const lines = await page.locator(".contents-entry .entry-line").allTextContents();
    expect(JSON.stringify(lines) === JSON.stringify(kTexts), `card lines: ${lines}`);
    const dismiss = page.locator(`${annaRow} .recur-dismiss`);
    expect((await dismiss.getAttribute("aria-label")) === fill(en.aria_recurs_dismiss, { name: "Anna" }), "the dismiss button's name");
    expect((await dismiss.getAttribute("title")) === en.tt_recurs_dismiss, "the dismiss button's tooltip");
    const artifacts = process.env.VELISK_ARTIFACTS;
    if (artifacts) {
      await page.screenshot({ path: join(artifacts, "reading-light.png") });
      await page.evaluate(() => (document.documentElement.dataset.theme = "dark"));
      await page.screenshot({ path: join(artifacts, "reading-dark.png") });
    }
  },

  // Dismissing Anna moves it to the dismissed list, which survives a reload;
  // restoring brings it back.
  async DismissSurvivesReload(page, address) {
    await openBookOfAnna(page, address);
    await page.click(`button[aria-label="${fill(en.aria_recurs_dismiss, { name: "Anna" })}"]`);
    await page.waitForSelector('.recurs-dismissed-list li[data-name="Anna"]');
    expect((await page.locator(annaRow).count()) === 0, "Anna is no longer listed as recurring");
    expect((await page.textContent(".reading-empty")) === en.book_recurs_empty, "nothing else recurs");
    expect((await page.textContent(".recurs-dismissed-label")) === en.lbl_recurs_dismissed, "the dismissed list's label");
    if (process.env.VELISK_ARTIFACTS) await page.screenshot({ path: join(process.env.VELISK_ARTIFACTS, "reading-dismissed.png") });
    await page.reload();
    await ready(page);
    await openBook(page);
    await page.waitForSelector('.recurs-dismissed-list li[data-name="Anna"]');
    await page.click(`button[aria-label="${fill(en.aria_recurs_restore, { name: "Anna" })}"]`);
    await page.waitForSelector(annaRow);
    expect((await page.locator(".recurs-dismissed").count()) === 0, "nothing is dismissed any more");
  },

  // An entry of the contents selects its scene and opens the write view.
  async ContentsOpenTheWriteView(page, address) {
    const [, second] = await openBookOfAnna(page, address);
    await page.click(`.contents-entry[data-id="${second}"]`);
    await page.waitForSelector('[data-verb="write"][aria-pressed="true"]');
    await page.waitForSelector(`#binder li[data-id="${second}"] > .row[aria-current="true"]`);
  },
};

async function main() {
  const [executable, name] = process.argv.slice(2);
  const run = cases[name];
  if (!run) throw new Error(`unknown case: ${name}`);
  const browserPath = findChromium();
  if (!browserPath) {
    console.log("ui reading: skipped, chromium is not installed (or set VELISK_CHROMIUM)");
    return kSkipped;
  }
  const dataDir = mkdtempSync(join(tmpdir(), "velisk-reading-"));
  let server;
  let browser;
  try {
    const started = await serve(executable, dataDir);
    server = started.server;
    browser = await launch(browserPath);
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await welcome(page, started.address);
    await run(page, started.address);
    expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
    return 0;
  } catch (error) {
    if (!(error instanceof Failure)) throw error;
    console.error(`ui reading ${name}: ${error.message}`);
    return 1;
  } finally {
    if (browser) await browser.close();
    if (server) await stop(server);
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(`ui reading: ${error.message}`);
    process.exit(1);
  },
);
