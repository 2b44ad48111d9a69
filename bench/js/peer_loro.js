// Runs the benchmark measures on loro-crdt (npm) with the same inputs as the engine.
"use strict";

const { LoroDoc } = require("loro-crdt");
const { sceneName } = require("./inputs");
const { medianMs } = require("./timing");

const kKiB = 1024;

// Applies the trace to a fresh doc, one commit per splice; remembers the
// frontiers at 50% and the version at 99% of the edits.
function applyTrace(splices) {
  const doc = new LoroDoc();
  doc.setPeerId(1);
  const text = doc.getText("text");
  const half = splices.length >> 1;
  const last1 = Math.floor(splices.length * 0.99);
  let halfFrontiers;
  let last1Version;
  for (let i = 0; i < splices.length; i++) {
    if (i === half) halfFrontiers = doc.frontiers();
    if (i === last1) last1Version = doc.version();
    const s = splices[i];
    if (s.del > 0) text.delete(s.pos, s.del);
    if (s.text.length > 0) text.insert(s.pos, s.text);
    doc.commit();
  }
  return { doc, text, halfFrontiers, last1Version };
}

function paperMeasures(trace, runs, out) {
  const { splices } = trace;
  out["paper.apply"] = medianMs(
    runs,
    () => null,
    () => applyTrace(splices).doc,
    (doc) => doc.free(),
  );
  const { doc, text, halfFrontiers, last1Version } = applyTrace(splices);
  const snapshot = doc.export({ mode: "snapshot" });
  out["paper.snapshot"] = snapshot.length / kKiB;
  out["paper.importRead"] = medianMs(
    runs,
    () => null,
    () => {
      const copy = new LoroDoc();
      copy.import(snapshot);
      if (copy.getText("text").toString() !== trace.endContent) throw new Error("loro: bad import");
      return copy;
    },
    (copy) => copy.free(),
  );
  const tail = doc.export({ mode: "update", from: last1Version });
  out["paper.exportTail"] = medianMs(runs, () => null, () => doc.export({ mode: "update", from: last1Version }));
  out["paper.exportTailSize"] = tail.length / kKiB;
  out["paper.checkoutHalf"] = medianMs(
    runs,
    () => doc.checkoutToLatest(),
    () => {
      doc.checkout(halfFrontiers);
      doc.getText("text").toString();
    },
  );
  doc.checkoutToLatest();

  const length = text.length;
  const positions = Array.from({ length: 1000 }, (_, i) => Math.floor((i * length) / 1000));
  out["cursors.create"] = medianMs(runs, () => null, () => positions.map((p) => text.getCursor(p)));
  const cursors = positions.map((p) => text.getCursor(p));
  out["cursors.resolve"] = medianMs(runs, () => null, () => {
    for (const c of cursors) doc.getCursorPos(c);
  });
  doc.free();
}

function updateMeasures(work, runs, out) {
  out["text.update"] = medianMs(
    runs,
    () => {
      const doc = new LoroDoc();
      doc.getText("text").insert(0, work.base);
      doc.commit();
      return doc;
    },
    (doc) => {
      const text = doc.getText("text");
      for (const v of work.versions) {
        text.update(v);
        doc.commit();
      }
      return doc;
    },
    (doc) => doc.free(),
  );
}

function createTree(work) {
  const doc = new LoroDoc();
  doc.setPeerId(1);
  const tree = doc.getTree("tree");
  const parents = [];
  // Handles are freed at once: left to the garbage collector, their finalizers
  // run in the middle of later timings.
  for (let p = 0; p < work.parents; p++) {
    const node = tree.createNode();
    parents.push(node.id);
    node.free();
    doc.commit();
  }
  const nodes = [];
  for (const c of work.creates) {
    const node = tree.createNode(parents[c.parent]);
    const data = node.data;
    data.set("title", c.title);
    data.set("words", c.words);
    data.set("status", c.status);
    doc.commit();
    nodes.push(node.id);
    data.free();
    node.free();
  }
  return { doc, tree, parents, nodes };
}

function treeMeasures(work, runs, out) {
  out["tree.create"] = medianMs(
    runs,
    () => null,
    () => createTree(work).doc,
    (doc) => doc.free(),
  );
  out["tree.move"] = medianMs(
    runs,
    () => createTree(work),
    ({ doc, tree, parents, nodes }) => {
      for (const m of work.moves) {
        tree.move(nodes[m.node], parents[m.parent], m.index);
        doc.commit();
      }
      return doc;
    },
    (doc) => doc.free(),
  );
}

function typeNovel(scenes) {
  const doc = new LoroDoc();
  doc.setPeerId(1);
  scenes.forEach((scene, s) => {
    const text = doc.getText(sceneName(s));
    let pos = 0;
    for (const n of scene.appendLengths) {
      text.insert(pos, scene.text.substr(pos, n));
      pos += n;
      doc.commit();
    }
  });
  return doc;
}

function novelMeasures(scenes, runs, out) {
  out["novel.apply"] = medianMs(
    runs,
    () => null,
    () => typeNovel(scenes),
    (doc) => doc.free(),
  );
  const doc = typeNovel(scenes);
  const snapshot = doc.export({ mode: "snapshot" });
  out["novel.snapshot"] = snapshot.length / kKiB;
  out["novel.export"] = medianMs(runs, () => null, () => doc.export({ mode: "snapshot" }));
  out["novel.importRead"] = medianMs(
    runs,
    () => null,
    () => {
      const copy = new LoroDoc();
      copy.import(snapshot);
      for (let s = 0; s < scenes.length; s++) copy.getText(sceneName(s)).toString();
      return copy;
    },
    (copy) => copy.free(),
  );
  doc.free();
}

// Applies the trace and keeps the doc alive: for the memory measure.
function applyForMemory(trace) {
  return applyTrace(trace.splices).doc;
}

module.exports = { paperMeasures, updateMeasures, treeMeasures, novelMeasures, applyForMemory };
