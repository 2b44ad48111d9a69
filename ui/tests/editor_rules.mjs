// The page's editor rules (src/editor/rules.ts on the WebAssembly module) give
// the answers of the shared table the native tests check, case by case.
// Bundles rules.ts with esbuild for node, the module resolved to MODULE.
// usage: node editor_rules.mjs MODULE CASES_JSON  (exit 77 when MODULE is missing)
import { build } from "esbuild";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

const [modulePath, casesPath] = process.argv.slice(2);
if (!modulePath || !existsSync(modulePath)) {
  console.log("editor rules module not built: skipped");
  process.exit(77);
}
const cases = JSON.parse(readFileSync(casesPath, "utf8"));
const ui = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = mkdtempSync(join(tmpdir(), "velisk-editor-rules-"));
let rules;

before(async () => {
  await build({
    entryPoints: [join(ui, "src", "editor", "rules.ts")],
    outfile: join(out, "rules.mjs"),
    bundle: true,
    platform: "node",
    format: "esm",
    plugins: [
      {
        name: "editor-rules",
        setup(b) {
          b.onResolve({ filter: /^velisk:editor-rules$/ }, () => ({ path: modulePath }));
        },
      },
    ],
    logLevel: "warning",
  });
  rules = await import(pathToFileURL(join(out, "rules.mjs")).href);
  await rules.loadEditorRules();
});
after(() => rmSync(out, { recursive: true, force: true }));

const nameOf = (c) => c.name ?? JSON.stringify(c.text);

describe("the page and the core agree", () => {
  test("loading again is the same load", async () => {
    assert.equal(rules.editorRulesLoaded(), true);
    await rules.loadEditorRules();
  });
  test("typography", () => {
    for (const c of cases.typography) {
      const got = rules.applyTypography(c.text, c.typedAt, c.caret, c.language);
      assert.deepEqual(got, { text: c.expect.text, selection: { start: c.expect.caret, end: c.expect.caret } }, nameOf(c));
    }
  });
  test("italic toggle", () => {
    for (const c of cases.italic) {
      const got = rules.toggleItalic(c.text, { start: c.start, end: c.end });
      assert.deepEqual(got, { text: c.expect.text, selection: { start: c.expect.start, end: c.expect.end } }, nameOf(c));
    }
  });
  test("French display spacing", () => {
    for (const c of cases.frenchSpacing) assert.equal(rules.frenchDisplaySpacing(c.text), c.expect, nameOf(c));
  });
  test("selection after a change from outside", () => {
    for (const c of cases.selectionAfterChange) {
      const got = rules.selectionAfterChange(c.before, c.after, { start: c.start, end: c.end }, c.keepPlace);
      assert.deepEqual(got, c.expect, nameOf(c));
    }
  });
  test("emphasis spans", () => {
    for (const c of cases.emphasisSpans) {
      const got = rules.emphasisSpans(c.text).map((s) => [s.start, s.end, s.marker]);
      assert.deepEqual(got, c.expect, nameOf(c));
    }
  });
  test("editor runs cover the text and mark each span's markers", () => {
    for (const c of cases.emphasisSpans) {
      const runs = rules.editorRuns(c.text);
      assert.equal(runs.map((r) => c.text.slice(r.start, r.end)).join(""), c.text, nameOf(c));
      const markers = runs.filter((r) => r.kind === "marker").map((r) => r.start);
      assert.deepEqual(markers, c.expect.flatMap(([start, end]) => [start, end - 1]).sort((a, b) => a - b), nameOf(c));
    }
  });
  test("splices", () => {
    const s = cases.splices;
    for (const c of s.apply) {
      const got = rules.applySplices(c.text, c.splices);
      assert.deepEqual(got.ok ? got.text : null, c.expect, nameOf(c));
      if (!got.ok) assert.notEqual(got.error, "", nameOf(c));
    }
    for (const c of s.between) assert.deepEqual(rules.splicesBetween(c.before, c.after), c.expect, nameOf(c));
    for (const c of s.compose) assert.deepEqual(rules.composeSplices(c.first, c.second), c.expect, nameOf(c));
    for (const c of s.transform) {
      assert.deepEqual(rules.transformSplices(c.mine, c.theirs, c.mineFirst), c.expect, nameOf(c));
    }
  });
});
