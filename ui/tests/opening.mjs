// End-to-end tests of how the window tells the box's opening, on `velisk
// serve` in Debian's chromium: a box file with one flipped bit is kept under
// its new name and the window says so; a box that cannot be read now shows
// the card with "try again", and nothing is written until it opens. Each case
// prepares the data folder between two runs of the server. Exits 77
// (skipped) without chromium. With VELISK_ARTIFACTS set, saves screenshots.
// usage: node opening.mjs VELISK_EXECUTABLE CASE
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { findChromium, kSkipped, launch, serve, stop, welcome } from "./harness.mjs";
import { call, en, expect, fill, Failure, ready } from "./page_helpers.mjs";

const artifacts = process.env.VELISK_ARTIFACTS;

// CRC32 (zlib's), as the journal's records carry it.
function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

// One journal record: checked length, then the payload and its check.
function journalRecord(payload) {
  const length = Buffer.alloc(4);
  length.writeUInt32LE(payload.length);
  const head = Buffer.alloc(12);
  length.copy(head, 0);
  head.writeUInt32LE(crc32(length), 4);
  head.writeUInt32LE(crc32(payload), 8);
  return Buffer.concat([head, payload]);
}

// Serves `dataDir`, runs `body(page, address)` in a fresh page, then stops.
async function withServer(executable, browser, dataDir, body) {
  const { server, address } = await serve(executable, dataDir);
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  try {
    await body(page, address);
    expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
  } finally {
    await page.close();
    await stop(server);
  }
}

const cases = {
  async KeptFileIsNamed(executable, browser, dataDir) {
    await withServer(executable, browser, dataDir, (page, address) => welcome(page, address));
    const box = join(dataDir, "tavlo", "project.tavlo");
    const bytes = readFileSync(box);
    bytes[Math.floor(bytes.length / 2)] ^= 0x10; // one flipped bit
    writeFileSync(box, bytes);
    await withServer(executable, browser, dataDir, async (page, address) => {
      await page.goto(address);
      await ready(page);
      const banner = await page.waitForSelector(".opening-banner:not([hidden])");
      const kept = readdirSync(join(dataDir, "tavlo")).find((n) => /^project\.unreadable-\d{4}-\d\d-\d\d\.tavlo$/.test(n));
      expect(kept !== undefined, `the kept file: ${readdirSync(join(dataDir, "tavlo"))}`);
      const text = await banner.textContent();
      expect(text.includes(fill(en.opening_kept, { name: kept })), `the message names the kept file: ${text}`);
      expect(text.includes(join(dataDir, "tavlo", kept)), `and its whole path: ${text}`);
      expect(readFileSync(join(dataDir, "tavlo", kept)).equals(bytes), "kept byte for byte");
      if (artifacts) await page.screenshot({ path: join(artifacts, "opening-kept.png") });
      await page.click('.opening-banner [data-action="close"]');
      await page.waitForSelector(".opening-banner", { state: "hidden" });
    });
  },

  // A journal record that passes its check but does not open: the box opens
  // read-only, the journal untouched, until the writer edits anyway.
  async HeldUntilTheWriterChooses(executable, browser, dataDir) {
    await withServer(executable, browser, dataDir, (page, address) => welcome(page, address));
    const journal = join(dataDir, "tavlo", "project.tavlo.journal");
    const held = Buffer.concat([readFileSync(journal), journalRecord(Buffer.from("opens as nothing"))]);
    writeFileSync(journal, held);
    await withServer(executable, browser, dataDir, async (page, address) => {
      await page.goto(address);
      await ready(page);
      const banner = await page.waitForSelector(".opening-banner:not([hidden])");
      expect((await banner.textContent()).includes(en.opening_held_record), "the banner says why");
      await page.waitForSelector(".binder-new", { state: "hidden" });
      if (artifacts) await page.screenshot({ path: join(artifacts, "opening-held.png") });
      expect(readFileSync(journal).equals(held), "the journal is untouched");
      await page.click('.opening-banner [data-action="edit"]');
      await page.waitForSelector(".opening-banner", { state: "hidden" });
      await page.waitForSelector(".binder-new:not([hidden])");
      expect((await call(page, "project.full")).readOnly === false, "the box is writable again");
      const copies = readdirSync(join(dataDir, "tavlo")).filter((n) => n.includes(".unreadable-"));
      expect(copies.length === 1 && readFileSync(join(dataDir, "tavlo", copies[0])).equals(held), `kept: ${copies}`);
    });
  },

  async CouldNotReadTryAgain(executable, browser, dataDir) {
    const folder = join(dataDir, "tavlo");
    writeFileSync(folder, "a file where the box folder goes");
    await withServer(executable, browser, dataDir, async (page, address) => {
      await page.goto(address);
      const card = await page.waitForSelector(".opening-failure .card", { timeout: 30000 });
      const text = await card.textContent();
      expect(text.includes(en.opening_failed_title) && text.includes(en.opening_failed_io), `the card: ${text}`);
      expect(text.includes(folder), `the card names the file: ${text}`);
      if (artifacts) await page.screenshot({ path: join(artifacts, "opening-failed.png") });
      expect(statSync(folder).isFile(), "nothing moved or written");
      rmSync(folder);
      await page.click('.opening-failure [data-action="retry"]');
      await ready(page);
      expect(existsSync(join(folder, "project.tavlo")), "the box opened and was saved");
    });
  },
};

const [executable, name] = process.argv.slice(2);
async function main() {
  const run = cases[name];
  if (!run) throw new Error(`unknown case: ${name}`);
  const browserPath = findChromium();
  if (!browserPath) {
    console.log("opening: skipped, chromium is not installed (or set VELISK_CHROMIUM)");
    return kSkipped;
  }
  const dataDir = mkdtempSync(join(tmpdir(), "velisk-e2e-"));
  const browser = await launch(browserPath);
  try {
    await run(executable, browser, dataDir);
    return 0;
  } catch (error) {
    if (!(error instanceof Failure)) throw error;
    console.error(`opening ${name}: ${error.message}`);
    return 1;
  } finally {
    await browser.close();
    rmSync(dataDir, { recursive: true, force: true });
  }
}
main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(`opening: ${error.message}`);
    process.exit(1);
  },
);
