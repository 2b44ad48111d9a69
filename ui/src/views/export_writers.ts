// The export panel's writer buttons: one per writer the core has, the
// password field of the protected file with its weak-password warning, and,
// once a file went out, a button that opens its folder. The panel mounts it
// and says which scope and content are chosen.
import { effect } from "../state/signal";
import type { ExportRequest, ExportWriters } from "../state/export_writers";
import { weaknessKey, writerLabelKey } from "../logic/export_writers";
import { h } from "./dom";

export interface ExportWritersProps {
  writers: ExportWriters;
  t: (key: string) => string;
  // The panel's current scope folder and content, or its selection.
  scope: () => Omit<ExportRequest, "kind" | "password">;
  // The preset chosen in the panel: its writer's button comes first and leads.
  preset?: () => string;
}

export function exportWritersView({ writers, t, scope, preset }: ExportWritersProps): HTMLElement {
  const buttons = h("div", { class: "export-writers-buttons", role: "group" });
  const field = h("input", {
    type: "password",
    class: "export-password",
    autocomplete: "new-password",
    placeholder: t("ph_export_password"),
    "aria-label": t("ph_export_password"),
    oninput: (e: Event) => writers.setPassword((e.target as HTMLInputElement).value),
  });
  const warning = h("p", { class: "export-password-warning", role: "status", "aria-live": "polite" });
  const alert = h("p", { class: "export-alert", role: "alert" });
  const openFolder = h(
    "button",
    { type: "button", class: "quiet export-open-folder", onclick: () => void writers.openFolder() },
    t("btn_open_downloads"),
  );
  const password = h(
    "div",
    { class: "export-password-block" },
    h("label", {}, t("chk_export_password"), " ", field),
    warning,
    h("p", { class: "hint" }, t("hint_export_password")),
  );

  effect(() => {
    const busy = writers.busy.value;
    // A selection is exported as it is: no outline of it, no protected file.
    const selection = scope().selection !== undefined;
    const chosen = preset?.();
    const kinds = writers.kinds.value
      .filter((kind) => !selection || (kind !== "protected" && kind !== "outline"))
      .sort((a, b) => Number(b === chosen) - Number(a === chosen));
    buttons.replaceChildren(
      ...kinds.map((kind) =>
        h(
          "button",
          {
            type: "button",
            "data-kind": kind,
            class: kind === chosen ? "lead" : undefined,
            disabled: busy !== null,
            "aria-busy": busy === kind ? "true" : undefined,
            title: kind === "archive" ? t("tt_export_tree") : undefined,
            onclick: () => void writers.deliver(kind, kind === "archive" ? {} : scope()),
          },
          t(writerLabelKey(kind)),
        ),
      ),
    );
    password.hidden = !kinds.includes("protected");
  });
  effect(() => {
    const key = weaknessKey(writers.password.value, writers.weakness.value);
    warning.textContent = key ? t(key) : "";
    warning.hidden = key === null;
    field.setAttribute("aria-invalid", key ? "true" : "false");
  });
  effect(() => {
    const key = writers.alert.value;
    alert.textContent = key ? t(key) : "";
    alert.hidden = key === null;
  });
  effect(() => {
    openFolder.hidden = writers.lastFolder.value === null;
  });
  return h("section", { class: "export-writers" }, buttons, password, alert, openFolder);
}
