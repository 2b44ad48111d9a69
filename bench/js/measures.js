// The measures compare-loro prints, in order: key (as crdt_bench --json-lines
// names it), label, unit and the engine's target.
"use strict";

const kMeasures = [
  ["paper.apply", "automerge-paper: apply, one commit per edit", "ms", "< 30"],
  ["paper.snapshot", "automerge-paper: snapshot size (whole history)", "KiB", "< 120"],
  ["paper.importRead", "automerge-paper: snapshot import + read text", "ms", "< 3"],
  ["paper.exportTail", "automerge-paper: export updates of the last 1%", "ms", "< 0.15"],
  ["paper.exportTailSize", "automerge-paper: size of the last 1% updates", "KiB", "< 2"],
  ["paper.checkoutHalf", "automerge-paper: checkout to 50% + read text", "ms", "< 3"],
  ["paper.memory", "automerge-paper: memory growth after the trace", "MiB", "< 12"],
  ["cursors.create", "1,000 cursors: create", "ms", "< 2"],
  ["cursors.resolve", "1,000 cursors: resolve", "ms", "< 5"],
  ["text.update", "minimal-diff update: 100 edits of a 100 kB text", "ms", "< 10"],
  ["tree.create", "tree: create 10k nodes (3-key data maps)", "ms", "< 50"],
  ["tree.move", "tree: 10k random moves", "ms", "< 50"],
  ["novel.apply", "novel: apply the appends, one commit each", "ms", "< 100"],
  ["novel.snapshot", "novel: snapshot size", "KiB", "< 3000"],
  ["novel.export", "novel: export snapshot", "ms", "< 15"],
  ["novel.importRead", "novel: import snapshot + read every scene", "ms", "< 15"],
].map(([key, label, unit, target]) => ({ key, label, unit, target }));

module.exports = { kMeasures };
