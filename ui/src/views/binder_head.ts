// The binder's head: the book's title (selects the Manuscript; renamed in
// place by a double-click or the pencil) and the file menu.
import type { NodeId } from "../ids";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { renameField, swapIn } from "./rename_field";

function bookTitle(shell: Shell): HTMLElement {
  const title = h("button", { class: "book-title", type: "button" });
  const rootId = (): NodeId => shell.project.peek().rootId;
  title.addEventListener("click", () => shell.select(rootId()));
  const pencil = h("button", {
    class: "quiet icon pencil",
    type: "button",
    title: shell.t("tt_rename_book"),
    "aria-label": shell.t("tt_rename_book"),
  }, "✎");
  let current = "";
  // Enter or leaving the field renames the book (trimmed); Escape keeps it.
  const rename = (): void => {
    if (shell.readOnly.peek() || !title.isConnected) return;
    const field = renameField({
      label: shell.t("prompt_title"),
      value: current,
      onEnd: (end) => {
        field.replaceWith(title);
        if (end.how !== "blur") title.focus();
        if (end.how !== "escape" && end.value.trim() !== current) {
          void shell.binder.renameBook(end.value.trim());
        }
      },
    });
    swapIn(title, field);
  };
  title.addEventListener("dblclick", rename);
  pencil.addEventListener("click", rename);
  effect(() => {
    const lists = shell.binder.lists.value;
    const head = lists?.head;
    current = !head || head.untitled ? "" : head.title;
    title.textContent = current || shell.t("untitled");
    title.toggleAttribute("aria-current", shell.selection.value === shell.project.value.rootId);
    pencil.hidden = shell.readOnly.value;
  });
  return h("div", { class: "book" }, title, pencil);
}

// The file menu's items that exist, in their order.
function fileMenu(shell: Shell): HTMLElement {
  const menu = h("div", { class: "menu", role: "menu", hidden: true });
  const more = h("button", {
    class: "quiet icon",
    type: "button",
    "aria-haspopup": "menu",
    title: shell.t("menu_more"),
    "aria-label": shell.t("menu_more"),
  }, "⋯");
  const anchor = h("div", { class: "menu-anchor" }, more, menu);
  const close = (): void => {
    menu.hidden = true;
  };
  more.addEventListener("click", () => {
    menu.hidden = !menu.hidden;
  });
  document.addEventListener("click", (e) => {
    if (!menu.hidden && !(e.target instanceof Node && anchor.contains(e.target))) close();
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") close();
  });
  const item = (command: string, key: string, run: () => void): HTMLButtonElement =>
    h("button", { type: "button", role: "menuitem", "data-command": command, onclick: () => { close(); run(); } }, shell.t(key));
  const numberScenes = item("number-scenes", "btn_number_scenes", () => void shell.binder.numberScenes());
  effect(() => {
    numberScenes.hidden = !shell.binder.offers.value.numberScenes;
  });
  // A project file of its own, where the window's dialogs exist.
  const files = shell.desktop
    ? [item("open", "btn_open", () => void shell.openFile()), item("save-as", "btn_save_as", () => void shell.saveAsFile())]
    : [];
  effect(() => {
    if (files[0]) files[0].hidden = shell.readOnly.value;
  });
  // The import dialog and, once an import was made, its last report.
  const importer = shell.importer;
  const imports = importer
    ? [item("import", "btn_import", () => (importer.dialogOpen.value = true)),
      item("import-report", "btn_import_report", () => (importer.report.value = importer.lastReport.peek()))]
    : [];
  effect(() => {
    if (!importer) return;
    imports[0].hidden = shell.readOnly.value;
    imports[1].hidden = importer.lastReport.value === null;
  });
  menu.append(
    ...files,
    ...imports,
    numberScenes,
    item("settings", "menu_settings", () => (shell.settingsOpen.value = true)),
    item("help", "menu_help", () => (shell.helpOpen.value = true)),
  );
  return anchor;
}

export function binderHead(shell: Shell): HTMLElement {
  return h("header", { class: "binder-head" }, bookTitle(shell), fileMenu(shell));
}
