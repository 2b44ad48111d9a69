// The frame over the manuscript strip that shows the part of the flow visible
// on screen: the scenes at the top and bottom of the view, and how far into
// each, mapped onto their bars (at least 6 px high).
import type { StripLayout } from "./rules";

export interface ScenePoint {
  id: string;
  // How far down the scene (0 to 1).
  fraction: number;
}

const kMinFrameHeight = 6;

const clamp = (x: number): number => Math.min(1, Math.max(0, x));

// The first and last scenes visible in `scroller`, in the order of `holders`.
export function visibleScenes(
  holders: ReadonlyMap<string, HTMLElement>,
  scroller: HTMLElement,
): { top: ScenePoint; bottom: ScenePoint } | null {
  const view = scroller.getBoundingClientRect();
  const list = Array.from(holders);
  // The holders stand one under the other in the flow: the first whose
  // bottom reaches into the view is found by bisection, so a scroll of the
  // whole book measures a few of them, not all.
  let first = 0;
  for (let end = list.length; first < end; ) {
    const mid = (first + end) >> 1;
    if (list[mid][1].getBoundingClientRect().bottom <= view.top) first = mid + 1;
    else end = mid;
  }
  let top: ScenePoint | null = null;
  let bottom: ScenePoint | null = null;
  for (const [id, holder] of list.slice(first)) {
    const box = holder.getBoundingClientRect();
    if (box.top >= view.bottom) break;
    if (box.bottom <= view.top) continue;
    const at = (y: number): number => (box.height > 0 ? clamp((y - box.top) / box.height) : 0);
    top ??= { id, fraction: at(view.top) };
    bottom = { id, fraction: at(view.bottom) };
  }
  return top && bottom ? { top, bottom } : null;
}

// The frame's top and height in the strip, or null when a point has no bar.
export function framePlace(
  points: { top: ScenePoint; bottom: ScenePoint },
  barOf: (id: string) => number,
  layout: StripLayout,
): { top: number; height: number } | null {
  const y = (p: ScenePoint): number | null => {
    const place = layout.bars[barOf(p.id)];
    return place ? place.top + p.fraction * place.height : null;
  };
  const top = y(points.top);
  const bottom = y(points.bottom);
  if (top === null || bottom === null) return null;
  return { top, height: Math.max(kMinFrameHeight, bottom - top) };
}
