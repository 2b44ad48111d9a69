// The review one by one: the occurrences of the query with a "seen" box, a
// row that selects the occurrence in its scene, and "replace this one".
import type { Occurrence } from "../state/search";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { excerptNodes } from "./search_marks";

function occurrenceItem(shell: Shell, o: Occurrence, seen: boolean): HTMLElement {
  const box = h("input", { type: "checkbox", "aria-label": shell.t("lbl_occurrence_seen") });
  box.checked = seen;
  box.addEventListener("change", () => shell.search.markSeen(o.key, box.checked));
  const title = shell.search.titleOf(o.id, o.title) || shell.t("untitled");
  const replace = h("button", { type: "button", class: "quiet replace-one", onclick: () => void shell.search.replaceOne(o) }, shell.t("btn_replace_one"));
  replace.disabled = shell.readOnly.peek();
  return h("li", { class: "occurrence", "data-key": o.key },
    h("label", { class: "seen", title: shell.t("lbl_occurrence_seen") }, box),
    h("button", { type: "button", class: "occurrence-row", onclick: () => shell.search.showOccurrence(o) },
      h("span", { class: "hit-title" }, title),
      h("span", { class: "hit-snippet" }, ...excerptNodes(o.excerpt))),
    replace);
}

export function reviewList(shell: Shell): HTMLElement {
  const heading = h("span", { class: "review-count" });
  const close = h("button", { type: "button", class: "quiet icon", "aria-label": shell.t("help_close"), title: shell.t("help_close"), onclick: () => shell.search.closeReview() }, "✕");
  const list = h("ul", { class: "occurrences" });
  const panel = h("section", { class: "review" }, h("header", {}, heading, close), list);
  effect(() => {
    const occurrences = shell.search.review.value;
    const seen = shell.search.seen.value;
    panel.hidden = occurrences === null;
    if (!occurrences) return;
    const count = occurrences.filter((o) => seen.has(o.key)).length;
    heading.textContent = shell.t("lbl_occurrences_seen", { seen: count, total: occurrences.length });
    list.replaceChildren(...occurrences.map((o) => occurrenceItem(shell, o, seen.has(o.key))));
  });
  return panel;
}
