// The write view's find panel, at the top of the binder: a field over what
// is open (⌘F) or the whole book (⇧⌘F), its count, next and previous, and
// the first 200 matches with their paths.
import type { NodeId } from "../ids";
import { displayTitle, folderPath, type Project } from "../logic/tree";
import type { Occurrence } from "../state/search";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { excerptNodes } from "./search_marks";

const kPathSeparator = " › ";
// The core sends the excerpts of this many matches at most.
const kFindListLimit = 200;

function titleOf(shell: Shell, project: Project, id: NodeId): string {
  const node = project.nodes[id];
  return (node && displayTitle(node)) || shell.t("untitled");
}

// The titles of the match's folders below the Manuscript, then its scene's.
function pathOf(shell: Shell, project: Project, id: NodeId): string {
  const folders = (folderPath(project, id) ?? []).filter((f) => f !== project.rootId && f !== id);
  return [...folders.map((f) => titleOf(shell, project, f)), titleOf(shell, project, id)].join(kPathSeparator);
}

function placeholder(shell: Shell): string {
  const project = shell.project.value;
  const selected = shell.selection.value;
  if (shell.find.book.value || !selected || selected === project.rootId) return shell.t("find_in_book");
  if (shell.multi.value) return shell.t("find_in_selection");
  return shell.t("find_in", { name: titleOf(shell, project, selected) });
}

function statusText(shell: Shell): string {
  const find = shell.find;
  if (find.query.value.trim() === "" || !find.answered.value) return "";
  const total = find.places.value.length;
  if (total === 0) return shell.t("nothing_found");
  const current = find.current.value;
  return current === null ? shell.t("find_found", { n: total }) : shell.t("find_count", { n: current + 1, total });
}

function matchItem(shell: Shell, project: Project, o: Occurrence, index: number, current: boolean): HTMLElement {
  const row = h("button", { type: "button", class: "find-match", onclick: () => shell.find.goTo(index) },
    h("span", { class: "hit-title" }, pathOf(shell, project, o.id)),
    h("span", { class: "hit-snippet" }, ...excerptNodes(o.excerpt)));
  if (current) row.setAttribute("aria-current", "true");
  return h("li", {}, row);
}

export function findPanel(shell: Shell): HTMLElement {
  const find = shell.find;
  const input = h("input", { type: "search", class: "find-field", "aria-label": shell.t("find_label") });
  input.addEventListener("input", () => find.setQuery(input.value));
  input.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    if (e.shiftKey) find.previous();
    else find.next();
  });
  const status = h("span", { class: "find-status", role: "status" });
  const previous = h("button", { type: "button", class: "quiet", onclick: () => find.previous() }, shell.t("find_prev"));
  const next = h("button", { type: "button", class: "quiet", onclick: () => find.next() }, shell.t("find_next"));
  const close = h("button", { type: "button", class: "quiet icon", "aria-label": shell.t("help_close"), title: shell.t("help_close"), onclick: () => find.close() }, "✕");
  const list = h("ol", { class: "find-matches" });
  const more = h("p", { class: "find-more" });
  const panel = h("section", { class: "find-panel", role: "search", "aria-label": shell.t("find_label") },
    h("div", { class: "find-row" }, input, close),
    h("div", { class: "find-row" }, status, h("span", { class: "spacer" }), previous, next),
    list, more);
  effect(() => {
    panel.hidden = !find.open.value;
    input.placeholder = placeholder(shell);
  });
  effect(() => {
    status.textContent = statusText(shell);
    previous.hidden = next.hidden = find.places.value.length === 0;
  });
  effect(() => {
    const project = shell.project.peek();
    const current = find.current.value;
    const shown = find.shown.value;
    list.replaceChildren(...shown.map((o, i) => matchItem(shell, project, o, i, i === current)));
    const left = find.places.value.length - Math.min(shown.length, kFindListLimit);
    more.hidden = left <= 0;
    more.textContent = left > 0 ? shell.t("find_more", { n: left }) : "";
    list.querySelector("[aria-current]")?.scrollIntoView({ block: "nearest" });
  });
  effect(() => {
    if (find.focusRequest.value === 0) return;
    shell.drawerOpen.value = true;
    input.value = find.query.peek();
    input.focus();
    input.select();
  });
  return panel;
}
