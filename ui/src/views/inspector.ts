// The inspector aside (write view only): for now the selected node's title
// as its heading.
import { displayTitle } from "../logic/tree";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

export function inspectorView(shell: Shell): HTMLElement {
  const aside = h("aside", { class: "inspector", "aria-label": shell.t("aria_inspector") });
  effect(() => {
    const project = shell.project.value;
    const id = shell.selection.value;
    aside.hidden = !(shell.view.value === "write" && shell.inspectorOpen.value);
    const node = id ? project.nodes[id] : undefined;
    let label = "aria_inspector";
    if (node && node.kind === "folder") label = id === project.rootId ? "aria_inspector_book" : "aria_inspector_chapter";
    aside.setAttribute("aria-label", shell.t(label));
    aside.replaceChildren(
      node ? h("h2", {}, displayTitle(node) || shell.t("untitled")) : h("p", { class: "empty-state" }, shell.t("empty_editor")),
    );
  });
  return aside;
}
