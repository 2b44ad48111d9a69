// Scrubbing the manuscript strip: pressing on it and moving by 4 px or more
// shows the title of the scene under the pointer beside it and scrolls the
// flow to the same place in that scene. The click that ends a scrub is no click.
export interface ScrubTarget {
  // The bar under `clientY`, and how far down it (0 to 1).
  placeAt(clientY: number): { bar: number; fraction: number } | null;
  title(bar: number): string;
  scrub(bar: number, fraction: number): void;
}

const kScrubDistance = 4;

export class StripScrub {
  readonly label: HTMLElement;
  private startY: number | null = null;
  private scrubbing = false;
  private swallowClick = false;

  constructor(
    private readonly area: HTMLElement,
    private readonly target: ScrubTarget,
  ) {
    this.label = document.createElement("div");
    this.label.className = "strip-scrub-label";
    this.label.hidden = true;
    area.addEventListener("pointerdown", (e) => this.down(e));
    area.addEventListener("pointermove", (e) => this.move(e));
    area.addEventListener("pointerup", () => this.end());
    area.addEventListener("pointercancel", () => this.end());
  }

  // Whether the click now coming ends a scrub (and is to be ignored).
  endedScrub(): boolean {
    const swallow = this.swallowClick;
    this.swallowClick = false;
    return swallow;
  }

  private down(e: PointerEvent): void {
    if (e.button !== 0) return;
    this.startY = e.clientY;
    this.scrubbing = false;
    this.swallowClick = false;
  }

  private move(e: PointerEvent): void {
    if (this.startY === null) return;
    if (!this.scrubbing && Math.abs(e.clientY - this.startY) < kScrubDistance) return;
    if (!this.scrubbing) this.area.setPointerCapture(e.pointerId); // a click stays on its bar
    this.scrubbing = true;
    const place = this.target.placeAt(e.clientY);
    if (!place) return;
    this.label.textContent = this.target.title(place.bar);
    this.label.style.top = `${e.clientY - this.area.getBoundingClientRect().top}px`;
    this.label.hidden = false;
    this.target.scrub(place.bar, place.fraction);
  }

  private end(): void {
    this.swallowClick = this.scrubbing;
    this.startY = null;
    this.scrubbing = false;
    this.label.hidden = true;
  }
}
