// The settings panel: a card over a dimmed backdrop with the interface
// preferences kept on the device and the interface language.
import { isLanguageCode } from "../logic/language";
import type { TextSize, Theme, Typewriter } from "../logic/prefs";
import { effect, type Signal } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

function choice<T extends string>(
  shell: Shell,
  name: string,
  labelKey: string,
  options: ReadonlyArray<[T, string]>,
  current: Signal<T>,
  choose: (value: T) => void,
): HTMLElement {
  const buttons = options.map(([value, key]) =>
    h("button", { type: "button", "data-value": value, onclick: () => choose(value) }, shell.t(key)),
  );
  effect(() => {
    for (const b of buttons) b.setAttribute("aria-pressed", String(b.dataset.value === current.value));
  });
  const label = h("span", { class: "label", id: `set-${name}` }, shell.t(labelKey));
  return h("div", { class: "setting", "data-setting": name }, label,
    h("div", { class: "segmented", role: "group", "aria-labelledby": `set-${name}` }, ...buttons));
}

export function settingsPanel(shell: Shell): HTMLElement {
  const close = () => {
    shell.settingsOpen.value = false;
  };
  const autocorrect = h("input", { type: "checkbox", onchange: (e) => shell.setAutocorrect((e.target as HTMLInputElement).checked) });
  effect(() => {
    autocorrect.checked = shell.autocorrect.value;
  });
  const language = h("select", {
    onchange: (e) => {
      const code = (e.target as HTMLSelectElement).value;
      if (isLanguageCode(code)) void shell.setLanguage(code);
    },
  });
  for (const { code, name } of shell.languages) {
    language.append(h("option", { value: code, selected: code === shell.language }, name));
  }
  const card = h("div", { class: "card", role: "dialog", "aria-modal": "true", "aria-labelledby": "settings-title" },
    h("header", {}, h("h2", { id: "settings-title" }, shell.t("settings_title")),
      h("button", { class: "quiet", type: "button", onclick: close }, shell.t("help_close"))),
    choice<Theme>(shell, "theme", "theme_label", [["light", "theme_light"], ["dark", "theme_dark"]], shell.theme, (v) => shell.setTheme(v)),
    h("label", { class: "setting", "data-setting": "autocorrect" }, h("span", { class: "label" }, shell.t("autocorrect_label")), autocorrect),
    choice<TextSize>(shell, "textsize", "textsize_label", [["s", "textsize_s"], ["m", "textsize_m"], ["l", "textsize_l"]], shell.textSize, (v) => shell.setTextSize(v)),
    choice<Typewriter>(shell, "typewriter", "typewriter_label",
      [["off", "typewriter_off"], ["focus", "typewriter_focus"], ["always", "typewriter_always"]], shell.typewriter, (v) => shell.setTypewriter(v)),
    h("label", { class: "setting", "data-setting": "language" }, h("span", { class: "label" }, shell.t("language_label")), language),
  );
  const backdrop = h("div", { class: "backdrop", id: "settings" }, card);
  backdrop.addEventListener("click", (e) => {
    if (e.target === backdrop) close();
  });
  effect(() => {
    backdrop.hidden = !shell.settingsOpen.value;
  });
  return backdrop;
}
