// A text with some ranges marked (<mark>), for snippets and excerpts.
import { h } from "./dom";

export function markedText(text: string, marks: ReadonlyArray<readonly [number, number]>): Node[] {
  const out: Node[] = [];
  let at = 0;
  for (const [start, end] of marks) {
    if (start < at || end <= start) continue;
    if (start > at) out.push(document.createTextNode(text.slice(at, start)));
    out.push(h("mark", {}, text.slice(start, end)));
    at = end;
  }
  if (at < text.length) out.push(document.createTextNode(text.slice(at)));
  return out;
}

// An excerpt: before, the match marked, after.
export function excerptNodes(excerpt: { before: string; match: string; after: string }): Node[] {
  return [document.createTextNode(excerpt.before), h("mark", {}, excerpt.match), document.createTextNode(excerpt.after)];
}
