// Filing a note on the phone: each inbox note's "File…" button opens a small
// dialog of the Manuscript's chapters; choosing one moves the note to its end
// and the inbox says where, with an undo.
import type { NodeId } from "../ids";
import { rowsOfKind } from "../logic/tree";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

// Where the note goes back on undo: before the note that followed it.
function nextInInbox(shell: Shell, note: NodeId): NodeId | null {
  const project = shell.project.peek();
  const notes = project.nodes[project.inboxId]?.children ?? [];
  return notes[notes.indexOf(note) + 1] ?? null;
}

function openDialog(shell: Shell, note: NodeId, opener: HTMLButtonElement): void {
  const project = shell.project.peek();
  const close = (): void => {
    dialog.remove();
    if (opener.isConnected) opener.focus();
  };
  const list = h("ul", { class: "file-where" });
  for (const { row, depth } of rowsOfKind(project, project.rootId, "folder")) {
    const place = row.title || shell.t("untitled");
    const choose = h("button", {
      type: "button",
      class: "quiet",
      onclick: () => {
        const before = nextInInbox(shell, note);
        dialog.remove();
        void shell.binder.fileNote(note, row.id, place, before);
      },
    }, place);
    const item = h("li", {}, choose);
    item.style.setProperty("--indent", `${(depth - 1) * 12}px`);
    list.append(item);
  }
  const title = h("h2", { id: "file-where-title" }, shell.t("phone_file_where"));
  const dialog = h("div", { class: "file-dialog", role: "dialog", "aria-modal": "true", "aria-labelledby": title.id },
    h("div", { class: "file-dialog-head" }, title,
      h("button", { type: "button", class: "quiet icon", "aria-label": shell.t("aria_close"), title: shell.t("aria_close"), onclick: close }, "✕")),
    list);
  dialog.addEventListener("keydown", (event) => {
    if (event.key !== "Escape") return;
    event.stopPropagation();
    close();
  });
  document.body.append(dialog);
  dialog.querySelector<HTMLElement>(".file-where button")?.focus();
}

export function fileButton(shell: Shell, note: NodeId, name: string): HTMLButtonElement {
  const button = h("button", {
    type: "button",
    class: "quiet file-note",
    "aria-label": shell.t("phone_file_named", { name }),
  }, shell.t("phone_file"));
  button.addEventListener("click", () => openDialog(shell, note, button));
  return button;
}

// "filed at the end of {place}" with its undo, under the inbox's list.
export function filedLine(shell: Shell): HTMLElement {
  const line = h("p", { class: "filed", role: "status" });
  effect(() => {
    const filed = shell.binder.filed.value;
    line.hidden = filed === null;
    line.replaceChildren();
    if (!filed) return;
    line.append(
      shell.t("phone_filed", { place: filed.place }),
      h("button", { type: "button", class: "quiet", onclick: () => void shell.binder.undoFiling(shell.project.peek().inboxId) }, shell.t("tt_undo")),
    );
  });
  return line;
}
