// The shortcuts help: a card listing the keys and their meaning, the verbs
// with their introductions, the welcome points and the in-text syntax.
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { platformKeys } from "../logic/keys";
import { h } from "./dom";

const kKeys: ReadonlyArray<readonly [keys: string, meaning: string]> = [
  ["⌘Z / ⇧⌘Z", "k_undo"],
  ["⌘S", "k_save"],
  ["⌘K", "k_search"],
  ["⌘F / ⇧⌘F", "k_find"],
  ["⌘P", "k_goto"],
  ["⌘[ / ⌘]", "k_nav"],
  ["⌃⌘↑ / ⌃⌘↓", "k_scope"],
  ["⌥⌘↑ / ⌥⌘↓", "k_scene_step"],
  ["⌘↵", "k_capture"],
  ["⌘1 / ⌘2 / ⌘3", "k_views"],
  ["⌘I", "k_italic"],
  ["⌘\\ / ⌘W", "k_panes"],
  ["⌘/", "k_help"],
];

// Off a Mac, ⌃⌘ would be Ctrl with the Super key: the scope keys' other form reads better.
const keysShown = (keys: string, mac: boolean): string =>
  platformKeys(!mac && keys === "⌃⌘↑ / ⌃⌘↓" ? "⌥⇧⌘↑ / ⌥⇧⌘↓" : keys, mac);

function keyTable(shell: Shell): HTMLElement {
  const rows = kKeys.map(([keys, meaning]) =>
    h("tr", {}, h("th", { scope: "row" }, h("kbd", {}, keysShown(keys, shell.mac))), h("td", {}, shell.t(meaning))));
  rows.push(h("tr", {}, h("th", { scope: "row" }, h("kbd", {}, shell.t("key_esc"))), h("td", {}, shell.t("k_escape"))));
  return h("table", { class: "keys" }, h("tbody", {}, ...rows));
}

function verbTable(shell: Shell): HTMLElement {
  const intros = ["view_intro_write", "view_intro_board", "view_intro_reading"];
  if (shell.mapOffered) intros.push("view_intro_carte");
  return h("ul", { class: "intros" }, ...intros.map((key) => h("li", {}, shell.t(key))));
}

function welcomePoints(shell: Shell): HTMLElement {
  const point = (bold: string, line: string) => h("li", {}, h("b", {}, shell.t(bold)), shell.t(line));
  return h("ul", { class: "points" },
    point("welcome_capture_b", "welcome_capture"),
    point("welcome_views_b", "welcome_views"),
    point("welcome_box_b", "welcome_box"));
}

function syntaxLine(shell: Shell): HTMLElement {
  return h("p", { class: "syntax" },
    shell.t("help_in_text"),
    h("code", {}, "#tag"), " · ",
    h("code", {}, shell.t("help_link_syntax")), " · ",
    h("code", {}, shell.t("help_note_syntax")),
    shell.t("help_note_tail"));
}

export function helpPanel(shell: Shell): HTMLElement {
  const close = () => {
    shell.helpOpen.value = false;
  };
  const card = h("div", { class: "card help", role: "dialog", "aria-modal": "true", "aria-labelledby": "help-title" },
    h("header", {}, h("h2", { id: "help-title" }, shell.t("help_title")),
      h("button", { class: "quiet", type: "button", onclick: close }, shell.t("help_close"))),
    keyTable(shell),
    verbTable(shell),
    h("p", { class: "lead" }, shell.t("welcome_lead")),
    welcomePoints(shell),
    h("p", {}, shell.t("help_also")),
    syntaxLine(shell));
  const backdrop = h("div", { class: "backdrop", id: "help" }, card);
  backdrop.addEventListener("click", (e) => {
    if (e.target === backdrop) close();
  });
  effect(() => {
    backdrop.hidden = !shell.helpOpen.value;
  });
  return backdrop;
}
