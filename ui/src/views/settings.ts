// The settings panel: a card over a dimmed backdrop with the interface
// preferences kept on the device, the open book's display settings and
// mode, the writing font, the interface language, the diagnostics and the
// open-source licences.
import { displayValue, fontStack, kDisplayChoices, kModeAnswers, kWritingFonts, type BoxMode, type WritingFont } from "../logic/book_settings";
import { isLanguageCode } from "../logic/language";
import type { TextSize, Theme, Typewriter } from "../logic/prefs";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { backupSettings } from "./backups";
import { h } from "./dom";

function choice<T extends string>(
  shell: Shell,
  name: string,
  labelKey: string,
  options: ReadonlyArray<readonly [T, string]>,
  current: { readonly value: T },
  choose: (value: T) => void,
  // literal: the options' second members are shown as they are, not looked
  // up; changesBox: the choice is the book's, refused while read-only.
  { literal = false, changesBox = false }: { literal?: boolean; changesBox?: boolean } = {},
): HTMLElement {
  const buttons = options.map(([value, key]) =>
    h("button", { type: "button", "data-value": value, onclick: () => choose(value) }, literal ? key : shell.t(key)),
  );
  effect(() => {
    const locked = changesBox && shell.readOnly.value;
    for (const b of buttons) {
      b.setAttribute("aria-pressed", String(b.dataset.value === current.value));
      b.disabled = locked;
    }
  });
  const label = h("span", { class: "label", id: `set-${name}` }, shell.t(labelKey));
  return h("div", { class: "setting", "data-setting": name }, label,
    h("div", { class: "segmented", role: "group", "aria-labelledby": `set-${name}` }, ...buttons));
}

// A value read afresh by each effect that reads it.
const derived = <T>(read: () => T): { readonly value: T } => ({
  get value() {
    return read();
  },
});

// The open book's display settings, stored on its Manuscript.
function manuscriptDisplay(shell: Shell): HTMLElement {
  const rows = kDisplayChoices.map((c) =>
    choice<string>(shell, c.name, c.labelKey, c.options, derived(() => displayValue(shell.project.value, c)),
      (v) => shell.bookSettings.setDisplay(c, v), { changesBox: true }));
  const fonts: Array<[string, string]> = [["", shell.t("ms_opt_same_font")], ...kWritingFonts.map((f): [string, string] => [f.id, fontName(shell, f)])];
  const titleFont = choice<string>(shell, "chapterFont", "ms_chapter_font", fonts, derived(() => shell.bookSettings.chapterFont()?.id ?? ""),
    (v) => shell.bookSettings.setChapterFont(v || null), { literal: true, changesBox: true });
  titleFont.classList.add("stacked");
  return h("section", { class: "setting-group", "data-setting": "display" },
    h("h3", {}, shell.t("ms_heading")), ...rows, titleFont);
}

function fontName(shell: Shell, font: WritingFont): string {
  return font.family ?? shell.t("writing_font_system");
}

// The writing font: the built-in ones, each shown in its own face.
function fontSetting(shell: Shell): HTMLElement {
  const options = kWritingFonts.map((f): [string, string] => [f.id, fontName(shell, f)]);
  const row = choice<string>(shell, "font", "writing_font_label", options, derived(() => shell.bookSettings.font().id),
    (v) => shell.bookSettings.setWritingFont(v), { literal: true, changesBox: true });
  for (const button of Array.from(row.querySelectorAll<HTMLButtonElement>("button[data-value]"))) {
    const font = kWritingFonts.find((f) => f.id === button.dataset.value);
    const stack = font ? fontStack(font) : null;
    if (stack) button.style.fontFamily = stack;
  }
  row.append(h("p", { class: "hint" }, shell.t("writing_font_hint")));
  return row;
}

function modeSetting(shell: Shell): HTMLElement {
  const mode = derived(() => shell.bookSettings.mode());
  const row = choice<BoxMode>(shell, "mode", "q_what_writing", kModeAnswers, mode, (v) => shell.bookSettings.setMode(v), { changesBox: true });
  row.classList.add("stacked");
  return row;
}

// What support needs to know, never the writer's text: the version, the
// browser and the interface language, copied to the clipboard.
function diagnostics(shell: Shell): HTMLElement {
  const text = () => [
    `${shell.hello.name} ${shell.hello.version}`,
    `language ${shell.language}`,
    navigator.userAgent,
  ].join("\n");
  const copy = h("button", { type: "button", class: "quiet", title: shell.t("tt_diagnostics"),
    onclick: () => void navigator.clipboard?.writeText(text()).catch(() => undefined) }, shell.t("diagnostics_copy"));
  return h("div", { class: "setting", "data-setting": "diagnostics" }, h("span", { class: "label" }, shell.t("tt_diagnostics")), copy);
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
  const card = h("div", { class: "card settings", role: "dialog", "aria-modal": "true", "aria-labelledby": "settings-title" },
    h("header", {}, h("h2", { id: "settings-title" }, shell.t("settings_title")),
      h("button", { class: "quiet", type: "button", onclick: close }, shell.t("help_close"))),
    choice<Theme>(shell, "theme", "theme_label", [["light", "theme_light"], ["dark", "theme_dark"]], shell.theme, (v) => shell.setTheme(v)),
    diagnostics(shell),
    h("label", { class: "setting", "data-setting": "autocorrect" }, h("span", { class: "label" }, shell.t("autocorrect_label")), autocorrect),
    choice<TextSize>(shell, "textsize", "textsize_label", [["s", "textsize_s"], ["m", "textsize_m"], ["l", "textsize_l"]], shell.textSize, (v) => shell.setTextSize(v)),
    fontSetting(shell),
    manuscriptDisplay(shell),
    choice<Typewriter>(shell, "typewriter", "typewriter_label",
      [["off", "typewriter_off"], ["focus", "typewriter_focus"], ["always", "typewriter_always"]], shell.typewriter, (v) => shell.setTypewriter(v)),
    modeSetting(shell),
    h("label", { class: "setting", "data-setting": "language" }, h("span", { class: "label" }, shell.t("language_label")), language),
    backupSettings(shell),
    h("p", { class: "setting", "data-setting": "notices" },
      h("a", { href: "/NOTICES.txt", target: "_blank", rel: "noopener" }, shell.t("notices_link"))),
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
