// The filtered list that takes the binder's sections' place while a filter
// is set: a header with the filter's label and a close button that clears
// it, then one row per doc it keeps (selected when it is the selected node),
// or "no docs".
import { filterLabel } from "../logic/binder";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

export function filteredList(shell: Shell): HTMLElement {
  const label = h("span", { class: "filter-label" });
  const close = h("button", {
    class: "quiet icon",
    type: "button",
    title: shell.t("aria_close"),
    "aria-label": shell.t("aria_close"),
    onclick: () => void shell.binder.setFilter(null),
  }, "×");
  const list = h("ul", { class: "filtered-rows", "aria-label": shell.t("aria_filtered") });
  const element = h("section", { class: "filtered", hidden: true }, h("header", {}, label, close), list);
  effect(() => {
    const shown = shell.binder.filtered.value;
    element.hidden = shown === null;
    if (!shown?.filter) return;
    label.textContent = filterLabel(shown.filter, shell.t("filter_untagged"));
    const selected = shell.selection.value;
    list.replaceChildren(
      ...(shown.rows.length === 0
        ? [h("li", { class: "empty" }, shell.t("empty_docs"))]
        : shown.rows.map((row) =>
            h("li", {},
              h("button", {
                type: "button",
                class: "row",
                "data-id": row.id,
                "aria-current": row.id === selected ? "true" : "false",
                onclick: () => shell.select(row.id),
              }, row.untitled ? shell.t("untitled") : row.title)),
          )),
    );
  });
  return element;
}

// The views bar's badge of the filter in force ("only … · show all"); its
// click clears the filter.
export function filterBadge(shell: Shell): HTMLElement {
  const badge = h("button", {
    class: "quiet filter-badge",
    type: "button",
    hidden: true,
    onclick: () => void shell.binder.setFilter(null),
  });
  effect(() => {
    const filter = shell.binder.filtered.value?.filter ?? null;
    badge.hidden = filter === null;
    if (!filter) return;
    badge.textContent =
      filter.kind === "untagged"
        ? shell.t("filter_badge_untagged")
        : shell.t("filter_badge_tag", { tag: filterLabel(filter, "") });
  });
  return badge;
}
