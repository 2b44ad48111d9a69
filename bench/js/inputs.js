// The benchmark inputs, built exactly as bench/inputs.cc builds them (same PRNG,
// same draws in the same order), so the peers and the engine get the same work.
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

// mulberry32: a small 32-bit PRNG; nextU32() returns an integer in [0, 2^32).
class Rng {
  constructor(seed) {
    this.state = seed >>> 0;
  }
  nextU32() {
    this.state = (this.state + 0x6d2b79f5) >>> 0;
    let t = this.state;
    t = Math.imul(t ^ (t >>> 15), t | 1) >>> 0;
    t = (t ^ ((t + Math.imul(t ^ (t >>> 7), t | 61)) >>> 0)) >>> 0;
    return (t ^ (t >>> 14)) >>> 0;
  }
  // An integer in [0, n).
  below(n) {
    return this.nextU32() % n;
  }
}

const kNovelSeed = 20261220;
const kTreeSeed = 7;
const kUpdateSeed = 99;
const kScenes = 300;
const kWordsPerScene = 2000;
const kTreeParents = 100;
const kTreeNodes = 10000;
const kTreeMoves = 10000;
const kUpdateTextLength = 100000;
const kUpdateEdits = 100;
const kStatuses = ["draft", "revised", "final"];

// Where the shared data lives: $VELISK_SHARED, else ../shared beside the repository.
function sharedDir() {
  return process.env.VELISK_SHARED || path.resolve(__dirname, "..", "..", "..", "shared");
}

// A sequential editing trace as splices {pos, del, text} (UTF-16 offsets).
function loadTrace(name) {
  const file = path.join(sharedDir(), "data", "traces", "sequential", `${name}.json.gz`);
  const trace = JSON.parse(zlib.gunzipSync(fs.readFileSync(file)).toString("utf8"));
  const splices = [];
  for (const txn of trace.txns) {
    for (const [pos, del, text] of txn.patches) splices.push({ pos, del, text });
  }
  return { splices, endContent: trace.endContent };
}

// Text typed by a writer: `words` words of 1 to 9 letters with sentences,
// commas and paragraphs.
function proseText(rng, words) {
  const parts = [];
  let capital = true;
  for (let w = 0; w < words; w++) {
    const letters = 1 + rng.below(9);
    let word = "";
    for (let i = 0; i < letters; i++) word += String.fromCharCode(97 + rng.below(26));
    if (capital) word = word[0].toUpperCase() + word.slice(1);
    parts.push(word);
    const r = rng.below(100);
    capital = r < 10;
    if (w + 1 === words) parts.push(".");
    else if (r < 2) parts.push(".\n\n");
    else if (r < 10) parts.push(". ");
    else if (r < 14) parts.push(", ");
    else parts.push(" ");
  }
  return parts.join("");
}

// The novel: 300 scenes of 2,000 words, each typed as appends of 1 to 10
// characters. Each scene is {text, appendLengths}.
function makeNovel() {
  const rng = new Rng(kNovelSeed);
  const scenes = [];
  for (let s = 0; s < kScenes; s++) {
    const text = proseText(rng, kWordsPerScene);
    const lengths = [];
    for (let pos = 0; pos < text.length; ) {
      const n = Math.min(1 + rng.below(10), text.length - pos);
      lengths.push(n);
      pos += n;
    }
    scenes.push({ text, appendLengths: Uint8Array.from(lengths) });
  }
  return scenes;
}

// The scene's name as a root text container.
function sceneName(index) {
  return `scene-${String(index).padStart(3, "0")}`;
}

// The tree: 100 parents at the top level, then 10,000 nodes each appended under
// a parent with a 3-key data map, then 10,000 moves of a node under a parent at
// an index valid at that moment (among the target's children without the node).
function makeTreeWork() {
  const rng = new Rng(kTreeSeed);
  const creates = [];
  const childCount = new Array(kTreeParents).fill(0);
  const parentOf = [];
  for (let i = 0; i < kTreeNodes; i++) {
    const parent = rng.below(kTreeParents);
    const words = rng.below(5000);
    const status = kStatuses[rng.below(3)];
    creates.push({ parent, title: `Scene ${i}`, words, status });
    parentOf.push(parent);
    childCount[parent]++;
  }
  const moves = [];
  for (let k = 0; k < kTreeMoves; k++) {
    const node = rng.below(kTreeNodes);
    const parent = rng.below(kTreeParents);
    childCount[parentOf[node]]--;
    const index = rng.below(childCount[parent] + 1);
    childCount[parent]++;
    parentOf[node] = parent;
    moves.push({ node, parent, index });
  }
  return { parents: kTreeParents, creates, moves };
}

// A 100,000-character text and the 100 successive whole texts a host would pass
// to a minimal-diff update (each one splice away from the previous).
function makeUpdateWork() {
  const rng = new Rng(kUpdateSeed);
  const base = proseText(rng, 20000).slice(0, kUpdateTextLength);
  const versions = [];
  let current = base;
  for (let e = 0; e < kUpdateEdits; e++) {
    const pos = rng.below(current.length + 1);
    const del = Math.min(rng.below(20), current.length - pos);
    let ins = "";
    const insLength = rng.below(20);
    for (let i = 0; i < insLength; i++) ins += String.fromCharCode(97 + rng.below(26));
    current = current.slice(0, pos) + ins + current.slice(pos + del);
    versions.push(current);
  }
  return { base, versions };
}

// FNV-1a over 32-bit words, to check that both languages built the same inputs.
class Digest {
  constructor() {
    this.h = 0x811c9dc5;
  }
  add(x) {
    this.h = Math.imul((this.h ^ x) >>> 0, 16777619) >>> 0;
  }
  addText(s) {
    this.add(s.length);
    for (let i = 0; i < s.length; i++) this.add(s.charCodeAt(i));
  }
  hex() {
    return this.h.toString(16).padStart(8, "0");
  }
}

// One line per input: "<name> <count> <digest>", as `bench_inputs` prints.
function inputDigests() {
  const lines = [];
  {
    const { splices } = loadTrace("automerge-paper");
    const d = new Digest();
    for (const s of splices) {
      d.add(s.pos);
      d.add(s.del);
      d.addText(s.text);
    }
    lines.push(`automerge-paper ${splices.length} ${d.hex()}`);
  }
  {
    const scenes = makeNovel();
    const d = new Digest();
    let appends = 0;
    for (const scene of scenes) {
      d.addText(scene.text);
      for (const n of scene.appendLengths) d.add(n);
      appends += scene.appendLengths.length;
    }
    lines.push(`novel ${appends} ${d.hex()}`);
  }
  {
    const work = makeTreeWork();
    const d = new Digest();
    for (const c of work.creates) {
      d.add(c.parent);
      d.addText(c.title);
      d.add(c.words);
      d.addText(c.status);
    }
    for (const m of work.moves) {
      d.add(m.node);
      d.add(m.parent);
      d.add(m.index);
    }
    lines.push(`tree ${work.creates.length + work.moves.length} ${d.hex()}`);
  }
  {
    const work = makeUpdateWork();
    const d = new Digest();
    d.addText(work.base);
    for (const v of work.versions) d.addText(v);
    lines.push(`update ${work.versions.length} ${d.hex()}`);
  }
  return lines;
}

module.exports = {
  Rng,
  sharedDir,
  loadTrace,
  makeNovel,
  sceneName,
  makeTreeWork,
  makeUpdateWork,
  inputDigests,
};
