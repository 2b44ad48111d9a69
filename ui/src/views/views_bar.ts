// The views bar: the place (the breadcrumb, or on the phone where you are),
// the three verbs as a segmented control, the inspector button, and while
// reading the row of lenses.
import { kVerbs, readLenses, type View } from "../logic/views";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { filterBadge } from "./binder_filtered";
import { placeCrumbs } from "./crumbs";
import { h } from "./dom";

const kVerbKeys = { write: "btn_write", shape: "btn_shape", read: "btn_read" } as const;
const kLensKeys: Partial<Record<View, string>> = {
  reading: "btn_book",
  outline: "btn_outline",
  codex: "btn_presences",
  carte: "btn_carte",
};

export function viewsBar(shell: Shell, openDrawer: () => void): HTMLElement {
  const verbs = h("div", { class: "segmented verbs", role: "group" });
  const verbButtons = kVerbs.map((verb) =>
    h("button", { type: "button", "data-verb": verb, onclick: () => shell.chooseVerb(verb) }, shell.t(kVerbKeys[verb])),
  );
  verbs.append(...verbButtons);
  const inspector = h("button", {
    class: "quiet icon inspector-button",
    type: "button",
    title: shell.t("tt_inspector"),
    "aria-label": shell.t("tt_inspector"),
    onclick: () => shell.toggleInspector(),
  }, "◧");
  const menu = h("button", {
    class: "quiet icon menu-button",
    type: "button",
    title: shell.t("tt_menu"),
    "aria-label": shell.t("tt_menu"),
    onclick: openDrawer,
  }, "☰");
  const back = h("button", {
    class: "quiet icon nav-button",
    type: "button",
    title: shell.t("tt_nav_back"),
    "aria-label": shell.t("tt_nav_back"),
    onclick: () => shell.navigate(-1),
  }, "←");
  const forward = h("button", {
    class: "quiet icon nav-button",
    type: "button",
    title: shell.t("tt_nav_forward"),
    "aria-label": shell.t("tt_nav_forward"),
    onclick: () => shell.navigate(1),
  }, "→");
  effect(() => {
    back.disabled = !shell.canNavigate(-1);
    forward.disabled = !shell.canNavigate(1);
  });
  const focus = h("button", {
    class: "quiet icon focus-button",
    type: "button",
    title: shell.t("tt_focus"),
    "aria-label": shell.t("tt_focus"),
    onclick: () => (shell.focus.value = true),
  }, "◌");
  // Pressed while the export view is open; pressing it again returns to write.
  const exportButton = h("button", {
    class: "quiet export-button",
    type: "button",
    onclick: () => shell.setView(shell.view.peek() === "export" ? "write" : "export"),
  }, shell.t("btn_export_menu"));
  effect(() => exportButton.setAttribute("aria-pressed", String(shell.view.value === "export")));
  const lenses = h("div", { class: "lenses", hidden: true },
    h("span", { class: "lenses-label" }, shell.t("lbl_read_lenses")));
  const lensGroup = h("div", { class: "segmented small", role: "group", "aria-label": shell.t("lbl_read_lenses") });
  const lensButtons = readLenses(shell.mapOffered).map((view) =>
    h("button", { type: "button", "data-lens": view, onclick: () => shell.setView(view) }, shell.t(kLensKeys[view] ?? view)),
  );
  lensGroup.append(...lensButtons);
  lenses.append(lensGroup);

  effect(() => {
    const view = shell.view.value;
    const verb = shell.verb();
    for (const button of verbButtons) button.setAttribute("aria-pressed", String(button.dataset.verb === verb));
    for (const button of lensButtons) button.setAttribute("aria-pressed", String(button.dataset.lens === view));
    lenses.hidden = verb !== "read";
    inspector.classList.toggle("dimmed", view !== "write");
    inspector.setAttribute("aria-pressed", String(view === "write" && shell.inspectorOpen.value));
  });

  return h("div", { class: "views-area" },
    h("div", { class: "views-bar" }, menu, back, forward, ...placeCrumbs(shell, openDrawer), filterBadge(shell),
      h("div", { class: "spacer" }), verbs, focus, exportButton, inspector),
    lenses);
}
