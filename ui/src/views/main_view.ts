// The current view. The views themselves come later: each shows its empty
// state, set in the writing text's size.
import type { View } from "../logic/views";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

const kEmptyKeys: Record<View, string> = {
  write: "empty_editor",
  board: "empty_board",
  reading: "view_intro_reading",
  outline: "tt_outline",
  codex: "codex_empty",
  carte: "carte_empty",
  export: "btn_export_menu",
  versions: "versions_empty",
};

export function mainView(shell: Shell): HTMLElement {
  const section = h("section", { class: "view" });
  effect(() => {
    const view = shell.view.value;
    section.dataset.view = view;
    section.replaceChildren(h("p", { class: "empty-state" }, shell.t(kEmptyKeys[view])));
  });
  return section;
}
