// The tree list of the binder's three sections: one row per visible entry as
// the core computed it, with its chevron, title, scene number, words or
// capture date, and what the section allows (rename, drag and drop, row
// menu). Rows are kept by id so that a changed row is redrawn alone.
import type { NodeId } from "../ids";
import { accessibleName, captureDate, drawnSelected, indentPixels, kIndentScale, rowTitle, type BinderRow } from "../logic/binder";
import type { ClickKind } from "../state/binder";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { fileButton } from "./binder_file_note";
import { openRowMenu } from "./binder_menu";
import { renameField, swapIn } from "./rename_field";

export interface TreeOptions {
  label: string;
  // What a list with no rows says.
  emptyKey?: string;
  rename?: boolean;
  drag?: boolean;
  collapse?: boolean;
  menu?: boolean;
  dates?: boolean;
  // The phone's "File…" button on each note.
  fileNotes?: boolean;
}

const clickKind = (event: MouseEvent): ClickKind =>
  event.shiftKey ? "range" : event.metaKey || event.ctrlKey ? "toggle" : "plain";

export class TreeList {
  readonly element: HTMLElement;
  private readonly list: HTMLUListElement;
  private readonly items = new Map<NodeId, HTMLLIElement>();
  private readonly rows = new Map<NodeId, BinderRow>();
  // The row being renamed keeps its field; a redraw of it waits until it ends.
  private editing: NodeId | null = null;

  constructor(
    private readonly shell: Shell,
    private readonly options: TreeOptions,
  ) {
    this.list = h("ul", { class: "tree", "aria-label": options.label, "data-indent-scale": kIndentScale });
    this.element = this.list;
  }

  // Lays the whole list out again.
  render(rows: readonly BinderRow[]): void {
    // The row holding the keyboard focus keeps it across the new layout.
    const focused = (document.activeElement as HTMLElement | null)?.closest<HTMLElement>("li[data-id]");
    const keep = focused && this.list.contains(focused) ? (focused.dataset.id as NodeId) : null;
    this.editing = null;
    this.items.clear();
    this.rows.clear();
    const items = rows.map((row) => this.item(row));
    if (items.length === 0 && this.options.emptyKey) {
      this.list.replaceChildren(h("li", { class: "empty" }, this.shell.t(this.options.emptyKey)));
    } else {
      this.list.replaceChildren(...items);
    }
    if (keep) this.focusRow(keep);
  }

  // Redraws one row in place (nothing when the list does not hold it).
  redraw(row: BinderRow): void {
    const old = this.items.get(row.id);
    if (!old) return;
    this.rows.set(row.id, row);
    if (this.editing === row.id) return;
    const focused = old.contains(document.activeElement);
    const item = this.item(row);
    old.replaceWith(item);
    if (focused) this.focusRow(row.id);
  }

  // Redraws every row whose drawn selection depends on the selected node.
  refreshSelection(): void {
    for (const row of this.rows.values()) if (!row.marks) this.redraw(row);
  }

  // Points each chevron as the core's collapsed set says.
  refreshChevrons(): void {
    for (const [id, item] of this.items) {
      item.querySelector(".chevron")?.setAttribute("aria-expanded", String(!this.shell.binder.isCollapsed(id)));
    }
  }

  rowElement(id: NodeId): HTMLLIElement | null {
    return this.items.get(id) ?? null;
  }

  focusRow(id: NodeId): void {
    this.items.get(id)?.querySelector<HTMLElement>(".row")?.focus();
  }

  private item(row: BinderRow): HTMLLIElement {
    this.rows.set(row.id, row);
    const { shell, options } = this;
    const selected = drawnSelected(row, shell.selection.peek());
    const title = rowTitle(row, shell.t.bind(shell));
    const button = h("button", {
      class: "row",
      type: "button",
      id: `row-${row.id}`,
      title: options.rename || options.drag ? shell.t("tt_drag_rename") : undefined,
      "aria-label": accessibleName(row, shell.t.bind(shell)),
      "aria-current": row.current ? "location" : selected ? "true" : undefined,
      draggable: options.drag && !shell.readOnly.peek() ? "true" : undefined,
      onclick: (e) => void shell.binder.click(row.id, clickKind(e as MouseEvent)),
      ondblclick: () => this.rename(row),
    },
      h("span", { class: "title" }, title),
      selected ? h("span", { class: "here" }, shell.t("phone_here_marker")) : null,
      row.sceneNumber ? h("span", { class: "number" }, row.sceneNumber) : null,
      options.dates && row.capturedAt !== undefined
        ? h("span", { class: "date" }, captureDate(row.capturedAt, shell.language))
        : row.words ? h("span", { class: "words" }, row.words.toLocaleString(shell.language)) : null,
    );
    const item = h("li", {
      "data-kind": row.kind,
      "data-id": row.id,
      "data-level": String(row.level),
      "data-marque": row.marks?.length ? row.marks.join(" ") : undefined,
      "data-selected": selected ? "true" : undefined,
    });
    item.style.setProperty("--indent", `${indentPixels(row.level)}px`); // the page's policy forbids style attributes
    if (row.kind === "folder" && options.collapse) item.append(this.chevron(row, button.id));
    item.append(button);
    if (options.menu) item.append(this.menuButton(row, title));
    if (options.fileNotes && row.kind === "doc" && !shell.readOnly.peek()) item.append(fileButton(shell, row.id, title));
    if (options.drag) this.acceptDrops(item, row.id);
    button.addEventListener("dragstart", (event) => {
      event.dataTransfer?.setData("text/plain", row.id);
      if (event.dataTransfer) event.dataTransfer.effectAllowed = "move";
    });
    this.items.set(row.id, item);
    return item;
  }

  // A chevron collapses or expands its folder without selecting it; the
  // core keeps the collapsed folders and sends the new layout.
  private chevron(row: BinderRow, labelledBy: string): HTMLButtonElement {
    const open = !this.shell.binder.isCollapsed(row.id);
    return h("button", {
      class: "chevron",
      type: "button",
      "aria-expanded": String(open),
      "aria-labelledby": labelledBy,
      tabindex: "-1",
      onclick: () => void this.shell.binder.toggle(row.id),
    });
  }

  private menuButton(row: BinderRow, title: string): HTMLButtonElement {
    const label = this.shell.t("menu_entry", { name: title });
    const button = h("button", { class: "row-menu", type: "button", "aria-haspopup": "menu", "aria-label": label, title: label }, "⋯");
    button.addEventListener("click", () => openRowMenu(this.shell, button, row.id));
    return button;
  }

  private acceptDrops(item: HTMLLIElement, target: NodeId): void {
    item.addEventListener("dragover", (event) => {
      if (this.shell.readOnly.peek() || !event.dataTransfer?.types.includes("text/plain")) return;
      event.preventDefault();
      item.classList.add("drop-target");
    });
    item.addEventListener("dragleave", () => item.classList.remove("drop-target"));
    item.addEventListener("drop", (event) => {
      event.preventDefault();
      item.classList.remove("drop-target");
      const dragged = event.dataTransfer?.getData("text/plain");
      if (dragged) void this.shell.binder.drop(dragged as NodeId, target);
    });
  }

  // Double-click: a field in the row's place; committing sets the title
  // (empty: untitled); after Enter or Escape the focus returns to the row.
  private rename(row: BinderRow): void {
    if (!this.options.rename || this.shell.readOnly.peek()) return;
    const item = this.items.get(row.id);
    const button = item?.querySelector(".row");
    if (!item || !button) return;
    this.editing = row.id;
    const field = renameField({
      label: this.shell.t("prompt_title"),
      value: row.untitled ? "" : this.shell.project.peek().nodes[row.id]?.title ?? row.title,
      placeholder: rowTitle(row, this.shell.t.bind(this.shell)),
      onEnd: (end) => void this.endRename(row.id, field, button, end.how === "escape" ? null : end.value, end.how !== "blur"),
    });
    swapIn(button, field);
  }

  private async endRename(id: NodeId, field: HTMLInputElement, button: Element, value: string | null, refocus: boolean): Promise<void> {
    const before = this.shell.project.peek().nodes[id]?.title ?? "";
    if (field.isConnected) field.replaceWith(button);
    this.editing = null;
    const latest = this.rows.get(id);
    if (latest) this.redraw(latest);
    if (refocus) this.focusRow(id);
    if (value === null || value.trim() === before.trim()) return;
    await this.shell.binder.rename(id, value.trim());
    if (refocus) this.focusRow(id);
  }
}
