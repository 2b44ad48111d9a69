// Smoke test of the served interface: starts `velisk serve`, opens the page in
// Debian's chromium (headless, kept off the network) and waits for the core's
// hello. Exits 77 (skipped) when chromium is not installed.
// usage: node smoke.mjs VELISK_EXECUTABLE
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { findChromium, kSkipped, launch, serve, stop } from "./harness.mjs";

async function main() {
  const executable = process.argv[2];
  const browserPath = findChromium();
  if (!browserPath) {
    console.log("ui smoke: skipped, chromium is not installed (scripts/setup.sh installs it, or set VELISK_CHROMIUM)");
    return kSkipped;
  }
  const dataDir = mkdtempSync(join(tmpdir(), "velisk-smoke-"));
  let server;
  let browser;
  try {
    const started = await serve(executable, dataDir);
    server = started.server;
    browser = await launch(browserPath);
    const page = await browser.newPage();
    await page.goto(started.address);
    await page.waitForSelector('#status[data-state="ready"], #status[data-state="failed"]', {
      timeout: 30000,
    });
    const text = await page.textContent("#status");
    if (!/^Velisk \d+\.\d+\.\d+$/.test(text ?? "")) {
      console.error(`ui smoke: the page shows "${text}"`);
      return 1;
    }
    // The seeded box of a fresh data folder: one chapter holding one scene.
    const chapter = await page.textContent('#binder li[data-kind="folder"] .title');
    const scene = await page.textContent('#binder li[data-kind="doc"] .title');
    if (!chapter?.startsWith("Chapter 1") || scene !== "Scene 1") {
      console.error(`ui smoke: the binder shows "${chapter}" / "${scene}"`);
      return 1;
    }
    if (process.env.VELISK_ARTIFACTS) {
      await page.screenshot({ path: `${process.env.VELISK_ARTIFACTS}/served-page.png` });
    }
    // The page's own requests after the first one rely on the cookie: a reload
    // without the token in the address still reaches the core.
    await page.goto(started.address.replace(/\?token=.*$/, ""));
    await page.waitForSelector('#status[data-state="ready"]', { timeout: 30000 });
    await browser.close();
    browser = undefined;
    // A clean stop on SIGTERM exits 0.
    const code = await stop(server);
    server = undefined;
    if (code !== 0) {
      console.error(`ui smoke: velisk serve exited with ${code} on SIGTERM`);
      return 1;
    }
    return 0;
  } finally {
    if (browser) await browser.close();
    if (server) await stop(server);
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(`ui smoke: ${error.message}`);
    process.exit(1);
  },
);
