// Before the page goes (reloaded, its tab closed, the window closing) every
// edit it shows is handed to the core at once, not after the answers it
// waits for: a page that is hidden or unloading may never run again. The
// desktop window, which unloads nothing when it closes, sends the page a
// "pagehide" of its own first.
export function flushWhenLeaving(flush: () => void): void {
  window.addEventListener("pagehide", flush);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") flush();
  });
}
