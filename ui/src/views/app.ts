// The window's frame: binder | main area (banners, views bar, view, status
// line) | inspector; the document's theme, text size and language; the
// shell's keyboard shortcuts.
import { fontStack } from "../logic/book_settings";
import { textSizePixels } from "../logic/prefs";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { arrivalCard } from "./arrival";
import { protectionReview } from "./backups";
import { binderView } from "./binder";
import { closeOnDragDown } from "./drawer_drag";
import { shortcutOf, type ShortcutCommand } from "../logic/shortcuts";
import { h } from "./dom";
import { showReturnBanner } from "./return_banner";
import { openingBanner } from "./opening_banner";
import { helpPanel } from "./help";
import { importLayers } from "./import_dialogs";
import { inspectorView } from "./inspector";
import { mainView } from "./main_view";
import { quickCaptureCard } from "./quick_capture";
import { quickOpenDialog } from "./quick_open";
import { settingsPanel } from "./settings";
import { statusLine } from "./status_line";
import { viewsBar } from "./views_bar";
import { pastVersionBanner } from "./versions_view";

// In a form field (the inspector's, a panel's) these keys edit the field's
// text: undo and redo its typing, ⌘⌫ and ⇧⌘↑ / ⇧⌘↓ delete or select to an end.
const kFieldKeys: ReadonlySet<ShortcutCommand> = new Set<ShortcutCommand>(["undo", "redo", "trash", "moveUp", "moveDown"]);
const inFormField = (event: KeyboardEvent): boolean =>
  event.target instanceof HTMLElement && event.target.closest("input, textarea, select") !== null;
// In a text being written, ⌘⌫ keeps the platform's meaning (Ctrl+Backspace
// deletes a word off a Mac): the node goes to the trash only from elsewhere.
const inText = (event: KeyboardEvent): boolean =>
  event.target instanceof HTMLElement && event.target.isContentEditable;

// The shell's keys: Escape runs the escape chain (its default action is
// kept); a shortcut of the table runs its command and suppresses the default.
function onKey(shell: Shell, event: KeyboardEvent): void {
  if (event.isComposing) return;
  if (event.key === "Escape") {
    shell.escape();
    return;
  }
  const command = shortcutOf(event);
  if (command && kFieldKeys.has(command) && inFormField(event)) return;
  if (command === "trash" && inText(event)) return;
  // Quick open's key is never the browser's print, whoever answers it.
  if (command === "quickOpen") event.preventDefault();
  if (command && shell.runShortcut(command)) event.preventDefault();
}

export function mountApp(shell: Shell, root: HTMLElement): void {
  const html = document.documentElement;
  html.lang = shell.language;
  effect(() => {
    html.dataset.theme = shell.theme.value;
  });
  // The window and the tab are named after the book (following its renames).
  effect(() => {
    const head = shell.binder.lists.value?.head;
    document.title = head && !head.untitled && head.title ? `${head.title} — Velisk` : "Velisk";
  });
  effect(() => {
    html.dataset.textsize = shell.textSize.value;
    html.style.setProperty("--writing-size", `${textSizePixels[shell.textSize.value]}px`);
  });
  effect(() => {
    const stack = fontStack(shell.bookSettings.font());
    if (stack) html.style.setProperty("--writing-font", stack);
    else html.style.removeProperty("--writing-font");
    const chapter = shell.bookSettings.chapterFont();
    const chapterStack = chapter && (fontStack(chapter) ?? "var(--serif)");
    if (chapterStack) html.style.setProperty("--chapter-font", chapterStack);
    else html.style.removeProperty("--chapter-font");
  });

  // The phone layout's drawer (the binder, opened by the menu button).
  const drawer = shell.drawerOpen;
  const binder = binderView(shell);
  const done = h("button", { class: "quiet drawer-done", type: "button", onclick: () => (drawer.value = false) }, shell.t("phone_done"));
  binder.prepend(done);
  closeOnDragDown(binder, drawer);
  const scrim = h("div", { class: "scrim", onclick: () => (drawer.value = false) });
  effect(() => {
    root.classList.toggle("drawer-open", drawer.value);
  });
  effect(() => {
    void shell.selection.value; // selecting a node closes the drawer
    drawer.value = false;
  });

  const banners = h("div", { class: "banners" });
  banners.append(protectionReview(shell));
  void showReturnBanner(shell, banners);
  const main = h("main", { class: "main" },
    openingBanner(shell),
    banners,
    viewsBar(shell, () => (drawer.value = true)),
    pastVersionBanner(shell),
    mainView(shell),
    statusLine(shell));
  const leave = h("button", {
    class: "leave-focus",
    type: "button",
    title: shell.t("tt_leave_focus"),
    onclick: () => (shell.focus.value = false),
  }, shell.t("btn_leave_focus"));
  root.className = "shell";
  root.replaceChildren(binder, scrim, main, inspectorView(shell), leave, settingsPanel(shell), helpPanel(shell),
    quickCaptureCard(shell), arrivalCard(shell), quickOpenDialog(shell),
    ...(shell.importer ? importLayers(shell, shell.importer) : []));
  // Files dragged anywhere over the window: the window shows its drop state,
  // and a drop goes to the import (nothing happens while read-only).
  if (shell.importer) {
    const importer = shell.importer;
    const carriesFiles = (e: DragEvent) => e.dataTransfer?.types.includes("Files") === true;
    window.addEventListener("dragover", (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      root.classList.toggle("dropping", !shell.readOnly.peek());
    });
    window.addEventListener("dragleave", (e) => {
      if (e.relatedTarget === null) root.classList.remove("dropping");
    });
    window.addEventListener("drop", (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      root.classList.remove("dropping");
      if (e.dataTransfer) void importer.drop(e.dataTransfer);
    });
  }
  effect(() => {
    root.dataset.view = shell.view.value;
  });
  effect(() => {
    root.classList.toggle("focus", shell.focus.value);
    leave.hidden = !shell.focus.value;
  });

  window.addEventListener("keydown", (event) => onKey(shell, event));
}
