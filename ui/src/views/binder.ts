// The binder aside: the head (book title, file menu), the Manuscript's tree
// with the "new" controls, the inbox and the trash. The rows are the core's
// (`shell.binder`): laid out again when a list's layout changed, else only
// the changed rows are redrawn.
import { indentPixels, phoneSceneSlots, type BinderSection } from "../logic/binder";
import type { NodeId } from "../ids";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { filteredList } from "./binder_filtered";
import { h } from "./dom";
import { binderHead } from "./binder_head";
import { inboxSection } from "./binder_inbox";
import { trashSection } from "./binder_trash";
import { treeKeys } from "./binder_keys";
import { TreeList } from "./binder_tree";
import { historyBadgeButton } from "./versions_view";
import { findPanel } from "./find_panel";
import { searchField } from "./search_field";

type Lists = Record<BinderSection, TreeList>;

function treeLists(shell: Shell): Lists {
  const lists = {
    manuscript: new TreeList(shell, { label: shell.t("lbl_manuscript"), rename: true, drag: true, collapse: true, menu: true }),
    inbox: new TreeList(shell, { label: shell.t("lbl_feuillets"), emptyKey: "empty_inbox", rename: true, drag: true, dates: true, fileNotes: true }),
    trash: new TreeList(shell, { label: shell.t("lbl_trash") }),
  };
  treeKeys(shell, lists.manuscript, { collapse: true });
  treeKeys(shell, lists.inbox, {});
  treeKeys(shell, lists.trash, {});
  return lists;
}

// "+ new chapter" and "+ new scene", worded by the box's vocabulary.
function newControls(shell: Shell): HTMLElement {
  const control = (command: string, run: () => void): HTMLButtonElement =>
    h("button", { class: "quiet new", type: "button", "data-command": command, onclick: run });
  const chapter = control("new-chapter", () => void shell.binder.newChapter());
  const scene = control("new-scene", () => void shell.binder.newScene());
  const controls = h("div", { class: "binder-new" }, chapter, scene);
  effect(() => {
    const words = shell.binder.offers.value.vocabulary;
    const plus = (): HTMLElement => h("span", { class: "plus", "aria-hidden": "true" }, "+");
    chapter.replaceChildren(plus(), shell.t(words.newChapter));
    scene.replaceChildren(plus(), shell.t(words.newScene));
    controls.hidden = shell.readOnly.value;
  });
  return controls;
}

// On the phone the "new" controls sit inside the tree: "+ new scene" after
// each expanded folder without sub-folders (and after top-level scenes), and
// "+ new chapter" last. Hidden on wide screens.
function placePhoneRows(shell: Shell, list: TreeList): void {
  const rows = shell.binder.rows()?.manuscript ?? [];
  list.element.querySelectorAll(".phone-new").forEach((item) => item.remove());
  if (shell.readOnly.peek()) return;
  const words = shell.binder.offers.peek().vocabulary;
  const phoneRow = (key: string, level: number, run: () => void): HTMLLIElement => {
    const item = h("li", { class: "phone-new" },
      h("button", { type: "button", class: "row new", onclick: run }, h("span", { class: "plus", "aria-hidden": "true" }, "+"), shell.t(key)));
    item.style.setProperty("--indent", `${indentPixels(level)}px`);
    return item;
  };
  const root = shell.project.peek().rootId;
  for (const slot of phoneSceneSlots(rows, shell.binder.collapsed.peek()).reverse()) {
    const folder: NodeId = slot.folder ?? root;
    const item = phoneRow(words.newScene, slot.level, () => void shell.binder.sceneAtEnd(folder));
    const after = list.rowElement(rows[slot.after].id);
    if (after) after.after(item);
  }
  list.element.append(phoneRow(words.newChapter, 1, () => void shell.binder.newChapter(true)));
}

// Brings the revealed row into view: when it is not wholly visible, by the
// distance between its centre and the visible area's; again when the binder
// is resized, unless the writer scrolled since.
function followReveal(shell: Shell, lists: Lists, scroller: HTMLElement): void {
  let revealed: HTMLElement | null = null;
  let ownScroll = false;
  const centre = (row: HTMLElement, always: boolean): void => {
    const area = scroller.getBoundingClientRect();
    const box = row.getBoundingClientRect();
    if (!always && box.top >= area.top && box.bottom <= area.bottom) return;
    const distance = box.top + box.height / 2 - (area.top + area.height / 2);
    if (Math.abs(distance) < 1) return;
    ownScroll = true;
    scroller.scrollTop += distance;
  };
  scroller.addEventListener("scroll", () => {
    if (ownScroll) ownScroll = false;
    else revealed = null;
  });
  new ResizeObserver(() => {
    if (revealed?.isConnected) centre(revealed, true);
  }).observe(scroller);
  effect(() => {
    const target = shell.binder.scrollTarget.value;
    if (!target) return;
    const row = lists.manuscript.rowElement(target.id) ?? lists.inbox.rowElement(target.id) ?? lists.trash.rowElement(target.id);
    revealed = row;
    if (row) centre(row, false);
  });
}

function followRows(shell: Shell, lists: Lists): void {
  const sections: BinderSection[] = ["manuscript", "inbox", "trash"];
  effect(() => {
    void shell.binder.lists.value;
    void shell.readOnly.value;
    const rows = shell.binder.rows();
    if (rows) for (const section of sections) lists[section].render(rows[section]);
    placePhoneRows(shell, lists.manuscript);
  });
  effect(() => {
    for (const row of shell.binder.redrawn.value) lists[row.section ?? "manuscript"].redraw(row);
  });
  effect(() => {
    void shell.selection.value;
    lists.inbox.refreshSelection();
    lists.trash.refreshSelection();
  });
  effect(() => {
    void shell.binder.collapsed.value;
    void shell.binder.offers.value;
    lists.manuscript.refreshChevrons();
    placePhoneRows(shell, lists.manuscript);
  });
}

export function binderView(shell: Shell): HTMLElement {
  const lists = treeLists(shell);
  followRows(shell, lists);
  const tree = h("nav", { id: "binder", "aria-label": shell.t("lbl_manuscript") }, lists.manuscript.element);
  const sections = h("div", { class: "binder-sections" }, inboxSection(shell, lists.inbox), trashSection(shell, lists.trash));
  const controls = newControls(shell);
  const shown = h("div", { class: "binder-lists" }, filteredList(shell), tree, controls, sections);
  const search = searchField(shell, shown);
  const body = h("div", { class: "binder-body" }, search.results, shown);
  // While a filter is set its list stands in for the three sections.
  effect(() => {
    const filtering = shell.binder.filtered.value !== null;
    for (const part of [tree, controls, sections]) part.hidden = filtering;
  });
  followReveal(shell, lists, body);
  return h(
    "aside",
    { class: "binder", "aria-label": shell.t("lbl_manuscript") },
    binderHead(shell),
    findPanel(shell),
    search.field,
    body,
    h("div", { class: "binder-foot" }, historyBadgeButton(shell)),
  );
}
