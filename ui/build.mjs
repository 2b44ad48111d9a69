// Builds the interface into dist/: the pages and styles as they are, the
// scripts bundled by esbuild. Quiet unless something is wrong.
import { build } from "esbuild";
import { copyFileSync, mkdirSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2] ?? join(root, "dist");

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, "assets"), { recursive: true });
copyFileSync(join(root, "src", "index.html"), join(out, "index.html"));
copyFileSync(join(root, "src", "style.css"), join(out, "assets", "style.css"));
await build({
  entryPoints: [join(root, "src", "main.ts")],
  outfile: join(out, "assets", "main.js"),
  bundle: true,
  format: "esm",
  target: "es2020",
  minify: true,
  logLevel: "warning",
});
