// The inspector's "move to…": a button opening a field that filters the
// folders by the core's fuzzy score (the quick-open matcher), best first;
// "No matching folder" when none. Enter or a click moves; Escape closes.
import type { NodeId } from "../ids";
import type { Shell } from "../state/shell";
import { h } from "./dom";

export interface MovePicker {
  element: HTMLElement;
  setDisabled(disabled: boolean): void;
}

function folderName(shell: Shell, id: NodeId, title: string): string {
  const project = shell.project.peek();
  if (id === project.rootId) return shell.t("lbl_manuscript");
  if (id === project.inboxId) return shell.t("lbl_feuillets");
  return title || shell.t("untitled");
}

export function movePicker(shell: Shell, move: (folder: NodeId) => void): MovePicker {
  const button = h("button", { type: "button", title: shell.t("tt_move_to"), "data-command": "move-to", "aria-haspopup": "listbox" }, shell.t("move_to"));
  const field = h("input", { type: "text", class: "move-field", "aria-label": shell.t("tt_move_to"), placeholder: shell.t("move_to") });
  const list = h("ul", { class: "move-targets", role: "listbox", "aria-label": shell.t("tt_move_to") });
  const popover = h("div", { class: "move-picker", hidden: true }, field, list);
  let targets: Array<{ id: NodeId; title: string }> = [];
  let asked = 0;
  const close = (): void => {
    popover.hidden = true;
  };
  const choose = (id: NodeId | undefined): void => {
    if (!id) return;
    close();
    move(id);
  };
  const draw = (): void => {
    list.replaceChildren(
      ...(targets.length === 0
        ? [h("li", { class: "empty" }, shell.t("move_target_empty"))]
        : targets.map((t, i) =>
            h("li", { role: "option", "aria-selected": String(i === 0) },
              h("button", { type: "button", class: "quiet", "data-id": t.id, onclick: () => choose(t.id) }, folderName(shell, t.id, t.title))))),
    );
  };
  const refresh = async (): Promise<void> => {
    const mine = ++asked;
    const found = await shell.search.moveTargets(field.value);
    if (mine !== asked) return;
    targets = found;
    draw();
  };
  button.addEventListener("click", () => {
    popover.hidden = !popover.hidden;
    if (popover.hidden) return;
    field.value = "";
    void refresh();
    field.focus();
  });
  field.addEventListener("input", () => void refresh());
  field.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      choose(targets[0]?.id);
    } else if (e.key === "Escape") {
      e.stopPropagation();
      close();
      button.focus();
    }
  });
  document.addEventListener("click", (e) => {
    if (!popover.hidden && e.target instanceof Node && !element.contains(e.target)) close();
  });
  const element = h("div", { class: "move-anchor" }, button, popover);
  return {
    element,
    setDisabled: (disabled) => {
      button.disabled = disabled;
      if (disabled) close();
    },
  };
}
