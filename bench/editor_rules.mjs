#!/usr/bin/env node
// How big the page's editor rules module is and how long one call takes from
// JavaScript: as-you-type typography (on a paragraph and on a whole scene),
// emphasis spans of a paragraph, the italic toggle. Not a test: prints figures.
// usage: node bench/editor_rules.mjs [MODULE]
//   MODULE defaults to build-editor/ui/generated/velisk_editor_rules.js
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const path = resolve(process.argv[2] ?? join(repo, "build-editor", "ui", "generated", "velisk_editor_rules.js"));
if (!existsSync(path)) {
  console.error(`no module at ${path}: build the tree first (cmake --build <dir>)`);
  process.exit(1);
}
const bytes = readFileSync(path);
console.log(`module: ${bytes.length} bytes, ${gzipSync(bytes, { level: 9 }).length} bytes gzip -9`);

const t0 = performance.now();
const { default: createEditorRules } = await import(pathToFileURL(path).href);
const rules = await createEditorRules();
console.log(`load and instantiate: ${(performance.now() - t0).toFixed(1)} ms`);

const paragraph =
  "Elle posa la tasse sur la table, regarda par la fenêtre et dit enfin, d'une voix " +
  "qu'on ne lui connaissait pas, qu'il était temps de partir -- avant la nuit, avant " +
  "que la route ne disparaisse sous la neige. Il ne répondit pas. *Pas encore*, pensa-t-il.";
const scene = Array.from({ length: 40 }, () => paragraph).join("\n");

// The median of `rounds` samples of `n` calls, in microseconds per call.
function perCall(fn, n = 2000, rounds = 15) {
  for (let i = 0; i < n; ++i) fn(i);
  const samples = [];
  for (let r = 0; r < rounds; ++r) {
    const start = performance.now();
    for (let i = 0; i < n; ++i) fn(i);
    samples.push(((performance.now() - start) * 1000) / n);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

const typedQuote = (text) => {
  const typed = text + ' "';
  return () => rules.applyTypography(typed, typed.length - 1, typed.length, "fr");
};
const measures = [
  [`typography, quote typed after a paragraph (${paragraph.length + 2} units)`, typedQuote(paragraph)],
  [`typography, quote typed after a scene (${scene.length + 2} units)`, typedQuote(scene)],
  ["typography, a letter (no rule applies)", () => rules.applyTypography("ab", 1, 2, "en")],
  [`emphasis spans of the paragraph`, () => rules.emphasisSpans(paragraph)],
  [`italic toggle at a caret in the paragraph`, () => rules.toggleItalic(paragraph, 10, 10)],
];
for (const [name, fn] of measures) console.log(`${name}: ${perCall(fn).toFixed(2)} µs per call (median)`);
