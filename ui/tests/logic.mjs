// Runs the interface's DOM-free tests (src/**/*.test.ts): bundles each with
// esbuild for node into a temporary folder and runs them with node's test runner.
// usage: node logic.mjs
import { build } from "esbuild";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const ui = join(dirname(fileURLToPath(import.meta.url)), "..");
const src = join(ui, "src");
const tests = readdirSync(src, { recursive: true })
  .filter((f) => f.endsWith(".test.ts"))
  .map((f) => join(src, f));
const out = mkdtempSync(join(tmpdir(), "velisk-ui-logic-"));
try {
  // The message tables, generated as the interface build does.
  const messages = join(out, "messages.js");
  const i18n = join(ui, "..", "i18n");
  spawnSync(process.execPath, [join(i18n, "tools", "make_js_tables.mjs"), join(i18n, "data"), messages], {
    stdio: "inherit",
  });
  await build({
    entryPoints: tests,
    outdir: out,
    outbase: src,
    bundle: true,
    platform: "node",
    format: "esm",
    outExtension: { ".js": ".mjs" },
    plugins: [
      {
        name: "messages",
        setup(b) {
          b.onResolve({ filter: /^velisk:messages$/ }, () => ({ path: messages }));
        },
      },
    ],
    logLevel: "warning",
  });
  const built = tests.map((t) => join(out, relative(src, t).replace(/\.ts$/, ".mjs")));
  const run = spawnSync(process.execPath, ["--test", ...built], { stdio: "inherit" });
  process.exitCode = run.status ?? 1;
} finally {
  rmSync(out, { recursive: true, force: true });
}
