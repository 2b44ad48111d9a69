// A Manuscript row's menu: the items the core lists for the node, in its
// order; it closes on a click outside, on Escape, or once an item is chosen.
import type { NodeId } from "../ids";
import type { MenuItem } from "../logic/binder";
import type { Shell } from "../state/shell";
import { h } from "./dom";

// The open menu's close, so that opening another closes it.
let closeOpen: (() => void) | null = null;

function label(shell: Shell, item: MenuItem): string {
  return item.count === undefined ? shell.t(item.key) : shell.t(item.key, { n: item.count });
}

function choose(shell: Shell, item: MenuItem, id: NodeId): void {
  if (item.action === "versions") shell.setView("versions");
  else void shell.binder.choose(item.action, id);
}

export async function openRowMenu(shell: Shell, anchor: HTMLButtonElement, id: NodeId): Promise<void> {
  const wasOpen = anchor.getAttribute("aria-expanded") === "true";
  closeOpen?.();
  if (wasOpen) return; // a second press closes it
  const items = await shell.binder.menu(id);
  if (!anchor.isConnected || items.length === 0) return;
  const menu = h("div", { class: "menu row-popup", role: "menu" });
  const close = (refocus: boolean): void => {
    menu.remove();
    anchor.setAttribute("aria-expanded", "false");
    document.removeEventListener("pointerdown", outside, true);
    document.removeEventListener("keydown", escape, true);
    if (closeOpen === closeThis) closeOpen = null;
    if (refocus && anchor.isConnected) anchor.focus();
  };
  const closeThis = (): void => close(false);
  const outside = (event: Event): void => {
    if (!(event.target instanceof Node) || (!menu.contains(event.target) && !anchor.contains(event.target))) close(false);
  };
  const escape = (event: KeyboardEvent): void => {
    if (event.key !== "Escape") return;
    event.stopPropagation();
    close(true);
  };
  for (const item of items) {
    menu.append(h("button", {
      type: "button",
      role: "menuitem",
      "data-action": item.action,
      onclick: () => {
        close(false);
        choose(shell, item, id);
      },
    }, label(shell, item)));
  }
  anchor.after(menu);
  anchor.setAttribute("aria-expanded", "true");
  closeOpen = closeThis;
  document.addEventListener("pointerdown", outside, true);
  document.addEventListener("keydown", escape, true);
  menu.querySelector<HTMLElement>("button")?.focus();
}
