// The binder aside: the book title, the file menu, the Manuscript's tree, the
// inbox row and the trash. Rows select their node; titles are the writer's.
import type { NodeId } from "../ids";
import { bookTitle, docCount, treeUnder, type TreeRow } from "../logic/tree";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { historyBadgeButton } from "./versions_view";

// The rows of `list`; the Manuscript's folders can be collapsed.
function rows(shell: Shell, list: readonly TreeRow[], label?: string, collapsible = false): HTMLUListElement {
  const ul = h("ul", { "aria-label": label });
  const selected = shell.selection.value;
  for (const row of list) {
    const button = h(
      "button",
      {
        class: "row",
        type: "button",
        "aria-current": row.id === selected ? "true" : undefined,
        onclick: () => shell.select(row.id),
      },
      row.title || shell.t("untitled"),
    );
    const item = h("li", { "data-kind": row.kind, "data-id": row.id }, button);
    if (row.kind === "folder" && collapsible) {
      const open = !shell.collapsed.value.includes(row.id);
      button.id = `row-${row.id}`;
      item.prepend(h("button", {
        class: "chevron",
        type: "button",
        "aria-expanded": String(open),
        "aria-labelledby": button.id,
        onclick: () => shell.toggleCollapsed(row.id),
      }));
      if (open) item.append(rows(shell, row.children, undefined, true));
    } else if (row.kind === "folder") {
      item.append(rows(shell, row.children));
    }
    ul.append(item);
  }
  return ul;
}

export function binderView(shell: Shell): HTMLElement {
  const title = h("button", { class: "book-title", type: "button" });
  title.addEventListener("click", () => shell.select(shell.project.peek().rootId as NodeId));
  const menu = h("div", { class: "menu", role: "menu", hidden: true });
  const more = h("button", {
    class: "quiet icon",
    type: "button",
    "aria-haspopup": "menu",
    title: shell.t("menu_more"),
    "aria-label": shell.t("menu_more"),
  }, "⋯");
  more.addEventListener("click", () => {
    menu.hidden = !menu.hidden;
  });
  // A click elsewhere or Escape closes the menu.
  document.addEventListener("click", (e) => {
    if (!menu.hidden && !(e.target instanceof Node && more.parentElement?.contains(e.target))) menu.hidden = true;
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") menu.hidden = true;
  });
  menu.append(
    h("button", {
      type: "button",
      role: "menuitem",
      "data-command": "settings",
      onclick: () => {
        menu.hidden = true;
        shell.settingsOpen.value = true;
      },
    }, shell.t("menu_settings")),
    h("button", {
      type: "button",
      role: "menuitem",
      "data-command": "help",
      onclick: () => {
        menu.hidden = true;
        shell.helpOpen.value = true;
      },
    }, shell.t("menu_help")),
  );
  const tree = h("nav", { id: "binder", "aria-label": shell.t("lbl_manuscript") });
  const inbox = h("div", { class: "inbox" });
  const trash = h("div", { class: "trash" });

  effect(() => {
    const project = shell.project.value;
    title.textContent = bookTitle(project) || shell.t("untitled");
    title.toggleAttribute("aria-current", shell.selection.value === project.rootId);
    tree.replaceChildren(rows(shell, treeUnder(project, project.rootId), shell.t("lbl_manuscript"), true));

    const notes = docCount(project, project.inboxId);
    const open = shell.inboxOpen.value;
    const toggle = h("button", {
      class: "section-toggle",
      type: "button",
      "aria-expanded": open ? "true" : "false",
      onclick: () => {
        shell.inboxOpen.value = !shell.inboxOpen.peek();
      },
    }, h("span", { class: "glyph", "aria-hidden": "true" }, "▭"), shell.t("lbl_feuillets"),
      notes > 0 ? h("span", { class: "count" }, String(notes)) : null);
    const noteRows = treeUnder(project, project.inboxId);
    inbox.replaceChildren(toggle);
    if (open) {
      inbox.append(
        noteRows.length
          ? rows(shell, noteRows, shell.t("lbl_feuillets"))
          : h("p", { class: "empty" }, shell.t("empty_inbox")),
      );
    }
    trash.replaceChildren(
      h("button", {
        class: "section-toggle",
        type: "button",
        title: shell.t("tt_trash"),
        onclick: () => shell.select(project.trashId),
        "aria-current": shell.selection.value === project.trashId ? "true" : undefined,
      }, h("span", { class: "glyph", "aria-hidden": "true" }, "⌫"), shell.t("lbl_trash")),
    );
  });

  return h(
    "aside",
    { class: "binder", "aria-label": shell.t("lbl_manuscript") },
    h("header", { class: "binder-head" }, title, h("div", { class: "menu-anchor" }, more, menu)),
    tree,
    h("div", { class: "binder-foot" }, inbox, trash, historyBadgeButton(shell)),
  );
}
