// In the status line, for a single scene with text selected: "label passage"
// opens a field proposing the names in use; Enter labels the passage,
// Escape or leaving the field cancels.
import { effect, signal } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

export function passageLabel(shell: Shell): HTMLElement {
  const editing = signal(false);
  const names = h("datalist", { id: "passage-names" });
  const field = h("input", {
    type: "text",
    class: "passage-field",
    list: "passage-names",
    "aria-label": shell.t("aria_passage_label"),
    placeholder: shell.t("ph_passage_label"),
  });
  const open = async () => {
    editing.value = true;
    field.value = "";
    field.focus();
    const known = await shell.passageNames();
    names.replaceChildren(...known.map((name) => h("option", { value: name })));
  };
  const button = h("button", { type: "button", class: "quiet", "data-command": "label-passage", onclick: () => void open() },
    shell.t("btn_label_passage"));
  field.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      const name = field.value;
      editing.value = false;
      void shell.labelPassage(name);
    } else if (e.key === "Escape") {
      e.stopPropagation();
      editing.value = false;
    }
  });
  field.addEventListener("blur", () => (editing.value = false));
  effect(() => {
    const offered = shell.passage.value !== null && !shell.readOnly.value;
    button.hidden = !offered || editing.value;
    field.hidden = !offered || !editing.value;
  });
  return h("span", { class: "passage-label" }, button, field, names);
}
