// The trash: shown only when it holds anything, closed at start; its restore
// button when the selected node lies in it, and, open, the line that nothing
// here is ever deleted automatically and the trashed rows.
import { effect, signal } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import type { TreeList } from "./binder_tree";

export function trashSection(shell: Shell, list: TreeList): HTMLElement {
  const open = signal(false);
  const toggle = h("button", {
    class: "section-toggle",
    type: "button",
    "data-section": "trash",
    onclick: () => (open.value = !open.peek()),
  }, h("span", { class: "glyph", "aria-hidden": "true" }, "⌫"), shell.t("lbl_trash"));
  const restore = h("button", {
    class: "quiet restore",
    type: "button",
    title: shell.t("tt_restore"),
    onclick: () => {
      const id = shell.selection.peek();
      if (id) void shell.binder.restore(id);
    },
  }, shell.t("btn_restore"));
  const hint = h("p", { class: "hint" }, shell.t("hint_trash_no_auto_purge"));
  const section = h("section", { class: "trash", "aria-label": shell.t("lbl_trash") },
    h("div", { class: "section-head" }, toggle, restore), hint, list.element);
  effect(() => {
    toggle.setAttribute("aria-expanded", String(open.value));
    hint.hidden = !open.value;
    list.element.hidden = !open.value;
  });
  effect(() => {
    restore.hidden = !shell.binder.offers.value.restore;
  });
  effect(() => {
    section.hidden = (shell.binder.lists.value?.trash.length ?? 0) === 0;
  });
  return section;
}
