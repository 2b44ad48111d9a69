// The phone's drawer follows a pointer dragging it down and closes when let go
// 80 px or more below where the drag began.
import type { Signal } from "../state/signal";

const kCloseDistance = 80;

function swallowNextClick(): void {
  const swallow = (event: Event): void => {
    event.preventDefault();
    event.stopPropagation();
  };
  window.addEventListener("click", swallow, { capture: true, once: true });
  setTimeout(() => window.removeEventListener("click", swallow, { capture: true }), 0);
}

export function closeOnDragDown(drawer: HTMLElement, open: Signal<boolean>): void {
  drawer.addEventListener("pointerdown", (down) => {
    if (down.button !== 0 || !open.peek()) return;
    const offset = (event: PointerEvent): number => Math.max(0, event.clientY - down.clientY);
    const move = (event: PointerEvent): void => {
      if (event.pointerId !== down.pointerId) return;
      drawer.classList.add("dragging");
      drawer.style.translate = `0 ${offset(event)}px`;
    };
    const end = (event: PointerEvent): void => {
      if (event.pointerId !== down.pointerId) return;
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
      drawer.classList.remove("dragging");
      drawer.style.translate = "";
      if (event.type !== "pointerup" || offset(event) < kCloseDistance) return;
      swallowNextClick(); // the drawer moved with the pointer: no press on what it holds
      open.value = false;
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
  });
}
