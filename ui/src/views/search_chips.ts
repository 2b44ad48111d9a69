// Under a blank search field, when the box has tags, linked names or a
// filter: "untagged", one chip per tag and one per linked name. A chip sets
// the binder's filter, or clears it when it is the one already set; setting
// one in the write view selects the Manuscript.
import type { BinderFilter } from "../logic/binder";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

const sameFilter = (a: BinderFilter | null | undefined, b: BinderFilter): boolean =>
  JSON.stringify(a ?? null) === JSON.stringify(b);

function chip(shell: Shell, label: string, filter: BinderFilter): HTMLElement {
  const on = sameFilter(shell.binder.filtered.peek()?.filter, filter);
  const button = h("button", { type: "button", class: "quiet chip", "aria-pressed": String(on) }, label);
  button.addEventListener("click", () => {
    if (on) {
      void shell.binder.setFilter(null);
      return;
    }
    void shell.binder.setFilter(filter);
    if (shell.view.peek() === "write") shell.select(shell.project.peek().rootId);
  });
  return button;
}

export function searchChips(shell: Shell): HTMLElement {
  const row = h("div", { class: "search-chips" });
  let found: { tags: string[]; names: string[] } = { tags: [], names: [] };
  const draw = (): void => {
    const blank = shell.search.query.peek().trim() === "";
    const filtering = shell.binder.filtered.peek() !== null;
    row.hidden = !blank || (found.tags.length === 0 && found.names.length === 0 && !filtering);
    row.replaceChildren(
      chip(shell, shell.t("q_untagged"), { kind: "untagged" }),
      ...found.tags.map((tag) => chip(shell, `#${tag}`, { kind: "tag", tag })),
      ...found.names.map((name) => chip(shell, name, { kind: "entity", name })),
    );
  };
  let timer: ReturnType<typeof setTimeout> | null = null;
  const refresh = (): void => {
    if (timer !== null) return;
    timer = setTimeout(async () => {
      timer = null;
      found = (await shell.search.chips()) ?? found;
      draw();
    }, 400);
  };
  effect(() => {
    void shell.project.value; // the tags and links follow the texts
    refresh();
  });
  effect(() => {
    void shell.search.query.value;
    void shell.binder.filtered.value;
    draw();
  });
  return row;
}
