// The binder's search field and, while it holds a query, the results in
// place of the binder's lists: the scope switch, one row per hit, replace
// with its count, and the review one by one.
import { kSearchScopes, type LabeledPassage, type SearchHit, type SearchScope } from "../state/search";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { searchChips } from "./search_chips";
import { reviewList } from "./search_review";
import { markedText } from "./search_marks";

const kScopeKeys: Record<SearchScope, string> = {
  "book-and-loose-pages": "search_scope_book_loose",
  book: "search_scope_book",
  library: "search_scope_library",
};

const kWhereKeys: Partial<Record<SearchHit["where"], string>> = {
  title: "found_in_title",
  synopsis: "found_in_synopsis",
  note: "found_in_note",
};

function scopeSwitch(shell: Shell): HTMLElement {
  const group = h("div", { class: "segmented search-scopes", role: "group", "aria-label": shell.t("search_scope") });
  const buttons = kSearchScopes.map((scope) =>
    h("button", { type: "button", class: "quiet", "data-scope": scope, onclick: () => shell.search.setScope(scope) }, shell.t(kScopeKeys[scope])));
  group.append(...buttons);
  effect(() => {
    const scope = shell.search.scope.value;
    buttons.forEach((b, i) => b.setAttribute("aria-pressed", String(kSearchScopes[i] === scope)));
  });
  return group;
}

function hitRow(shell: Shell, hit: SearchHit): HTMLElement {
  const title = shell.search.titleOf(hit.id, hit.title) || shell.t("untitled");
  const where = kWhereKeys[hit.where];
  return h("li", {},
    h("button", { type: "button", class: "search-hit", "data-id": hit.id, "data-where": hit.where, onclick: () => shell.search.openHit(hit) },
      h("span", { class: "hit-title" }, title),
      hit.book !== undefined ? h("span", { class: "hit-book" }, hit.book || shell.t("untitled")) : null,
      where ? h("span", { class: "hit-where" }, shell.t(where)) : null,
      h("span", { class: "hit-snippet" }, ...markedText(hit.snippet, hit.marks))));
}

function passageRow(shell: Shell, passage: LabeledPassage): HTMLElement {
  const title = shell.search.titleOf(passage.id, passage.title) || shell.t("untitled");
  if (passage.gone) {
    return h("li", { class: "passage gone" },
      h("span", { class: "hit-title" }, title, " — ", shell.t("passage_gone")),
      h("span", { class: "hit-snippet" }, passage.citation));
  }
  return h("li", { class: "passage" },
    h("button", { type: "button", class: "search-hit", onclick: () => shell.search.openPassage(passage) },
      h("span", { class: "hit-title" }, title),
      h("span", { class: "hit-snippet" }, passage.text ?? passage.citation)));
}

function passageList(shell: Shell): HTMLElement {
  const heading = h("h3", { class: "passages-heading" });
  const list = h("ul", { class: "passage-list" });
  const section = h("section", { class: "passages" }, heading, list);
  effect(() => {
    const passages = shell.search.passages.value;
    section.hidden = passages.length === 0;
    const name = shell.search.query.peek().trim();
    heading.textContent = shell.t("aria_passages_labeled", { name });
    list.setAttribute("aria-label", heading.textContent);
    list.replaceChildren(...passages.map((p) => passageRow(shell, p)));
  });
  return section;
}

function replaceBar(shell: Shell): HTMLElement {
  const field = h("input", { type: "text", class: "replace-field", placeholder: shell.t("replace_placeholder"), "aria-label": shell.t("replace_placeholder") });
  field.addEventListener("input", () => (shell.search.replacement.value = field.value));
  const button = h("button", { type: "button", class: "replace-all", onclick: () => void shell.search.replaceAll() });
  const review = h("button", { type: "button", class: "quiet review-open", onclick: () => void shell.search.openReview() }, shell.t("btn_review_occurrences"));
  const bar = h("div", { class: "replace-bar" }, field, h("div", { class: "replace-actions" }, button, review));
  effect(() => {
    bar.hidden = !shell.search.canReplace();
    const total = shell.search.plan.value?.total ?? 0;
    button.textContent = shell.t("btn_replace_n", { n: total });
    button.disabled = total === 0;
  });
  return bar;
}

// The first rows are drawn at once, the rest in the frames after, so that a
// query matching most of the book shows its first results without waiting.
const kFirstRows = 40;
const kRowsPerFrame = 200;

function drawHits(shell: Shell, list: HTMLElement, hits: readonly SearchHit[]): void {
  list.replaceChildren(...hits.slice(0, kFirstRows).map((hit) => hitRow(shell, hit)));
  let drawn = kFirstRows;
  const more = (): void => {
    if (drawn >= hits.length || shell.search.hits.peek() !== hits) return;
    list.append(...hits.slice(drawn, drawn + kRowsPerFrame).map((hit) => hitRow(shell, hit)));
    drawn += kRowsPerFrame;
    requestAnimationFrame(more);
  };
  requestAnimationFrame(more);
}

function resultsPanel(shell: Shell): HTMLElement {
  const list = h("ul", { class: "search-hits" });
  const nothing = h("p", { class: "nothing-found" }, shell.t("nothing_found"));
  const panel = h("section", { class: "search-results", "aria-label": shell.t("aria_search_results") },
    scopeSwitch(shell), passageList(shell), nothing, list, replaceBar(shell), reviewList(shell));
  effect(() => {
    const hits = shell.search.hits.value; // asked again when the box changes, titles with them
    nothing.hidden = hits === null || hits.length > 0 || shell.search.passages.peek().length > 0;
    drawHits(shell, list, hits ?? []);
  });
  return panel;
}

// A synopsis hit: the inspector's synopsis field selects the range once drawn.
function followSynopsisHits(shell: Shell): void {
  effect(() => {
    const range = shell.search.synopsisRange.value;
    if (!range) return;
    requestAnimationFrame(() => {
      const area = document.querySelector<HTMLTextAreaElement>(".inspector textarea");
      if (!area) return;
      area.focus();
      area.setSelectionRange(range.start, range.end);
    });
  });
}

// The field (placeholder "search…", ⌘K) and the results; `lists` is the part
// of the binder the results stand in for.
export function searchField(shell: Shell, lists: HTMLElement): { field: HTMLElement; results: HTMLElement } {
  const input = h("input", {
    type: "search",
    class: "search-field",
    placeholder: shell.t("search_placeholder"),
    title: shell.t("tt_search"),
    "aria-label": shell.t("search"),
  });
  input.addEventListener("focus", () => shell.search.prepare());
  input.addEventListener("input", () => shell.search.setQuery(input.value));
  input.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      const first = shell.search.hits.peek()?.[0];
      if (first) shell.search.openHit(first);
    }
    if (e.key === "Escape" && input.value !== "") {
      e.stopPropagation();
      input.value = "";
      shell.search.setQuery("");
    }
  });
  const results = resultsPanel(shell);
  effect(() => {
    const searching = shell.search.query.value.trim() !== "";
    results.hidden = !searching;
    lists.hidden = searching;
  });
  effect(() => {
    if (shell.search.focusRequest.value === 0) return;
    shell.drawerOpen.value = true;
    input.focus();
    input.select();
  });
  followSynopsisHits(shell);
  return { field: h("div", { class: "search-box" }, input, searchChips(shell)), results };
}
