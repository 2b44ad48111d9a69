// The views bar's way back from a search result: "back to {name}", first in
// the breadcrumb, returning to where the writer was.
import type { Shell } from "../state/shell";
import { h } from "./dom";

export function crumbBackButton(shell: Shell): Node[] {
  const back = shell.crumbBack.value;
  if (!back) return [];
  const button = h("button", { class: "quiet crumb crumb-back", type: "button", onclick: () => shell.returnFromSearch() },
    shell.t("crumb_back", { name: back.name }));
  return [button, h("span", { class: "crumb-sep", "aria-hidden": "true" }, " · ")];
}
