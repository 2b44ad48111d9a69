// The current view. The views themselves come later: each shows its empty
// state, set in the writing text's size.
import type { View } from "../logic/views";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { readingView } from "./reading_view";
import { outlineView } from "./outline_view";
import { boardView } from "./board_view";
import { versionsView } from "./versions_view";
import { exportView } from "./export_view";
import { WriteView } from "../editor/write_view";
import { withPanes } from "./panes_view";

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
  let leave: (() => void) | null = null;
  effect(() => {
    const view = shell.view.value;
    leave?.();
    leave = null;
    section.dataset.view = view;
    if (view === "write") {
      const write = new WriteView(shell, section);
      leave = () => write.stop();
      section.replaceChildren(write.element);
      return;
    }
    if (view === "versions") {
      const versions = versionsView(shell);
      leave = versions.stop;
      section.replaceChildren(versions.element);
      return;
    }
    if (view === "export") {
      const exporting = exportView(shell);
      leave = exporting.stop;
      section.replaceChildren(exporting.element);
      return;
    }
    if (view === "board") {
      const board = boardView(shell);
      leave = board.stop;
      section.replaceChildren(board.element);
      return;
    }
    if (view === "reading") {
      const reading = readingView(shell);
      leave = reading.stop;
      section.replaceChildren(reading.element);
      return;
    }
    if (view === "outline") {
      const outline = outlineView(shell);
      leave = outline.stop;
      section.replaceChildren(outline.element);
      return;
    }
    section.replaceChildren(h("p", { class: "empty-state" }, shell.t(kEmptyKeys[view])));
  });
  return withPanes(shell, section);
}
