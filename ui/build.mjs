// Builds the interface into dist/: the pages and styles as they are, the
// scripts bundled by esbuild. The message tables come from the catalogue's
// JSON files through the i18n generator, written beside dist/ (generated/) and
// bundled under the module name "velisk:messages". Quiet unless something is wrong.
// usage: node build.mjs [DIST]
import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { writeNotices } from "./notices.mjs";

const root = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(root, "dist"));
const generated = join(dirname(out), "generated");
const messages = join(generated, "messages.js");
// The editor rules module, built into generated/ by ui/wasm before this runs.
const editorRules = join(generated, "velisk_editor_rules.js");

mkdirSync(generated, { recursive: true });
execFileSync(process.execPath, [
  join(root, "..", "i18n", "tools", "make_js_tables.mjs"),
  join(root, "..", "i18n", "data"),
  messages,
]);

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, "assets"), { recursive: true });
copyFileSync(join(root, "src", "index.html"), join(out, "index.html"));
copyFileSync(join(root, "src", "style.css"), join(out, "assets", "style.css"));
writeNotices(join(out, "NOTICES.txt"));
await build({
  entryPoints: [join(root, "src", "main.ts")],
  outfile: join(out, "assets", "main.js"),
  bundle: true,
  format: "esm",
  target: "es2020",
  minify: true,
  plugins: [
    {
      name: "messages",
      setup(b) {
        b.onResolve({ filter: /^velisk:messages$/ }, () => ({ path: messages }));
        b.onResolve({ filter: /^velisk:editor-rules$/ }, () => ({ path: editorRules }));
      },
    },
  ],
  logLevel: "warning",
});
