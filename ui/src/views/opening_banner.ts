// The notice of how the box opened, above the view, in the style of the
// past-version banner: a file that could not be read and is kept under its
// new name (with the door to open a project file where the window has
// dialogs), or a box held read-only (with the door to edit anyway).
import { openingNotice } from "../logic/opening";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

export function openingBanner(shell: Shell): HTMLElement {
  const banner = h("div", { class: "past-banner opening-banner", role: "alert" });
  let dismissed = false;
  effect(() => {
    const notice = openingNotice(shell.opening.value, shell.desktop);
    banner.hidden = notice === null || dismissed;
    if (!notice) return;
    const text = h("div", { class: "past-banner-text" },
      h("p", { class: "past-banner-lead" }, shell.t(notice.key, notice.name ? { name: notice.name } : undefined)));
    if (notice.path) text.append(h("p", { class: "past-banner-hint opening-path" }, notice.path));
    const doors: HTMLElement[] = [];
    if (notice.action) {
      const kind = notice.action.kind;
      doors.push(h("button", {
        type: "button",
        class: "primary",
        "data-action": kind,
        onclick: () => void (kind === "open" ? shell.openFile() : shell.releaseHold()),
      }, shell.t(notice.action.key)));
    }
    if (!shell.opening.value?.hold) {
      doors.push(h("button", {
        type: "button",
        class: "quiet",
        "data-action": "close",
        onclick: () => {
          dismissed = true;
          banner.hidden = true;
        },
      }, shell.t("help_close")));
    }
    banner.replaceChildren(text, ...doors);
  });
  return banner;
}
