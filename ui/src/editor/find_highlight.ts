// The find panel's current match, painted in a surface with the named text
// highlight "velisk-find" (the CSS Custom Highlight API), so that it shows
// while the focus stays in the find field.
import { pointAt } from "./surface_text";

const kName = "velisk-find";

interface HighlightRegistry {
  set(name: string, highlight: unknown): void;
  delete(name: string): void;
}

function registry(): HighlightRegistry | null {
  const css = globalThis.CSS as unknown as { highlights?: HighlightRegistry } | undefined;
  return css?.highlights ?? null;
}

export function paintFind(element: HTMLElement, start: number, end: number): void {
  const highlights = registry();
  const Highlight = (globalThis as unknown as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  if (!highlights || !Highlight) return;
  const from = pointAt(element, start);
  const to = pointAt(element, end);
  const range = document.createRange();
  range.setStart(from.node, from.offset);
  range.setEnd(to.node, to.offset);
  highlights.set(kName, new Highlight(range));
}

export function clearFind(): void {
  registry()?.delete(kName);
}
