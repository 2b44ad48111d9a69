// Timing helpers for the peers: medians of repeated runs, each with an untimed setup.
"use strict";

const { performance } = require("perf_hooks");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The median over `runs` runs of `run(setup())` in milliseconds; `setup` and
// `teardown(result of run)` are untimed. A run that takes under 20 ms is repeated
// (each with its own setup) and averaged.
function medianMs(runs, setup, run, teardown = () => {}) {
  const samples = [];
  teardown(run(setup())); // warm-up
  for (let r = 0; r < runs; r++) {
    let total = 0;
    let count = 0;
    do {
      const state = setup();
      const start = performance.now();
      const result = run(state);
      total += performance.now() - start;
      teardown(result);
      count++;
    } while (total < 20 && count < 1000);
    samples.push(total / count);
  }
  return median(samples);
}

module.exports = { median, medianMs };
