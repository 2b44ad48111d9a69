// The quick capture card: a text shared through the address, shown to a
// welcomed writer, captured into the inbox on a loose page.
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

export function quickCaptureCard(shell: Shell): HTMLElement {
  const area = h("textarea", { rows: "6", placeholder: shell.t("capture_placeholder"), "aria-labelledby": "quick-lead" });
  const missing = h("p", { class: "field-error", role: "alert" }, shell.t("missing_capture_text"));
  const capture = h("button", { type: "button", class: "door primary", "data-door": "capture",
    onclick: () => void shell.arrival.capture(area.value) }, shell.t("btn_capture"));
  const card = h("div", { class: "card quick-card", role: "dialog", "aria-modal": "true", "aria-labelledby": "quick-lead" },
    h("p", { class: "product" }, shell.hello.name.toLowerCase()),
    h("p", { class: "lead", id: "quick-lead" }, shell.t("quick_lead")),
    area,
    missing,
    h("div", { class: "doors" },
      h("button", { type: "button", class: "door", "data-door": "open", onclick: () => shell.arrival.dismissCapture() },
        shell.t("btn_open_app")),
      capture));
  const backdrop = h("div", { class: "backdrop quick-capture", id: "quick-capture" }, card);
  let shown = false;
  effect(() => {
    const text = shell.arrival.shared.value;
    const open = text !== null && shell.welcomed.value;
    backdrop.hidden = !open;
    if (open && !shown) {
      area.value = text;
      requestAnimationFrame(() => area.focus());
    }
    shown = open;
  });
  effect(() => {
    missing.hidden = !shell.arrival.captureEmpty.value;
    capture.disabled = shell.readOnly.value;
  });
  return backdrop;
}
