// The status line under the view: the save badge, the current status
// message, and discreetly the core's name and version (#status).
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { passageLabel } from "./passage_label";

export function statusLine(shell: Shell): HTMLElement {
  const badge = h("span", { id: "save-badge", class: "badge", role: "status" });
  const message = h("span", { class: "message", "aria-live": "polite" });
  const status = h("span", { id: "status", "data-state": "ready" }, `${shell.hello.name} ${shell.hello.version}`);
  effect(() => {
    const key = shell.badge();
    badge.hidden = key === null;
    badge.textContent = key ? shell.t(key) : "";
    badge.dataset.badge = key === "lbl_save_failed_badge" ? "failed" : key ? "saved" : "none";
    badge.title = key === "lbl_save_failed_badge" ? shell.t("tt_save_failed") : shell.t("tt_autosave");
    if (key === "lbl_save_failed_badge") badge.setAttribute("aria-label", shell.t("tt_save_failed"));
    else badge.removeAttribute("aria-label");
  });
  effect(() => {
    const at = shell.savedAt.value;
    if (at === null) delete badge.dataset.savedAt;
    else badge.dataset.savedAt = String(at);
  });
  effect(() => {
    const shown = shell.message.value;
    message.textContent = shown ? [shell.t(shown.key, shown.values), shown.detail].filter(Boolean).join(" ") : "";
    const undo = shown?.undo;
    if (undo) message.append(" ", h("button", { type: "button", class: "quiet undo", onclick: undo }, shell.t("tt_undo")));
  });
  return h("footer", { class: "status-line" }, badge, message, passageLabel(shell), h("span", { class: "spacer" }), status);
}
