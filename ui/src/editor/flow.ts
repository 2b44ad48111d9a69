// The rows of the write view drawn as elements: chapter headings, rules and
// gaps, scene breaks and titles, and for each scene the holder its surface is
// mounted in when it comes near the viewport.
import type { FlowRow } from "./rules";

export interface FlowLabels {
  // The display title of a node ("" when untitled).
  title(id: string): string;
  untitled: string;
}

export interface DrawnFlow {
  element: HTMLElement;
  // The element each scene's surface goes into, by scene id.
  holders: Map<string, HTMLElement>;
}

function chapterRow(row: FlowRow, labels: FlowLabels): HTMLElement[] {
  const out: HTMLElement[] = [];
  const title = labels.title(row.id) || labels.untitled;
  if (row.rule) out.push(Object.assign(document.createElement("hr"), { className: "chapter-rule" }));
  if (row.showTitle) {
    const heading = document.createElement("h2");
    heading.className = "chapter-title";
    heading.dataset.depth = String(row.depth);
    heading.dir = "auto";
    heading.textContent = title;
    out.push(heading);
  } else if (!row.rule) {
    const gap = document.createElement("div");
    gap.className = "chapter-gap";
    gap.setAttribute("aria-label", title);
    out.push(gap);
  }
  return out;
}

function sceneRow(row: FlowRow, labels: FlowLabels, holders: Map<string, HTMLElement>): HTMLElement {
  const scene = document.createElement("section");
  scene.className = "scene-row";
  scene.dataset.scene = row.id;
  const title = labels.title(row.id) || labels.untitled;
  if (row.boundary) {
    const mark = document.createElement("div");
    mark.className = "scene-break";
    mark.dataset.break = row.sceneBreak;
    mark.setAttribute("role", "separator");
    mark.setAttribute("aria-label", title);
    scene.append(mark);
  }
  if (row.showTitle) {
    const heading = document.createElement("h3");
    heading.className = "scene-title";
    heading.dir = "auto";
    heading.textContent = title;
    scene.append(heading);
  }
  const holder = document.createElement("div");
  holder.className = "scene-holder";
  holder.dataset.scene = row.id;
  scene.append(holder);
  holders.set(row.id, holder);
  return scene;
}

export function drawFlow(rows: readonly FlowRow[], labels: FlowLabels): DrawnFlow {
  const element = document.createElement("div");
  element.className = "flow";
  const holders = new Map<string, HTMLElement>();
  for (const row of rows) {
    if (row.kind === "chapter") element.append(...chapterRow(row, labels));
    else element.append(sceneRow(row, labels, holders));
  }
  return { element, holders };
}
