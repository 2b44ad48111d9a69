// The inbox ("Folios"): its toggle with the number of notes, the selected
// note's actions, the capture button, and the list of notes when open.
import type { NodeId } from "../ids";
import { displayTitle, rowsOfKind } from "../logic/tree";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { filedLine } from "./binder_file_note";
import type { TreeList } from "./binder_tree";

// "merge into…": the Manuscript's scenes, indented by two spaces per level.
function mergeChooser(shell: Shell, note: NodeId): HTMLSelectElement {
  const project = shell.project.peek();
  const chooser = h("select", { class: "merge-into", title: shell.t("tt_merge_into"), "aria-label": shell.t("merge_into") },
    h("option", { value: "" }, shell.t("merge_into")));
  for (const { row, depth } of rowsOfKind(project, project.rootId, "doc")) {
    chooser.append(h("option", { value: row.id }, `${"\u00a0\u00a0".repeat(depth - 1)}${row.title || shell.t("untitled")}`));
  }
  chooser.addEventListener("change", () => {
    if (chooser.value) void shell.binder.mergeInto(chooser.value as NodeId, note);
  });
  return chooser;
}

// The selected note's actions, when the selection is a note directly in the inbox.
function noteActions(shell: Shell): HTMLElement {
  const actions = h("div", { class: "note-actions" });
  effect(() => {
    const offers = shell.binder.offers.value;
    const note = shell.selection.value;
    actions.replaceChildren();
    if (!note || !offers.noteActions || shell.readOnly.value) return;
    actions.append(h("button", { type: "button", class: "quiet", "data-command": "to-manuscript", onclick: () => void shell.binder.toManuscript(note) },
      shell.t("btn_to_manuscript")));
    const caret = shell.insertPlace.peek();
    const scene = caret ? shell.project.peek().nodes[caret.id] : undefined;
    if (offers.insertAtCaret && scene) {
      actions.append(h("button", {
        type: "button",
        class: "quiet",
        "data-command": "insert-at-caret",
        title: shell.t("tt_insert_at_caret", { scene: displayTitle(scene) || shell.t("untitled") }),
        onclick: () => void shell.binder.insertAtCaret(note),
      }, shell.t("insert_at_caret")));
    }
    actions.append(mergeChooser(shell, note));
  });
  return actions;
}

export function inboxSection(shell: Shell, list: TreeList): HTMLElement {
  const count = h("span", { class: "count" });
  const toggle = h("button", {
    class: "section-toggle",
    type: "button",
    "data-section": "inbox",
    onclick: () => (shell.inboxOpen.value = !shell.inboxOpen.peek()),
  }, h("span", { class: "glyph", "aria-hidden": "true" }, "❏"), shell.t("lbl_feuillets"), count);
  const capture = h("button", {
    class: "quiet icon capture",
    type: "button",
    title: shell.t("btn_capture_inbox"),
    "aria-label": shell.t("btn_capture_inbox"),
    onclick: () => void shell.binder.capture(),
  }, "+");
  effect(() => {
    const open = shell.inboxOpen.value;
    toggle.setAttribute("aria-expanded", String(open));
    list.element.hidden = !open;
    capture.hidden = shell.readOnly.value;
  });
  effect(() => {
    void shell.binder.lists.value;
    const notes = shell.binder.rows()?.inbox.filter((row) => row.kind === "doc").length ?? 0;
    count.textContent = notes > 0 ? String(notes) : "";
  });
  return h("section", { class: "inbox", "aria-label": shell.t("lbl_feuillets") },
    h("div", { class: "section-head" }, toggle, capture),
    noteActions(shell),
    list.element,
    filedLine(shell));
}
