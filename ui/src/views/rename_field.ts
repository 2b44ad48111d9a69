// A title edited in place: a text field that Enter commits, Escape cancels and
// leaving any other way commits. The caller puts the field where the title
// was and gets the outcome once.
import { h } from "./dom";

// How the field was left: "enter" and "escape" give the keyboard focus back
// to what the field replaced.
export type RenameEnd = { how: "enter" | "blur"; value: string } | { how: "escape" };

export interface RenameOptions {
  label: string;
  value: string;
  placeholder?: string;
  onEnd(end: RenameEnd): void;
}

export function renameField(options: RenameOptions): HTMLInputElement {
  let ended = false;
  const end = (outcome: RenameEnd): void => {
    if (ended) return;
    ended = true;
    options.onEnd(outcome);
  };
  const field = h("input", {
    class: "rename-field",
    type: "text",
    "aria-label": options.label,
    placeholder: options.placeholder,
    spellcheck: "false",
  });
  field.value = options.value;
  field.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    if (event.key === "Enter") {
      event.preventDefault();
      end({ how: "enter", value: field.value });
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation(); // the field's Escape, not the window's
      end({ how: "escape" });
    }
  });
  field.addEventListener("blur", () => end({ how: "blur", value: field.value }));
  return field;
}

// Puts `field` in place of `element`, focused with its text selected.
export function swapIn(element: Element, field: HTMLInputElement): void {
  element.replaceWith(field);
  field.focus();
  field.select();
}
