// Typewriter scrolling: the caret's line is kept one third down the visible
// height. While active, the text gets a top padding of that third and a
// bottom padding of the rest, so the first and last lines can reach it.
import type { Typewriter as TypewriterMode } from "../logic/prefs";

// "always", or "focus" while focus mode is on.
export function typewriterActive(mode: TypewriterMode, focusMode: boolean): boolean {
  return mode === "always" || (mode === "focus" && focusMode);
}

export class Typewriter {
  private active = false;
  private readonly resize = new ResizeObserver(() => this.pad());

  constructor(
    private readonly scroller: HTMLElement,
    private readonly content: HTMLElement,
  ) {
    this.resize.observe(scroller);
  }

  private third(): number {
    return Math.round(this.scroller.clientHeight / 3);
  }

  setActive(on: boolean): void {
    this.active = on;
    this.pad();
  }

  private pad(): void {
    const third = this.active ? this.third() : 0;
    this.content.style.paddingTop = this.active ? `${third}px` : "";
    this.content.style.paddingBottom = this.active ? `${this.scroller.clientHeight - third}px` : "";
  }

  // Scrolls so that the caret, whose top (viewport px) `caretTop` measures,
  // sits one third down the view (never above the top). Measuring makes the
  // browser lay the page out at once, so it is done only while active.
  follow(caretTop: () => number | null): void {
    if (!this.active) return;
    const top = caretTop();
    if (top === null) return;
    const offset = top - this.scroller.getBoundingClientRect().top;
    this.scroller.scrollTop = Math.max(0, this.scroller.scrollTop + offset - this.third());
  }

  stop(): void {
    this.resize.disconnect();
  }
}
