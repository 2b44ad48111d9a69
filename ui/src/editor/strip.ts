// The manuscript strip beside the write view: one bar per Manuscript doc, as
// high as the core's layout says for the strip's height, in its tone, with the
// current mark on the scene being written and the bands of what is open drawn
// over the bars. A click on a bar selects that scene, or moves the caret to
// its start when it is open in a flow; scrubbing scrolls the flow; a right
// click opens the tone picker. The one band's edges open more or less.
import { sameShape } from "../logic/shape";
import { nodeId } from "../ids";
import { displayTitle, type Project } from "../logic/tree";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import type { StripEntry } from "../state/strip";
import { layoutStrip, type StripLayout, type WriteScope } from "./rules";
import { bandEdge, type BandEdgeName } from "./strip_band";
import { framePlace, visibleScenes } from "./strip_frame";
import { StripScrub } from "./strip_scrub";
import { TonePicker } from "./tone_picker";

// What the strip needs of the write view.
export interface StripHost {
  scope(): WriteScope | null;
  // Moves the caret to the start of `id`, open in the flow.
  caretTo(id: string): void;
  // Where the caret is in the flow (in the scene written in last), or null.
  caretPlace(): { id: string; offset: number } | null;
  // Scrolls the flow so that `fraction` of scene `id` sits one third down the view.
  scrub(id: string, fraction: number): void;
  // The scrolling element of the flow, and the flow's scene holders in order.
  readonly scroller: HTMLElement;
  holders(): ReadonlyMap<string, HTMLElement>;
}

// A frozen scene's diamond shows on bars at least this high (px).
const kDiamondMinHeight = 12;

// Runs of consecutive open bars, as [first, last] indices; none when every bar is open.
function bandsOf(entries: readonly StripEntry[], open: ReadonlySet<string>): Array<[number, number]> {
  if (entries.every((e) => open.has(e.id))) return [];
  const bands: Array<[number, number]> = [];
  entries.forEach((e, i) => {
    if (!open.has(e.id)) return;
    const last = bands[bands.length - 1];
    if (last && last[1] === i - 1) last[1] = i;
    else bands.push([i, i]);
  });
  return bands;
}

export class ManuscriptStrip {
  // What the bars were last drawn from.
  private drawnBars: unknown = null;
  private drawnProject: Project | null = null;
  readonly element: HTMLElement;
  private readonly barsBox: HTMLElement;
  private readonly bandsBox: HTMLElement;
  private bars: HTMLButtonElement[] = [];
  private height = 0;
  private layoutKey = "";
  private layout: StripLayout = { bars: [], totalHeight: 0, compressed: false };
  // The edge to focus again once the band is drawn (moved by a key).
  private focusEdge: BandEdgeName | null = null;
  private readonly resize: ResizeObserver;
  private readonly scrubbing: StripScrub;
  private picker: TonePicker | null = null;
  private readonly frame: HTMLElement;
  private frameQueued = false;
  // The scene whose bar has the current mark.
  private current: string | null = null;
  private readonly onScroll = (): void => this.queueFrame();
  private readonly stops: Array<() => void>;

  constructor(
    private readonly shell: Shell,
    private readonly host: StripHost,
  ) {
    this.element = document.createElement("nav");
    this.element.className = "manuscript-strip";
    this.element.setAttribute("aria-label", shell.t("aria_manuscript_map"));
    this.barsBox = document.createElement("div");
    this.barsBox.className = "strip-bars";
    this.bandsBox = document.createElement("div");
    this.bandsBox.className = "strip-bands";
    this.scrubbing = new StripScrub(this.element, {
      placeAt: (clientY) => this.placeAt(clientY),
      title: (bar) => this.bars[bar]?.title ?? "",
      scrub: (bar, fraction) => {
        const entry = this.shell.strip.bars.peek()[bar];
        if (entry) this.host.scrub(entry.id, fraction);
      },
    });
    this.frame = document.createElement("div");
    this.frame.className = "strip-frame";
    this.frame.hidden = true;
    this.element.append(this.barsBox, this.bandsBox, this.frame, this.scrubbing.label);
    host.scroller.addEventListener("scroll", this.onScroll, { passive: true });
    this.element.addEventListener("click", (e) => this.clicked(e));
    this.element.addEventListener("contextmenu", (e) => this.pickTone(e));
    this.resize = new ResizeObserver(() => this.update());
    this.resize.observe(this.element);
    this.stops = [
      effect(() => {
        const bars = shell.strip.bars.value;
        const project = shell.project.value;
        // Typing changes only texts: the bars change with their words at the
        // flush, so a keystroke draws nothing here.
        const same = bars === this.drawnBars && this.drawnProject !== null && sameShape(this.drawnProject, project);
        this.drawnBars = bars;
        this.drawnProject = project;
        if (!same) this.update();
      }),
      effect(() => {
        shell.caret.value;
        this.markCurrent();
      }),
    ];
  }

  stop(): void {
    this.host.scroller.removeEventListener("scroll", this.onScroll);
    this.picker?.close();
    for (const stop of this.stops) stop();
    this.resize.disconnect();
  }

  // Draws the strip again (the write view calls it when its scope changes).
  // Not before it is in the page: the resize observer then draws it, at its height.
  update(): void {
    if (!this.element.isConnected) return;
    const entries = this.shell.strip.bars.peek();
    this.height = this.element.clientHeight;
    this.relayout(entries);
    this.drawBars(entries);
    this.drawBands(entries);
    this.drawFrame();
    this.markCurrent(true);
  }

  // The current mark on the bar of the scene being written; after a caret
  // move, only when that scene changed.
  private markCurrent(redrawn = false): void {
    const writing = this.writingScene();
    if (!redrawn && writing === this.current) return;
    this.current = writing;
    for (const bar of this.bars) bar.toggleAttribute("data-current", bar.dataset.scene === writing);
  }

  private queueFrame(): void {
    if (this.frameQueued) return;
    this.frameQueued = true;
    requestAnimationFrame(() => {
      this.frameQueued = false;
      this.drawFrame();
    });
  }

  // The frame of the part of the flow on screen; none for a single scene.
  private drawFrame(): void {
    const points = this.host.scope()?.level === "scene" ? null : visibleScenes(this.host.holders(), this.host.scroller);
    const entries = this.shell.strip.bars.peek();
    const place = points && framePlace(points, (id) => entries.findIndex((e) => e.id === id), this.layout);
    this.frame.hidden = !place;
    if (!place) return;
    this.frame.style.top = `${place.top}px`;
    this.frame.style.height = `${place.height}px`;
  }

  // The layout, computed again only when the bars' words, folders or the height change.
  private relayout(entries: readonly StripEntry[]): void {
    const input = entries.map((e) => ({ words: e.words, chapter: e.chapter }));
    const key = JSON.stringify([this.height, input]);
    if (key === this.layoutKey) return;
    this.layoutKey = key;
    this.layout = layoutStrip(input, this.height);
  }

  private drawBars(entries: readonly StripEntry[]): void {
    if (this.bars.length !== entries.length) {
      this.bars = entries.map(() => document.createElement("button"));
      for (const bar of this.bars) {
        bar.type = "button";
        bar.className = "strip-bar";
      }
      this.barsBox.replaceChildren(...this.bars);
    }
    const project = this.shell.project.peek();
    entries.forEach((entry, i) => {
      const bar = this.bars[i]!;
      const place = this.layout.bars[i] ?? { top: 0, height: 0 };
      const node = project.nodes[entry.id];
      bar.dataset.scene = entry.id;
      bar.dataset.tone = entry.tone.key;
      bar.style.top = `${place.top}px`;
      bar.style.height = `${place.height}px`;
      bar.style.setProperty("--tone-light", entry.tone.light);
      bar.style.setProperty("--tone-dark", entry.tone.dark);
      bar.title = (node && displayTitle(node)) || this.shell.t("untitled");
      bar.toggleAttribute("data-frozen", entry.frozen && place.height >= kDiamondMinHeight);
    });
  }

  private drawBands(entries: readonly StripEntry[]): void {
    const open = new Set(this.host.scope()?.scenes ?? []);
    const bands = bandsOf(entries, open);
    const drawn: HTMLElement[] = bands.map(([first, last]) => {
      const top = this.layout.bars[first]?.top ?? 0;
      const end = this.layout.bars[last];
      const band = document.createElement("div");
      band.className = "strip-band";
      band.style.top = `${top}px`;
      band.style.height = `${end ? end.top + end.height - top : 0}px`;
      return band;
    });
    const only = bands.length === 1 ? bands[0] : undefined;
    if (only) drawn.push(...this.edges(entries, only));
    this.bandsBox.replaceChildren(...drawn);
    const refocus = this.focusEdge && this.bandsBox.querySelector<HTMLElement>(`[data-edge="${this.focusEdge}"]`);
    this.focusEdge = null;
    refocus?.focus();
  }

  private edges(entries: readonly StripEntry[], band: readonly [number, number]): HTMLElement[] {
    const caret = this.shell.caret.peek()?.id;
    const context = {
      shell: this.shell,
      entries,
      layout: this.layout,
      band,
      caretBar: entries.findIndex((e) => e.id === caret && this.host.scope()?.scenes.includes(e.id)),
      barAt: (clientY: number) => this.barAt(clientY),
      open: (ids: readonly string[], edge: BandEdgeName, fromKey: boolean) => this.open(ids, edge, fromKey),
    };
    return [bandEdge(context, "top"), bandEdge(context, "bottom")];
  }

  // The last bar starting above `clientY` (the first when none does).
  private barAt(clientY: number): number {
    const y = clientY - this.barsBox.getBoundingClientRect().top;
    let at = 0;
    this.layout.bars.forEach((place, i) => {
      if (place.top <= y) at = i;
    });
    return at;
  }

  private open(ids: readonly string[], edge: BandEdgeName, fromKey: boolean): void {
    if (fromKey) this.focusEdge = edge;
    const [first] = ids;
    if (first === undefined) return;
    if (ids.length === 1) {
      this.shell.select(nodeId(first));
      return;
    }
    const caret = this.shell.caret.peek()?.id;
    const primary = caret && ids.includes(caret) ? caret : first;
    this.shell.setMulti({ primary: nodeId(primary), ids: ids.map(nodeId) });
  }

  // The scene being written: the open scene, or the caret's when it is in the flow.
  private writingScene(): string | null {
    const scope = this.host.scope();
    if (!scope) return null;
    if (scope.level === "scene") return scope.anchor;
    const caret = this.shell.caret.peek()?.id ?? null;
    return caret && scope.scenes.includes(caret) ? caret : null;
  }

  // The bar under `clientY` and how far down it the pointer is.
  private placeAt(clientY: number): { bar: number; fraction: number } | null {
    const bar = this.barAt(clientY);
    const place = this.layout.bars[bar];
    if (!place) return null;
    const y = clientY - this.barsBox.getBoundingClientRect().top - place.top;
    return { bar, fraction: place.height > 0 ? Math.min(1, Math.max(0, y / place.height)) : 0 };
  }

  private pickTone(e: MouseEvent): void {
    const target = (e.target as HTMLElement | null)?.closest<HTMLElement>(".strip-bar");
    const entry = this.shell.strip.bars.peek().find((b) => b.id === target?.dataset.scene);
    if (!target || !entry) return;
    e.preventDefault();
    this.picker?.close();
    const picker = new TonePicker(this.shell, entry, () => {
      if (this.picker === picker) this.picker = null;
    });
    picker.element.style.top = target.style.top;
    this.picker = picker;
    this.element.append(picker.element);
    picker.focus();
  }

  private clicked(e: MouseEvent): void {
    if (this.scrubbing.endedScrub()) return;
    const id = (e.target as HTMLElement | null)?.closest<HTMLElement>(".strip-bar")?.dataset.scene;
    if (!id) return;
    const scope = this.host.scope();
    if (scope && scope.scenes.length > 1 && scope.scenes.includes(id)) {
      const from = this.host.caretPlace();
      this.shell.noteCaretJump(from && { id: nodeId(from.id), offset: from.offset }, { id: nodeId(id), offset: 0 });
      this.host.caretTo(id);
    } else {
      this.shell.select(nodeId(id));
    }
  }
}
