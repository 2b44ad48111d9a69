// The outline in sequence: each chapter as a heading and each scene with its
// synopsis or first sentence. A scene is dragged onto a chapter (to its end)
// or another scene (just before it) with its text; ⇧⌘↑ / ⇧⌘↓ on its title
// moves it among its siblings; clicking its text edits the synopsis in place.
import { nodeId, type NodeId } from "../ids";
import { editStartText, endsEdit, indentPixels, moveStep, synopsisToStore, type OutlineEntry } from "../logic/outline";
import { synopsisWords } from "../logic/synopsis";
import type { Shell } from "../state/shell";
import { h } from "./dom";

export const kSceneDragType = "application/x-velisk-scene";

type SceneEntry = Extract<OutlineEntry, { kind: "scene" }>;

function titleOf(shell: Shell, entry: OutlineEntry): string {
  return entry.untitled || !entry.title ? shell.t("untitled") : entry.title;
}

// A chapter heading or a scene accepts a dragged scene.
function dropTarget(shell: Shell, element: HTMLElement, id: NodeId): void {
  const accepts = (event: DragEvent) => event.dataTransfer?.types.includes(kSceneDragType) === true;
  element.addEventListener("dragover", (event) => {
    if (!accepts(event) || shell.readOnly.peek()) return;
    event.preventDefault();
    element.classList.add("drop-target");
  });
  element.addEventListener("dragleave", () => element.classList.remove("drop-target"));
  element.addEventListener("drop", (event) => {
    element.classList.remove("drop-target");
    const dragged = event.dataTransfer?.getData(kSceneDragType);
    if (!dragged || shell.readOnly.peek()) return;
    event.preventDefault();
    void shell.outline.dropOnto(nodeId(dragged), id);
  });
}

function chapterEntry(shell: Shell, entry: OutlineEntry): HTMLElement {
  const heading = h("h3", {
    class: "seq-chapter",
    "data-id": entry.id,
  }, titleOf(shell, entry));
  heading.style.paddingInlineStart = `${indentPixels(entry.depth)}px`;
  dropTarget(shell, heading, entry.id);
  return heading;
}

function sceneText(shell: Shell, entry: SceneEntry, readOnly: boolean, edit: () => void): HTMLElement {
  const attrs = {
    class: `seq-text seq-${entry.source}`,
    tabindex: readOnly ? undefined : "0",
    "data-focus": `text:${entry.id}`,
    onclick: () => {
      if (!readOnly) edit();
    },
    onkeydown: (event: Event) => {
      const key = (event as KeyboardEvent).key;
      if (!readOnly && (key === "Enter" || key === " ")) {
        event.preventDefault();
        edit();
      }
    },
  };
  if (entry.source === "synopsis") return h("p", attrs, entry.text);
  if (entry.source === "first_sentence") {
    return h("p", attrs, h("span", { class: "seq-mark" }, shell.t("synopsis_first_sentence")), " ", entry.text);
  }
  return h("p", attrs, readOnly ? "" : shell.t("synopsis_placeholder"));
}

// The edit box: grows with its text, shows the live word count; Escape or
// Enter (without Shift) ends it, as does leaving it. Escape and ⌘Z stay
// in the box.
function editBox(shell: Shell, entry: SceneEntry, done: () => void): HTMLElement {
  const started = editStartText(entry);
  const box = h("textarea", {
    class: "seq-edit",
    rows: "1",
    // Ended with the keyboard, the focus goes back to the scene's text.
    "data-focus": `text:${entry.id}`,
    "aria-label": shell.t("fld_synopsis"),
    placeholder: shell.t("synopsis_placeholder"),
  });
  box.value = started;
  const count = h("span", { class: "seq-words", "aria-live": "polite" });
  const grow = () => {
    box.style.height = "auto";
    box.style.height = `${box.scrollHeight}px`;
    const n = synopsisWords(box.value);
    count.textContent = shell.t(n === 1 ? "synopsis_words_one" : "synopsis_words", { n });
  };
  let ended = false;
  const end = () => {
    if (ended) return;
    ended = true;
    const stored = synopsisToStore(started, box.value);
    done();
    if (stored !== null) void shell.outline.setSynopsis(entry.id, stored);
  };
  box.addEventListener("input", grow);
  box.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    const undo = (event.metaKey || event.ctrlKey) && (event.key === "z" || event.key === "Z");
    if (event.key === "Escape" || undo) event.stopPropagation();
    if (endsEdit(event)) {
      event.preventDefault();
      end();
    }
  });
  box.addEventListener("blur", end);
  // Once in the page: the focus, the caret at the end, the height and count.
  box.addEventListener("focus", grow, { once: true });
  return h("div", { class: "seq-editing" }, box, count);
}

function changedMark(shell: Shell, entry: SceneEntry, readOnly: boolean): HTMLElement {
  return h("div", { class: "seq-changed" },
    h("span", { class: "seq-changed-mark", title: shell.t("synopsis_changed_hint") }, shell.t("synopsis_changed")),
    readOnly
      ? null
      : h("button", {
          type: "button",
          class: "quiet seq-still-true",
          "data-focus": `confirm:${entry.id}`,
          onclick: () => void shell.outline.confirm(entry.id),
        }, shell.t("synopsis_still_true")));
}

function sceneEntry(shell: Shell, entry: SceneEntry, readOnly: boolean, editing: boolean): HTMLElement {
  const title = h("button", {
    type: "button",
    class: "seq-title",
    title: shell.t("tt_synopsis_move"),
    "data-focus": `title:${entry.id}`,
    onclick: () => shell.outline.open(entry.id),
  }, titleOf(shell, entry));
  title.addEventListener("keydown", (event) => {
    const step = moveStep(event);
    if (step === null) return;
    event.preventDefault();
    event.stopPropagation();
    if (!readOnly) void shell.outline.moveBy(entry.id, step);
  });
  const item = h("div", {
    class: "seq-scene",
    "data-id": entry.id,
    "data-state": entry.state,
    draggable: readOnly || editing ? undefined : "true",
  }, title);
  item.style.paddingInlineStart = `${indentPixels(entry.depth)}px`;
  const edit = () => {
    shell.outline.editing.value = entry.id;
  };
  if (editing) {
    item.append(editBox(shell, entry, () => (shell.outline.editing.value = null)));
  } else {
    item.append(sceneText(shell, entry, readOnly, edit));
    if (entry.state === "change") item.append(changedMark(shell, entry, readOnly));
  }
  item.addEventListener("dragstart", (event) => {
    if (readOnly || !event.dataTransfer) return;
    event.dataTransfer.setData(kSceneDragType, entry.id);
    event.dataTransfer.effectAllowed = "move";
    item.classList.add("dragging");
  });
  item.addEventListener("dragend", () => item.classList.remove("dragging"));
  dropTarget(shell, item, entry.id);
  return item;
}

// Gives an edit box just drawn the focus, with the caret at its end.
export function focusEditBox(root: HTMLElement): void {
  const box = root.querySelector<HTMLTextAreaElement>(".seq-edit");
  if (!box || document.activeElement === box) return;
  box.focus();
  box.setSelectionRange(box.value.length, box.value.length);
}

// The entries as elements; `editing` is the scene whose box is open.
export function sequenceEntries(shell: Shell, entries: readonly OutlineEntry[], readOnly: boolean, editing: NodeId | null): HTMLElement[] {
  return entries.map((entry) =>
    entry.kind === "chapter" ? chapterEntry(shell, entry) : sceneEntry(shell, entry, readOnly, entry.id === editing && !readOnly));
}
