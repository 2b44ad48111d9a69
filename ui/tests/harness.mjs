// What the interface's end-to-end tests share: Debian's chromium kept off the
// network, and `velisk serve` on a data folder.
import { spawn, execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

export const kSkipped = 77;

export function findChromium() {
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
export function serve(executable, dataDir) {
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

// Marks the writer of a fresh data folder as welcomed, as a writer past the
// arrival card is: the page is opened once and the flag stored through the
// core. Cases that start from the arrival skip it.
export async function welcome(page, address) {
  await page.goto(address);
  await page.waitForSelector('#status[data-state="ready"]', { timeout: 30000 });
  await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const socket = new WebSocket(`ws://${location.host}/ws`);
        socket.onerror = () => reject(new Error("no socket"));
        socket.onopen = () =>
          socket.send(JSON.stringify({ id: 1, m: "kv.set", p: { key: "tavlo.welcomed", value: "1" } }));
        socket.onmessage = (e) => {
          if (JSON.parse(e.data).id !== 1) return;
          socket.close();
          resolve();
        };
      }),
  );
}

// Sends SIGTERM and resolves with the exit code.
export function stop(server) {
  if (server.exitCode !== null) return Promise.resolve(server.exitCode);
  const exited = new Promise((resolve) => server.once("exit", resolve));
  server.kill("SIGTERM");
  return exited;
}

// Flags that keep the browser from reaching any other host.
export const kOffline = [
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

// Launches the browser headless with the offline flags (--no-sandbox only as root).
export function launch(browserPath) {
  const args = ["--headless", ...kOffline];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: browserPath, headless: true, args });
}
