// Smoke test of the served interface: starts `velisk serve`, opens the page in
// Debian's chromium (headless, kept off the network) and waits for the core's
// hello. Exits 77 (skipped) when chromium is not installed.
// usage: node smoke.mjs VELISK_EXECUTABLE
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const kSkipped = 77;

function findChromium() {
  const configured = process.env.VELISK_CHROMIUM;
  if (configured) return existsSync(configured) ? configured : null;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim() || null;
    } catch {
      // not on PATH
    }
  }
  return null;
}

// Starts the server and resolves with its process and address.
function serve(executable, dataDir) {
  const server = spawn(executable, ["serve", "--data-dir", dataDir], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.once("exit", (code) => reject(new Error(`velisk serve exited early (${code})`)));
    createInterface({ input: server.stdout }).once("line", (line) => {
      const match = /^Velisk is served at (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})$/.exec(line);
      if (match) resolve({ server, address: match[1] });
      else reject(new Error(`unexpected first line: ${line}`));
    });
  });
}

// Sends SIGTERM and resolves with the exit code.
function stop(server) {
  if (server.exitCode !== null) return Promise.resolve(server.exitCode);
  const exited = new Promise((resolve) => server.once("exit", resolve));
  server.kill("SIGTERM");
  return exited;
}

// Flags that keep the browser from reaching any other host.
const kOffline = [
  "--no-first-run",
  "--no-default-browser-check",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-default-apps",
  "--disable-domain-reliability",
  "--disable-extensions",
  "--disable-sync",
  "--disable-breakpad",
  "--disable-client-side-phishing-detection",
  "--metrics-recording-only",
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
];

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
    const args = ["--headless", ...kOffline];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    browser = await chromium.launch({ executablePath: browserPath, headless: true, args });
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
    const chapter = await page.textContent('#binder li[data-kind="folder"]');
    const scene = await page.textContent('#binder li[data-kind="doc"]');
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
