// The arrival card of a writer not yet welcomed: the product's name, the
// drop zone of a manuscript, and the door that starts a new book. Starting
// to write (the door, or a click beside the card) opens the first scene with
// the caret at its end; a letter typed meanwhile is the write view's.
import type { NodeId } from "../ids";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { dropTarget, pickerButtons } from "./import_dialogs";

const isTouch = () => window.matchMedia?.("(pointer: coarse)").matches === true;

// Puts the caret at the end of the scene's surface once the write view shows it.
function caretAtEnd(doc: NodeId, tries = 20): void {
  requestAnimationFrame(() => {
    const surface = document.querySelector<HTMLElement>(`.surface[data-doc="${CSS.escape(doc)}"]`);
    if (!surface) {
      if (tries > 0) caretAtEnd(doc, tries - 1);
      return;
    }
    surface.focus({ preventScroll: true });
    const range = document.createRange();
    range.selectNodeContents(surface);
    range.collapse(false);
    const selection = window.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  });
}

// The drop zone of a manuscript: a drop, "choose a file…", or a paste of the
// text anywhere outside a field while the card shows.
function dropZone(shell: Shell): HTMLElement {
  const importer = shell.importer;
  const zone = h("div", { class: "drop-zone" },
    h("p", { class: "drop-lead" }, shell.t(isTouch() ? "arrival_drop_touch" : "arrival_drop")),
    ...(importer ? pickerButtons(shell, importer, false) : []),
    importer ? h("p", { class: "drop-paste" }, shell.t("arrival_paste")) : null);
  if (importer) dropTarget(zone, importer);
  else for (const name of ["dragover", "drop"]) zone.addEventListener(name, (e) => e.preventDefault());
  return zone;
}

export function arrivalCard(shell: Shell): HTMLElement {
  const start = () => {
    const first = shell.arrival.startWriting();
    if (first) caretAtEnd(first);
  };
  const card = h("div", { class: "card arrival-card", role: "dialog", "aria-modal": "true", "aria-labelledby": "arrival-name" },
    h("p", { class: "product", id: "arrival-name" }, shell.hello.name.toLowerCase()),
    dropZone(shell),
    h("div", { class: "doors" },
      h("button", { type: "button", class: "door primary", "data-door": "start", onclick: start }, shell.t("welcome_start"))),
    h("p", { class: "foot" }, shell.t("welcome_foot")));
  const backdrop = h("div", { class: "backdrop arrival", id: "arrival" }, card);
  backdrop.addEventListener("click", (e) => {
    if (e.target === backdrop) start();
  });
  // A file dropped beside the card goes to the import too (never replaces the page).
  if (shell.importer) dropTarget(backdrop, shell.importer);
  else for (const name of ["dragover", "drop"]) backdrop.addEventListener(name, (e) => e.preventDefault());
  // A paste outside any field while the card shows is a manuscript to import.
  document.addEventListener("paste", (e) => {
    if (backdrop.hidden || !shell.importer || !e.clipboardData) return;
    const target = e.target instanceof HTMLElement ? e.target : null;
    if (target?.closest("input, textarea, [contenteditable]")) return;
    e.preventDefault();
    void shell.importer.paste(e.clipboardData);
  });
  effect(() => {
    backdrop.hidden = shell.welcomed.value;
  });
  return backdrop;
}
