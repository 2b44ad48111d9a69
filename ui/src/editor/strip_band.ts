// The edges of the one band over the manuscript strip: two handles that a
// pointer drags to a bar, or Up and Down move one scene; the core's band rule
// says what opens then.
import type { Shell } from "../state/shell";
import type { StripEntry } from "../state/strip";
import { bandDragSelection, type StripLayout } from "./rules";

export type BandEdgeName = "top" | "bottom";

// What an edge needs of the strip.
export interface BandContext {
  shell: Shell;
  entries: readonly StripEntry[];
  layout: StripLayout;
  band: readonly [number, number];
  // The bar holding the caret, or -1.
  caretBar: number;
  // The bar under a pointer's clientY.
  barAt(clientY: number): number;
  // Opens the node ids the rule gave (the edge keeps the focus when `fromKey`).
  open(ids: readonly string[], edge: BandEdgeName, fromKey: boolean): void;
}

// The ids to open when `edge` goes to bar `to`; empty when nothing changes.
function dragged(c: BandContext, edge: BandEdgeName, to: number): string[] {
  const at = edge === "top" ? c.band[0] : c.band[1];
  if (to === at || to < 0 || to >= c.entries.length) return [];
  const bars = c.entries.map((e) => ({ scene: e.id, folders: e.folders }));
  return bandDragSelection(bars, c.band[0], c.band[1], edge, to, c.caretBar);
}

export function bandEdge(c: BandContext, edge: BandEdgeName): HTMLElement {
  const handle = document.createElement("div");
  handle.className = "band-edge";
  handle.dataset.edge = edge;
  handle.tabIndex = 0;
  handle.setAttribute("role", "slider");
  handle.setAttribute("aria-label", c.shell.t(edge === "top" ? "aria_band_top" : "aria_band_bottom"));
  handle.title = c.shell.t("tt_band_edge");
  const index = edge === "top" ? c.band[0] : c.band[1];
  const place = c.layout.bars[index];
  handle.style.top = `${place ? (edge === "top" ? place.top : place.top + place.height) : 0}px`;
  handle.setAttribute("aria-valuenow", String(index + 1));
  handle.setAttribute("aria-valuemin", "1");
  handle.setAttribute("aria-valuemax", String(c.entries.length));
  handle.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
    e.preventDefault();
    const ids = dragged(c, edge, index + (e.key === "ArrowUp" ? -1 : 1));
    if (ids.length > 0) c.open(ids, edge, true);
  });
  handle.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    e.stopPropagation();
    handle.setPointerCapture(e.pointerId);
    const startTop = parseFloat(handle.style.top) || 0;
    const follow = (move: PointerEvent) => (handle.style.top = `${startTop + move.clientY - e.clientY}px`);
    const release = (up: PointerEvent) => {
      handle.removeEventListener("pointermove", follow);
      handle.removeEventListener("pointerup", release);
      handle.removeEventListener("pointercancel", release);
      handle.style.top = `${startTop}px`;
      if (up.type !== "pointerup") return;
      const ids = dragged(c, edge, c.barAt(up.clientY));
      if (ids.length > 0) c.open(ids, edge, false);
    };
    handle.addEventListener("pointermove", follow);
    handle.addEventListener("pointerup", release);
    handle.addEventListener("pointercancel", release);
  });
  handle.addEventListener("click", (e) => e.stopPropagation());
  return handle;
}
