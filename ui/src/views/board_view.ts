// The board: a bar with the card-field chips, then one card per child of the
// board folder. Cards are kept by id between redraws and updated in place, so
// a synopsis being typed, the focus and the caret survive every answer.
import { nodeId, type NodeId } from "../ids";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { kFieldChips, type BoardAnswer, type BoardCard, type CardField } from "../state/board";
import { h } from "./dom";

// Where the platform grows a text box with its content by itself.
const kSizesItself = typeof CSS !== "undefined" && CSS.supports("field-sizing", "content");

// Elsewhere the box takes the height of its content.
function fitBox(box: HTMLTextAreaElement): void {
  if (kSizesItself || !box.isConnected) return;
  box.style.height = "auto";
  box.style.height = `${box.scrollHeight}px`;
}

// One card; its parts are made once and shown or hidden by the fields.
class CardView {
  readonly element: HTMLLIElement;
  private readonly dot = h("span", { class: "card-dot", "aria-hidden": "true" });
  private readonly title: HTMLButtonElement;
  private readonly status = h("span", { class: "card-status" });
  private readonly synopsis: HTMLTextAreaElement | null = null;
  private readonly changed: HTMLElement | null = null;
  private readonly stillTrue: HTMLButtonElement | null = null;
  private readonly words = h("span", { class: "card-words" });
  private card: BoardCard;
  private readOnly = false;
  private pressed = false;

  constructor(
    private readonly shell: Shell,
    card: BoardCard,
    private readonly drag: BoardDrag,
  ) {
    this.card = card;
    const folder = card.kind === "folder";
    this.title = h("button", {
      type: "button",
      class: "card-title",
      title: shell.t(folder ? "tt_enter_folder" : "tt_open_scene_drag"),
      onclick: () => shell.board.open(this.card),
    });
    const body: Node[] = [];
    if (folder) {
      body.push(h("span", { class: "card-folder" }, shell.t("lbl_folder")));
    } else {
      const box = h("textarea", {
        class: "card-synopsis",
        rows: "1",
        placeholder: shell.t("synopsis_placeholder"),
        "aria-label": shell.t("fld_synopsis"),
      });
      box.addEventListener("input", () => {
        fitBox(box);
        shell.board.editSynopsis(this.card.id, box.value);
      });
      box.addEventListener("blur", () => {
        shell.board.flush(this.card.id);
        this.press(false);
      });
      // Pressing in the box selects its words rather than dragging the card.
      box.addEventListener("pointerdown", () => this.press(true));
      box.addEventListener("pointerup", () => this.press(false));
      this.synopsis = box;
      this.stillTrue = h("button", {
        type: "button",
        class: "quiet card-still-true",
        onclick: () => shell.board.confirm(this.card.id),
      }, shell.t("synopsis_still_true"));
      this.changed = h("p", { class: "card-changed" },
        h("span", { class: "card-changed-mark", title: shell.t("synopsis_changed_hint") }, shell.t("synopsis_changed")),
        this.stillTrue);
      body.push(box, this.changed);
    }
    this.element = h("li", { class: "board-card", tabindex: "0", "data-id": card.id, "data-kind": card.kind },
      h("div", { class: "card-head" }, this.dot, this.title), this.status, ...body, this.words);
    this.element.addEventListener("focusin", () => shell.board.choose(this.card.id));
    // Enter on the card itself does what its open button does.
    this.element.addEventListener("keydown", (event) => {
      if (event.key === "Enter" && event.target === this.element && !event.isComposing) {
        event.preventDefault();
        shell.board.open(this.card);
      }
    });
    drag.source(this.element, card.id);
    drag.target(this.element, card.id);
  }

  update(card: BoardCard, fields: readonly CardField[], readOnly: boolean): void {
    this.card = card;
    const shown = (field: CardField) => fields.includes(field);
    this.dot.hidden = !shown("label") || card.label === "";
    if (!this.dot.hidden) this.dot.style.setProperty("--dot", card.labelColour);
    this.title.textContent = card.title || this.shell.t("untitled");
    this.title.classList.toggle("untitled", card.title === "");
    this.readOnly = readOnly;
    this.press(this.pressed);
    this.status.hidden = !shown("status") || card.status === "";
    this.status.textContent = card.status;
    this.words.hidden = !shown("words");
    this.words.textContent = this.shell.t("card_words", { n: card.words.toLocaleString(this.shell.language) });
    this.element.querySelector<HTMLElement>(".card-folder")?.toggleAttribute("hidden", !shown("synopsis"));
    if (this.synopsis) {
      this.synopsis.hidden = !shown("synopsis");
      this.synopsis.readOnly = readOnly;
      // A frozen box asks no question.
      this.synopsis.placeholder = readOnly ? "" : this.shell.t("synopsis_placeholder");
      // The writer's own words win over an answer while the box is in use.
      if (document.activeElement !== this.synopsis && this.synopsis.value !== card.synopsis) {
        this.synopsis.value = card.synopsis;
        fitBox(this.synopsis);
      }
    }
    if (this.changed && this.stillTrue) {
      this.changed.hidden = !shown("synopsis") || card.state !== "change";
      this.stillTrue.hidden = readOnly;
    }
    this.element.dataset.state = card.state;
  }

  // The selected node's card is marked as the current one.
  mark(selected: NodeId | null): void {
    if (selected === this.card.id) this.element.setAttribute("aria-current", "true");
    else this.element.removeAttribute("aria-current");
  }

  // A card can be dragged unless the box is read-only or the pointer is
  // pressed in its synopsis.
  private press(pressed: boolean): void {
    this.pressed = pressed;
    this.element.draggable = !pressed && !this.readOnly;
  }

  fit(): void {
    if (this.synopsis) fitBox(this.synopsis);
  }
}

// Dragging cards: a card is both what is dragged and a target. Only the
// target under the pointer is marked, and only when it changes, so that a
// drag costs no work per event.
class BoardDrag {
  private marked: HTMLElement | null = null;

  constructor(private readonly shell: Shell) {}

  source(handle: HTMLElement, id: NodeId): void {
    handle.addEventListener("dragstart", (event) => {
      if (this.shell.readOnly.peek() || !event.dataTransfer) {
        event.preventDefault();
        return;
      }
      event.dataTransfer.setData("text/plain", id);
      event.dataTransfer.effectAllowed = "move";
      this.shell.board.choose(id);
    });
    handle.addEventListener("dragend", () => this.mark(null));
  }

  target(card: HTMLElement, id: NodeId): void {
    card.addEventListener("dragover", (event) => {
      if (this.shell.readOnly.peek() || !event.dataTransfer?.types.includes("text/plain")) return;
      event.preventDefault();
      this.mark(card);
    });
    card.addEventListener("dragleave", (event) => {
      if (!card.contains(event.relatedTarget as Node | null)) this.mark(null);
    });
    card.addEventListener("drop", (event) => {
      event.preventDefault();
      this.mark(null);
      const dragged = event.dataTransfer?.getData("text/plain");
      if (dragged) void this.shell.board.drop(nodeId(dragged), id);
    });
  }

  private mark(card: HTMLElement | null): void {
    if (card === this.marked) return;
    this.marked?.classList.remove("drop-target");
    card?.classList.add("drop-target");
    this.marked = card;
  }
}

function fieldChips(shell: Shell): { element: HTMLElement; update: (fields: readonly CardField[]) => void } {
  const chips = kFieldChips.map(({ field, key }) =>
    h("button", {
      type: "button",
      class: "chip",
      "data-field": field,
      "aria-pressed": "false",
      onclick: () => void shell.board.toggleField(field),
    }, shell.t(key)));
  const group = h("div", { class: "card-fields", role: "group", "aria-label": shell.t("tt_card_fields"), title: shell.t("tt_card_fields") }, ...chips);
  return {
    element: group,
    update: (fields) => {
      for (const chip of chips) chip.setAttribute("aria-pressed", String(fields.includes(chip.dataset.field as CardField)));
    },
  };
}

// The board folder's name, with the way up to the folder holding it.
function folderHead(shell: Shell): { element: HTMLElement; update: (board: BoardAnswer) => void } {
  const name = h("h2", { class: "board-folder" });
  const up = h("button", { type: "button", class: "quiet board-up", onclick: () => shell.board.up() });
  return {
    element: h("div", { class: "board-head" }, up, name),
    update: (board) => {
      const { folder } = board;
      const isBook = folder.parent === null;
      name.textContent = folder.title || shell.t("untitled");
      up.hidden = isBook;
      const parentName = folder.parent ? shell.project.peek().nodes[folder.parent]?.title.trim() : "";
      up.textContent = "↑";
      const label = shell.t("crumb_back", { name: parentName || shell.t("untitled") });
      up.title = label;
      up.setAttribute("aria-label", label);
    },
  };
}

// The cards in the answer's order, reusing each card's element; the focus
// stays where it was when a card moved.
class CardList {
  readonly element = h("ol", { class: "cards" });
  private readonly views = new Map<NodeId, CardView>();
  private readonly drag: BoardDrag;

  constructor(private readonly shell: Shell) {
    this.drag = new BoardDrag(shell);
  }

  update(board: BoardAnswer, readOnly: boolean): void {
    const focused = document.activeElement instanceof HTMLElement && this.element.contains(document.activeElement)
      ? document.activeElement
      : null;
    const seen = new Set<NodeId>();
    const ordered: HTMLElement[] = [];
    for (const card of board.cards) {
      let view = this.views.get(card.id);
      if (!view || view.element.dataset.kind !== card.kind) {
        view = new CardView(this.shell, card, this.drag);
        this.views.set(card.id, view);
      }
      view.update(card, board.fields, readOnly);
      view.mark(this.shell.selection.peek());
      seen.add(card.id);
      ordered.push(view.element);
    }
    for (const id of [...this.views.keys()]) if (!seen.has(id)) this.views.delete(id);
    const same = ordered.length === this.element.children.length
      && ordered.every((element, i) => this.element.children[i] === element);
    if (!same) this.element.replaceChildren(...ordered);
    for (const view of this.views.values()) view.fit();
    if (focused && focused.isConnected && document.activeElement !== focused) focused.focus();
  }

  fitAll(): void {
    for (const view of this.views.values()) view.fit();
  }
}

// The view and the stop to call when it leaves the page.
export function boardView(shell: Shell): { element: HTMLElement; stop: () => void } {
  const chips = fieldChips(shell);
  const head = folderHead(shell);
  const list = new CardList(shell);
  const empty = h("p", { class: "empty-state" }, shell.t("empty_board"));
  const article = h("article", { class: "board", "aria-busy": "true" },
    h("div", { class: "board-bar" }, head.element, chips.element), list.element, empty);
  const stopDrawing = effect(() => {
    const board = shell.board.board.value;
    const readOnly = shell.readOnly.value;
    if (!board) return;
    article.removeAttribute("aria-busy");
    article.classList.toggle("read-only", readOnly);
    head.update(board);
    chips.update(board.fields);
    list.update(board, readOnly);
    empty.hidden = board.cards.length > 0;
  });
  const stopFollowing = shell.board.follow();
  // Without a self-sizing box, sizes are taken again when the fonts arrive and
  // when the width changes.
  let resize: ResizeObserver | null = null;
  if (!kSizesItself) {
    void document.fonts?.ready.then(() => list.fitAll());
    resize = new ResizeObserver(() => list.fitAll());
    resize.observe(list.element);
  }
  return {
    element: article,
    stop: () => {
      resize?.disconnect();
      stopFollowing();
      stopDrawing();
    },
  };
}
