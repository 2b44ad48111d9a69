// What the end-to-end cases of one view share: the catalogue, a failed
// expectation, waiting for the page, a request on a connection of its own,
// and running one named case on `velisk serve` with a fresh data folder.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";
import { findChromium, kSkipped, launch, serve, stop, welcome } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const catalogue = join(here, "..", "..", "i18n", "data");
// The page spells keys out off a Mac ("Ctrl+Shift+I" for "⇧⌘I"): the texts
// the cases expect go through the page's own conversion.
const keys = await build({ entryPoints: [join(here, "..", "src", "logic", "keys.ts")], bundle: true, format: "esm", write: false });
const { platformKeys } = await import(`data:text/javascript;base64,${Buffer.from(keys.outputFiles[0].text).toString("base64")}`);
const mac = process.platform === "darwin";
const shownKeys = (table) => Object.fromEntries(Object.entries(table).map(([k, v]) => [k, platformKeys(v, mac)]));
export const messages = (code) => shownKeys(JSON.parse(readFileSync(join(catalogue, `${code}.json`), "utf8")));
export const en = messages("en");
export const fill = (text, values) => text.replace(/\{([a-z_]+)\}/g, (whole, name) => String(values[name] ?? whole));

export class Failure extends Error {}
export function expect(ok, what) {
  if (!ok) throw new Failure(what);
}

export const ready = (page) => page.waitForSelector('#status[data-state="ready"]', { timeout: 30000 });

// A request through the protocol on a connection of its own, as another
// client of the core would make it; resolves with the answer's result.
export function call(page, m, p = {}) {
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

// Runs the case named on the command line (after the executable) and exits
// 0, 1, or 77 when chromium is not installed. `suite` names the output. The
// writer is welcomed first, except in the cases named in `firstLaunch` (all
// of them when it is true). A case gets the page, the address and the browser.
export function runCase(suite, cases, { firstLaunch = [] } = {}) {
  const [executable, name] = process.argv.slice(2);
  const main = async () => {
    const run = cases[name];
    if (!run) throw new Error(`unknown case: ${name}`);
    const browserPath = findChromium();
    if (!browserPath) {
      console.log(`${suite}: skipped, chromium is not installed (or set VELISK_CHROMIUM)`);
      return kSkipped;
    }
    const dataDir = mkdtempSync(join(tmpdir(), "velisk-e2e-"));
    let server;
    let browser;
    try {
      const started = await serve(executable, dataDir);
      server = started.server;
      browser = await launch(browserPath);
      const page = await browser.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      if (firstLaunch !== true && !firstLaunch.includes(name)) await welcome(page, started.address);
      await run(page, started.address, browser);
      expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
      return 0;
    } catch (error) {
      if (!(error instanceof Failure)) throw error;
      console.error(`${suite} ${name}: ${error.message}`);
      return 1;
    } finally {
      if (browser) await browser.close();
      if (server) await stop(server);
      rmSync(dataDir, { recursive: true, force: true });
    }
  };
  main().then(
    (code) => process.exit(code),
    (error) => {
      console.error(`${suite}: ${error.message}`);
      process.exit(1);
    },
  );
}
