// Child process of compare-loro: runs one group of measures on one peer in a
// fresh process (so no group inherits another's heap) and prints {key: value}.
// Usage: node --expose-gc peer_run.js loro|dt paper|text|tree|novel|memory RUNS
"use strict";

const inputs = require("./inputs");

const [peerName, group, runsArg] = process.argv.slice(2);
const peer = require(peerName === "dt" ? "./peer_dt" : "./peer_loro");
const runs = Math.max(1, parseInt(runsArg || "5", 10));
const out = {};

// The resident memory the process grows by while the peer applies the
// automerge-paper trace and keeps the doc, in MiB.
function memoryGrowth() {
  const trace = inputs.loadTrace("automerge-paper");
  global.gc();
  global.gc();
  const before = process.memoryUsage().rss;
  const doc = peer.applyForMemory(trace);
  global.gc();
  global.gc();
  const growth = (process.memoryUsage().rss - before) / (1024 * 1024);
  doc.free();
  return growth;
}

if (group === "paper" && peer.paperMeasures) peer.paperMeasures(inputs.loadTrace("automerge-paper"), runs, out);
if (group === "text" && peer.updateMeasures) peer.updateMeasures(inputs.makeUpdateWork(), runs, out);
if (group === "tree" && peer.treeMeasures) peer.treeMeasures(inputs.makeTreeWork(), runs, out);
if (group === "novel" && peer.novelMeasures) peer.novelMeasures(inputs.makeNovel(), runs, out);
if (group === "memory") out["paper.memory"] = memoryGrowth();
process.stdout.write(`${JSON.stringify(out)}\n`);
