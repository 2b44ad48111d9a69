// Quick open (⌘P): a card with a field and the docs it finds, the
// highlighted row moved with Up and Down, chosen with Enter or a click.
import { effect } from "../state/signal";
import type { QuickOpenEntry } from "../state/quick_open";
import type { Shell } from "../state/shell";
import { h } from "./dom";

function entryRow(shell: Shell, entry: QuickOpenEntry, index: number, highlighted: boolean): HTMLElement {
  const row = h("li", { role: "option", id: `quickopen-${index}`, "data-id": entry.id, "aria-selected": String(highlighted) },
    h("span", { class: "hit-title" }, entry.title || shell.t("untitled")),
    entry.context ? h("span", { class: "quick-context" }, entry.context) : null);
  row.addEventListener("mousemove", () => {
    if (shell.quickOpen.highlight.peek() !== index) shell.quickOpen.highlight.value = index;
  });
  row.addEventListener("click", () => shell.quickOpen.choose(index));
  return row;
}

export function quickOpenDialog(shell: Shell): HTMLElement {
  const quick = shell.quickOpen;
  const input = h("input", { type: "text", class: "quick-field", placeholder: shell.t("quickopen_placeholder"), "aria-label": shell.t("quickopen_placeholder"), role: "combobox", "aria-controls": "quickopen-list", "aria-expanded": "true" });
  const list = h("ul", { class: "quick-list", id: "quickopen-list", role: "listbox", "aria-label": shell.t("aria_quickopen") });
  const nothing = h("p", { class: "nothing-found" }, shell.t("nothing_found"));
  input.addEventListener("input", () => quick.setQuery(input.value));
  input.addEventListener("keydown", (e) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      quick.move(e.key === "ArrowDown" ? 1 : -1);
    } else if (e.key === "Enter") {
      e.preventDefault();
      quick.choose();
    }
  });
  const card = h("div", { class: "card quick-open", role: "dialog", "aria-modal": "true", "aria-label": shell.t("aria_quickopen") }, input, list, nothing);
  const backdrop = h("div", { class: "backdrop quick-backdrop" }, card);
  backdrop.addEventListener("click", (e) => {
    if (e.target === backdrop) quick.close();
  });
  effect(() => {
    const open = quick.open.value;
    backdrop.hidden = !open;
    if (open) {
      input.value = quick.query.peek();
      input.focus();
    }
  });
  effect(() => {
    const entries = quick.entries.value;
    const highlighted = quick.highlight.value;
    list.replaceChildren(...entries.map((entry, i) => entryRow(shell, entry, i, i === highlighted)));
    nothing.hidden = entries.length > 0 || quick.query.value.trim() === "" || !quick.answered.value;
    input.setAttribute("aria-activedescendant", entries.length > 0 ? `quickopen-${highlighted}` : "");
    list.children[highlighted]?.scrollIntoView({ block: "nearest" });
  });
  return backdrop;
}
