// Above a scene or folder opened from the trash: it says so and offers to
// restore it (where it stood, while its place still exists).
import type { NodeId } from "../ids";
import { inTrash } from "../logic/panes";
import type { Project } from "../logic/tree";
import type { Shell } from "../state/shell";

export class TrashNote {
  readonly element: HTMLElement;
  private readonly restore: HTMLButtonElement;
  private shown: NodeId | null = null;

  constructor(private readonly shell: Shell) {
    this.element = document.createElement("div");
    this.element.className = "trash-note";
    this.element.setAttribute("role", "status");
    this.element.hidden = true;
    const text = document.createElement("p");
    text.textContent = shell.t("trash_opened");
    this.restore = document.createElement("button");
    this.restore.type = "button";
    this.restore.className = "quiet restore";
    this.restore.textContent = shell.t("btn_restore");
    this.restore.title = shell.t("tt_restore");
    this.restore.addEventListener("click", () => {
      if (this.shown) void shell.binder.restore(this.shown);
    });
    this.element.append(text, this.restore);
  }

  // Shown while `selected` (the one node open) lies in the trash.
  update(project: Project, selected: readonly string[]): void {
    const id = selected.length === 1 ? (selected[0] as NodeId) : null;
    this.shown = id && id !== project.trashId && inTrash(project, id) ? id : null;
    this.element.hidden = this.shown === null;
    this.restore.hidden = this.shell.readOnly.peek();
  }
}
