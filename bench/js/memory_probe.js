// Child process of compare-loro: the resident memory a peer grows by while it
// applies the automerge-paper trace (and keeps the doc), in MiB on stdout.
// Usage: node --expose-gc memory_probe.js loro|dt
"use strict";

const { loadTrace } = require("./inputs");

const peer = require(process.argv[2] === "dt" ? "./peer_dt" : "./peer_loro");
const trace = loadTrace("automerge-paper");
global.gc();
global.gc();
const before = process.memoryUsage().rss;
const doc = peer.applyForMemory(trace);
global.gc();
global.gc();
const after = process.memoryUsage().rss;
process.stdout.write(`${((after - before) / (1024 * 1024)).toFixed(1)}\n`);
if (!doc) process.exit(1);
