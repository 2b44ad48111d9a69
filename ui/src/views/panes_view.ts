// The panes beside the main page in the write view: the latest opened that
// the window's width leaves room for, each with its node's title, a close
// button, and that node's scope as the main page would show it.
import { WriteView } from "../editor/write_view";
import type { NodeId } from "../ids";
import { shownPanes } from "../logic/panes";
import { displayTitle } from "../logic/tree";
import type { Shell } from "../state/shell";
import { effect, signal } from "../state/signal";
import { h } from "./dom";

interface Pane {
  element: HTMLElement;
  stop(): void;
}

function pane(shell: Shell, id: NodeId): Pane {
  const close = shell.t("pane_close");
  const title = h("h2", { class: "pane-title" });
  const body = h("div", { class: "pane-body" });
  const element = h("section", { class: "pane", "data-pane": id },
    h("header", { class: "pane-head" },
      title,
      h("button", { type: "button", class: "quiet pane-close", title: close, "aria-label": close, onclick: () => shell.panes.close(id) }, "✕")),
    body);
  const write = new WriteView(shell, body, { selected: () => [id] });
  body.append(write.element);
  const stopTitle = effect(() => {
    const node = shell.project.value.nodes[id];
    const text = (node && displayTitle(node)) || shell.t("untitled");
    if (title.textContent === text) return;
    title.textContent = text;
    element.setAttribute("aria-label", text);
  });
  return { element, stop: () => (stopTitle(), write.stop()) };
}

// The main page's `section` and, in the write view outside focus mode, the
// panes that fit beside it.
export function withPanes(shell: Shell, section: HTMLElement): HTMLElement {
  const columns = h("div", { class: "columns" }, section);
  const width = signal(window.innerWidth);
  window.addEventListener("resize", () => (width.value = window.innerWidth));
  shell.panes.focused = () => {
    const holder = document.activeElement?.closest<HTMLElement>("[data-pane]");
    return (holder?.dataset.pane as NodeId | undefined) ?? null;
  };
  const open = new Map<NodeId, Pane>();
  effect(() => {
    const writing = shell.view.value === "write" && !shell.focus.value;
    const shown = writing ? shownPanes(shell.panes.live(), width.value) : [];
    for (const [id, p] of open) {
      if (shown.includes(id)) continue;
      p.stop();
      p.element.remove();
      open.delete(id);
    }
    // In order after the main page, moving nothing already in place (a
    // moved column would lose its focus and scroll).
    let at: Element = section;
    for (const id of shown) {
      let column = open.get(id);
      if (!column) open.set(id, (column = pane(shell, id)));
      if (at.nextElementSibling !== column.element) at.after(column.element);
      at = column.element;
    }
    columns.classList.toggle("with-panes", shown.length > 0);
  });
  return columns;
}
