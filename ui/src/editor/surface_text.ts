// A writing surface's DOM and its text: reading the surface back into text
// (with the selection's points mapped to offsets on the way), drawing lines
// as paragraphs of runs, and finding the DOM point of an offset.
//
// Invariants of a clean surface:
// (1) Its children are exactly one <p> per line of the text, in order.
// (2) Each <p> remembers the line it was drawn from (`drawnLine`); an empty
//     line holds a single <br>.
import { editorRuns } from "./rules";

// A point of the DOM selection.
export interface DomPoint {
  node: Node;
  offset: number;
}

export interface ReadBack {
  text: string;
  lines: string[];
  // The offsets of the points asked for, null when a point is not in the surface.
  offsets: (number | null)[];
  // For each top-level child: the first and last line it produced.
  childLines: Array<{ first: number; last: number }>;
}

const kBlocks = new Set([
  "DIV", "P", "LI", "UL", "OL", "BLOCKQUOTE", "PRE", "SECTION", "ARTICLE", "HEADER", "FOOTER",
  "H1", "H2", "H3", "H4", "H5", "H6", "TABLE", "TR", "TD", "TH",
]);
const isBlock = (node: Node): boolean => node.nodeType === Node.ELEMENT_NODE && kBlocks.has((node as Element).tagName);
const isBreak = (node: Node): boolean => node.nodeType === Node.ELEMENT_NODE && (node as Element).tagName === "BR";

// Whether nothing but empty text lies between `node` and the next block
// boundary or the end of `root`.
function lastBeforeBoundary(node: Node, root: Node): boolean {
  let at: Node = node;
  for (;;) {
    let next = at.nextSibling;
    while (next && next.nodeType === Node.TEXT_NODE && (next.nodeValue ?? "") === "") next = next.nextSibling;
    if (next) return isBlock(next);
    const parent = at.parentNode;
    if (!parent || parent === root || isBlock(parent)) return true;
    at = parent;
  }
}

class Walker {
  readonly lines: string[] = [""];
  readonly offsets: (number | null)[];
  readonly childLines: Array<{ first: number; last: number }> = [];
  private pos = 0;
  private blockEnded = false;

  constructor(
    private readonly root: Node,
    private readonly points: readonly DomPoint[],
  ) {
    this.offsets = points.map(() => null);
  }

  private newLine(): void {
    this.lines.push("");
    this.pos += 1;
  }

  private flushBlockEnd(): void {
    if (!this.blockEnded) return;
    this.blockEnded = false;
    this.newLine();
  }

  private mark(node: Node, offset: number, at: number): void {
    this.points.forEach((p, i) => {
      if (p.node === node && p.offset === offset) this.offsets[i] = at;
    });
  }

  walkRoot(): void {
    const children = Array.from(this.root.childNodes);
    children.forEach((child, i) => {
      if (isBlock(child)) this.enterBlock();
      this.mark(this.root, i, this.pos);
      const first = this.lines.length - 1;
      this.walkNode(child, false);
      this.childLines.push({ first, last: this.lines.length - 1 });
    });
    this.mark(this.root, children.length, this.pos);
  }

  private enterBlock(): void {
    const line = this.lines[this.lines.length - 1];
    if (line !== "" || this.blockEnded) {
      this.blockEnded = false;
      this.newLine();
    }
  }

  // `entered`: the block's start was already handled by the caller.
  private walkNode(node: Node, enter = true): void {
    if (node.nodeType === Node.TEXT_NODE) return this.walkText(node);
    if (isBreak(node)) {
      this.flushBlockEnd();
      if (!lastBeforeBoundary(node, this.root)) this.newLine();
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const block = isBlock(node);
    if (block && enter) this.enterBlock();
    const children = Array.from(node.childNodes);
    children.forEach((child, i) => {
      if (isBlock(child)) this.enterBlock();
      this.mark(node, i, this.pos);
      this.walkNode(child, false);
    });
    this.mark(node, children.length, this.pos);
    if (block) this.blockEnded = true;
  }

  private walkText(node: Node): void {
    const value = node.nodeValue ?? "";
    if (value !== "") this.flushBlockEnd();
    const start = this.pos;
    // Whole pieces between line feeds, not character by character: a
    // paragraph's text is one node, read at every keystroke.
    value.split("\n").forEach((piece, k) => {
      if (k > 0) this.newLine();
      this.lines[this.lines.length - 1] += piece;
      this.pos += piece.length;
    });
    this.points.forEach((p, i) => {
      if (p.node === node) this.offsets[i] = start + Math.min(p.offset, value.length);
    });
  }
}

// The surface's text (lines joined by line feeds) and the offsets of `points`.
export function readSurface(root: HTMLElement, points: readonly DomPoint[] = []): ReadBack {
  const walker = new Walker(root, points);
  walker.walkRoot();
  return { text: walker.lines.join("\n"), lines: walker.lines, offsets: walker.offsets, childLines: walker.childLines };
}

type DrawnParagraph = HTMLParagraphElement & { drawnLine?: string };

// Whether `p`'s nodes already are `line`'s runs, as the platform leaves a
// paragraph after typing inside one run: then nothing needs drawing.
function showsRuns(p: DrawnParagraph, line: string): boolean {
  if (line === "") return false;
  const runs = editorRuns(line);
  const nodes = p.childNodes;
  if (nodes.length !== runs.length) return false;
  return runs.every((run, i) => {
    const node = nodes[i];
    const text = line.slice(run.start, run.end);
    if (run.kind === "plain") return node.nodeType === Node.TEXT_NODE && node.nodeValue === text;
    const tag = run.kind === "italic" ? "EM" : "SPAN";
    return node.nodeName === tag && node.childNodes.length === 1 && node.textContent === text;
  });
}

// A paragraph's runs: plain text, italic text and dimmed markers. False when
// its nodes already showed them.
function fillParagraph(p: DrawnParagraph, line: string): boolean {
  p.drawnLine = line;
  // Each line takes its own direction from its first strong letter (Hebrew, Arabic right to left).
  if (p.dir !== "auto") p.dir = "auto";
  if (showsRuns(p, line)) return false;
  if (line === "") {
    p.replaceChildren(document.createElement("br"));
    return true;
  }
  const nodes = editorRuns(line).map((run) => {
    const text = line.slice(run.start, run.end);
    if (run.kind === "plain") return document.createTextNode(text);
    const el = document.createElement(run.kind === "italic" ? "em" : "span");
    if (run.kind === "marker") el.className = "mk";
    el.textContent = text;
    return el;
  });
  p.replaceChildren(...nodes);
  return true;
}

function paragraph(line: string): DrawnParagraph {
  const p: DrawnParagraph = document.createElement("p");
  fillParagraph(p, line);
  return p;
}

// Redraws `root` to show `text`: the leading and trailing paragraphs that
// still hold their drawn line are kept; in between, paragraphs are reused in
// order (their runs rebuilt only when they differ) and the rest removed or
// created.
// Returns whether any node changed (when none did, the platform's caret is
// still where it was).
export function drawSurface(root: HTMLElement, text: string): boolean {
  const lines = text.split("\n");
  const read = readSurface(root);
  const children = Array.from(root.childNodes);
  const holds = (i: number, line: string): boolean => {
    const child = children[i] as DrawnParagraph;
    const span = read.childLines[i];
    return child.nodeName === "P" && child.drawnLine === line && span.first === span.last && read.lines[span.first] === line;
  };
  let lead = 0;
  while (lead < children.length && lead < lines.length && holds(lead, lines[lead])) lead++;
  let trail = 0;
  while (
    trail < children.length - lead &&
    trail < lines.length - lead &&
    holds(children.length - 1 - trail, lines[lines.length - 1 - trail])
  ) {
    trail++;
  }
  const middle = children.slice(lead, children.length - trail);
  const reusable = middle.filter((c): c is DrawnParagraph => c.nodeName === "P");
  const before = children[children.length - trail] ?? null;
  let changed = false;
  for (const child of middle) {
    if (!reusable.includes(child as DrawnParagraph)) {
      root.removeChild(child);
      changed = true;
    }
  }
  lines.slice(lead, lines.length - trail).forEach((line, k) => {
    const reused = reusable[k];
    if (!reused) {
      root.insertBefore(paragraph(line), before);
      changed = true;
      return;
    }
    if (!holds(children.indexOf(reused), line) && fillParagraph(reused, line)) changed = true;
  });
  for (const extra of reusable.slice(lines.length - lead - trail)) {
    root.removeChild(extra);
    changed = true;
  }
  return changed;
}

// The DOM point of a text offset in a clean surface (clamped to the text).
export function pointAt(root: HTMLElement, offset: number): DomPoint {
  let left = Math.max(0, offset);
  const paragraphs = Array.from(root.children);
  for (const p of paragraphs) {
    const length = (p.textContent ?? "").length;
    if (left <= length) return pointInParagraph(p, left);
    left -= length + 1;
  }
  const last = paragraphs[paragraphs.length - 1];
  return last ? pointInParagraph(last, (last.textContent ?? "").length) : { node: root, offset: 0 };
}

function pointInParagraph(p: Element, column: number): DomPoint {
  const texts = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
  let left = column;
  let last: Text | null = null;
  for (let node = texts.nextNode() as Text | null; node; node = texts.nextNode() as Text | null) {
    if (left <= node.length) return { node, offset: left };
    left -= node.length;
    last = node;
  }
  return last ? { node: last, offset: last.length } : { node: p, offset: 0 };
}
