// Runs the benchmark measures that diamond-types-node offers (one text per doc,
// no commits, cursors, trees or diff updates) with the same inputs as the engine.
"use strict";

const { Doc, OpLog, Branch } = require("diamond-types-node");
const { medianMs } = require("./timing");

const kKiB = 1024;

// Applies the trace to a fresh Doc (text and op log) and remembers the local
// versions at 50% and 99% of the edits.
function applyTrace(splices) {
  const doc = new Doc("bench");
  const half = splices.length >> 1;
  const last1 = Math.floor(splices.length * 0.99);
  let halfVersion;
  let last1Version;
  for (let i = 0; i < splices.length; i++) {
    if (i === half) halfVersion = doc.getLocalVersion();
    if (i === last1) last1Version = doc.getLocalVersion();
    const s = splices[i];
    if (s.del > 0) doc.del(s.pos, s.del);
    if (s.text.length > 0) doc.ins(s.pos, s.text);
  }
  return { doc, halfVersion, last1Version };
}

function paperMeasures(trace, runs, out) {
  const { splices } = trace;
  out["paper.apply"] = medianMs(
    runs,
    () => null,
    () => applyTrace(splices).doc,
    (doc) => doc.free(),
  );
  const { doc, halfVersion, last1Version } = applyTrace(splices);
  const snapshot = doc.toBytes();
  out["paper.snapshot"] = snapshot.length / kKiB;
  out["paper.importRead"] = medianMs(
    runs,
    () => null,
    () => {
      const copy = Doc.fromBytes(snapshot);
      if (copy.get() !== trace.endContent) throw new Error("dt: bad import");
      return copy;
    },
    (copy) => copy.free(),
  );
  out["paper.exportTail"] = medianMs(runs, () => null, () => doc.getPatchSince(last1Version));
  out["paper.exportTailSize"] = doc.getPatchSince(last1Version).length / kKiB;
  // Checkout: a branch of the op log merged up to the version at 50%.
  const oplog = OpLog.fromBytes(snapshot);
  out["paper.checkoutHalf"] = medianMs(
    runs,
    () => null,
    () => {
      const branch = new Branch();
      branch.merge(oplog, halfVersion);
      branch.get();
      return branch;
    },
    (branch) => branch.free(),
  );
  oplog.free();
  doc.free();
}

// One Doc per scene: diamond-types holds one text per document.
function typeNovel(scenes) {
  return scenes.map((scene) => {
    const doc = new Doc("bench");
    let pos = 0;
    for (const n of scene.appendLengths) {
      doc.ins(pos, scene.text.substr(pos, n));
      pos += n;
    }
    return doc;
  });
}

function novelMeasures(scenes, runs, out) {
  out["novel.apply"] = medianMs(
    runs,
    () => null,
    () => typeNovel(scenes),
    (docs) => docs.forEach((d) => d.free()),
  );
  const docs = typeNovel(scenes);
  const snapshots = docs.map((d) => d.toBytes());
  out["novel.snapshot"] = snapshots.reduce((sum, b) => sum + b.length, 0) / kKiB;
  out["novel.export"] = medianMs(runs, () => null, () => docs.map((d) => d.toBytes()));
  out["novel.importRead"] = medianMs(
    runs,
    () => null,
    () =>
      snapshots.map((bytes) => {
        const copy = Doc.fromBytes(bytes);
        copy.get();
        return copy;
      }),
    (copies) => copies.forEach((d) => d.free()),
  );
  docs.forEach((d) => d.free());
}

function applyForMemory(trace) {
  return applyTrace(trace.splices).doc;
}

module.exports = { paperMeasures, novelMeasures, applyForMemory };
