// Runs the interface's DOM-free tests (src/**/*.test.ts): bundles each with
// esbuild for node into a temporary folder and runs them with node's test runner.
// usage: node logic.mjs
import { build } from "esbuild";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const src = join(dirname(fileURLToPath(import.meta.url)), "..", "src");
const tests = readdirSync(src, { recursive: true })
  .filter((f) => f.endsWith(".test.ts"))
  .map((f) => join(src, f));
const out = mkdtempSync(join(tmpdir(), "velisk-ui-logic-"));
try {
  await build({
    entryPoints: tests,
    outdir: out,
    outbase: src,
    bundle: true,
    platform: "node",
    format: "esm",
    outExtension: { ".js": ".mjs" },
    logLevel: "warning",
  });
  const built = tests.map((t) => join(out, relative(src, t).replace(/\.ts$/, ".mjs")));
  const run = spawnSync(process.execPath, ["--test", ...built], { stdio: "inherit" });
  process.exitCode = run.status ?? 1;
} finally {
  rmSync(out, { recursive: true, force: true });
}
