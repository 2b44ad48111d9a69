// The book style panel: template, book font and size, book language, and the
// elements in use, each with its first controls and "More settings…". Every
// change is written at once to the box; read-only mode disables it all.
import { signal } from "../state/signal";
import type { Shell } from "../state/shell";
import type { StyleElement } from "../state/export_panel";
import { h } from "./dom";

type Choice = [string | number | boolean, string];
interface Control {
  field: string;
  labelKey: string;
  choices?: (shell: Shell) => Choice[];  // none: a check box
}

const kSizes = [9, 9.5, 10, 10.5, 11, 11.5, 12, 13, 14, 16];
const kElementKeys: Record<string, string> = {
  chapterTitle: "el_chapter_title", partTitle: "el_part_title", sceneTitle: "el_scene_title",
  paragraph: "el_paragraph", firstParagraph: "el_first_paragraph", sceneBreak: "el_scene_break",
  dialogue: "el_dialogue", emphasis: "el_emphasis", quote: "el_quote", verse: "el_verse",
  notes: "el_notes", frontMatter: "el_front_matter", headerFooter: "el_header_footer",
};
const numbers = (values: number[]) => (): Choice[] => values.map((v): Choice => [v, String(v)]);
const keyed = (pairs: Array<[string, string]>) => (shell: Shell): Choice[] => pairs.map(([v, k]): Choice => [v, shell.t(k)]);
const fontChoices = (shell: Shell): Choice[] => [
  ["", shell.t("book_style_own_font_default")],
  ...(shell.exporting.info.peek()?.fonts ?? []).map((f): Choice => [f.id, f.family || shell.t("writing_font_system")]),
];

const C: Record<string, Control> = {
  presentation: { field: "presentation", labelKey: "ctl_presentation", choices: keyed([["words-and-title", "opt_pres_words"], ["numeral-and-title", "opt_pres_numeral"], ["label-and-title", "opt_pres_label"], ["title", "opt_pres_title"], ["none", "opt_pres_none"]]) },
  align: { field: "align", labelKey: "ctl_align", choices: keyed([["left", "opt_align_left"], ["justify", "opt_align_justify"], ["center", "opt_align_center"], ["right", "opt_align_right"]]) },
  scale: { field: "scale", labelKey: "ctl_scale", choices: numbers([0.85, 0.9, 1, 1.15, 1.3, 1.6, 2, 2.2]) },
  indent: { field: "indent", labelKey: "ctl_indent", choices: numbers([0, 1, 1.2, 1.5, 2, 3]) },
  lineHeight: { field: "lineHeight", labelKey: "ctl_line_height", choices: numbers([1.2, 1.35, 1.4, 1.5, 1.6, 2]) },
  opening: { field: "opening", labelKey: "ctl_opening", choices: keyed([["none", "opt_open_none"], ["smallcaps", "opt_open_smallcaps"], ["dropcap", "opt_open_dropcap"]]) },
  sign: { field: "sign", labelKey: "ctl_sign", choices: (shell) => [["* * *", "* * *"], ["⁂", "⁂"], ["❦", "❦"], [" ", shell.t("opt_sign_blank")]] },
  emphasis: { field: "emphasis", labelKey: "ctl_emphasis", choices: keyed([["italic", "opt_em_italic"], ["underline", "opt_em_underline"]]) },
  placement: { field: "placement", labelKey: "ctl_placement", choices: keyed([["footnote", "opt_place_footnote"], ["chapter-end", "opt_place_chapter"], ["book-end", "opt_place_book"]]) },
  font: { field: "font", labelKey: "ctl_font", choices: fontChoices },
  spaceBetween: { field: "spaceBetween", labelKey: "ctl_space_between" },
  hyphenate: { field: "hyphenate", labelKey: "ctl_hyphenate" },
  smallCaps: { field: "smallCaps", labelKey: "ctl_small_caps" },
  bold: { field: "bold", labelKey: "ctl_bold" },
  pageBreakBefore: { field: "pageBreakBefore", labelKey: "ctl_page_break" },
  titlePage: { field: "titlePage", labelKey: "ctl_title_page" },
  toc: { field: "toc", labelKey: "ctl_toc" },
  header: { field: "header", labelKey: "ctl_header" },
};
// Each element's first controls, then those behind "More settings…".
const kControls: Record<string, [Control[], Control[]]> = {
  chapterTitle: [[C.presentation, C.align, C.scale], [C.font, C.smallCaps, C.bold, C.pageBreakBefore]],
  partTitle: [[C.align, C.pageBreakBefore], [C.font, C.scale]],
  sceneTitle: [[C.align, C.scale], [C.font, C.bold]],
  paragraph: [[C.spaceBetween, C.indent, C.lineHeight, C.align], [C.hyphenate]],
  firstParagraph: [[C.opening], [C.indent]],
  sceneBreak: [[C.sign], []],
  dialogue: [[C.indent], []],
  emphasis: [[C.emphasis], []],
  quote: [[C.indent, C.scale], [C.font]],
  verse: [[C.indent], []],
  notes: [[C.placement], [C.scale]],
  frontMatter: [[C.titlePage, C.toc], []],
  headerFooter: [[C.header], [C.font]],
};

function select(label: string, choices: Choice[], current: string, change: (raw: string) => void, disabled: boolean): HTMLElement {
  const box = h("select", { "aria-label": label, disabled });
  for (const [value, text] of choices) box.append(h("option", { value: String(value), selected: String(value) === current }, text));
  box.addEventListener("change", () => change(box.value));
  return h("label", { class: "style-control" }, h("span", { class: "label" }, label), box);
}

function controlOf(shell: Shell, element: StyleElement, control: Control, disabled: boolean): HTMLElement {
  const state = shell.exporting;
  const value = control.field === "font" ? element.overrides.font ?? "" : element.settings[control.field];
  const write = (v: unknown) => void state.changeStyle({ element: element.name, fields: { [control.field]: v } });
  if (!control.choices) {
    const box = h("input", { type: "checkbox", checked: value === true, disabled, "data-field": control.field });
    box.addEventListener("change", () => write(box.checked));
    return h("label", { class: "style-control check" }, box, shell.t(control.labelKey));
  }
  const choices = control.choices(shell);
  return select(shell.t(control.labelKey), choices, String(value ?? ""), (raw) => {
    const chosen = choices.find(([v]) => String(v) === raw)?.[0];
    write(control.field === "font" && chosen === "" ? null : chosen);
  }, disabled);
}

function elementRow(shell: Shell, element: StyleElement, open: boolean, disabled: boolean): HTMLElement {
  const state = shell.exporting;
  const more = signal(false);
  const name = h("button", {
    type: "button", class: "style-element-name", "aria-expanded": String(open),
    onclick: () => (state.openElement.value = open ? null : element.name),
  }, shell.t(kElementKeys[element.name] ?? element.name), element.modified ? h("span", { class: "modified", title: shell.t("book_style_modified") }, " *") : null);
  const row = h("li", { class: "style-element", "data-element": element.name }, name);
  if (element.modified) {
    row.append(h("button", { type: "button", class: "quiet style-revert", disabled, onclick: () => void state.changeStyle({ element: element.name, revert: true }) }, shell.t("book_style_revert")));
  }
  if (!open) return row;
  const [first, rest] = kControls[element.name] ?? [[], []];
  const body = h("div", { class: "style-controls" }, ...first.map((c) => controlOf(shell, element, c, disabled)));
  if (rest.length > 0) {
    const extra = h("div", { class: "style-controls more", hidden: true }, ...rest.map((c) => controlOf(shell, element, c, disabled)));
    const toggle = h("button", { type: "button", class: "quiet style-more", onclick: () => { more.value = !more.peek(); extra.hidden = !more.peek(); } }, shell.t("book_style_more"));
    body.append(toggle, extra);
  }
  row.append(body);
  return row;
}

export function bookStylePanel(shell: Shell, watch: (fn: () => void) => void): HTMLElement {
  const state = shell.exporting;
  const panel = h("section", { class: "book-style", "aria-label": shell.t("book_style_title") });
  watch(() => {
    const style = state.style.value;
    const disabled = shell.readOnly.value;
    const info = state.info.value;
    if (!style || !info) return;
    const templates = h("div", { class: "style-templates", role: "radiogroup", "aria-label": shell.t("book_style_template") },
      ...info.templates.map((t) => h("label", { class: "style-template" },
        h("input", { type: "radio", name: "book-template", value: t, checked: style.template === t, disabled, onchange: () => void state.changeStyle({ template: t }) }),
        shell.t(`book_template_${t}`))));
    const fonts = select(shell.t("book_style_font"), info.fonts.map((f): Choice => [f.id, f.family || shell.t("writing_font_system")]), style.bookFont,
      (v) => void state.changeStyle({ bookFont: v }), disabled);
    const sizes = select(shell.t("book_style_size"), kSizes.map((n): Choice => [n, shell.t("book_style_pt", { n })]), String(style.size),
      (v) => void state.changeStyle({ size: Number(v) }), disabled);
    const autoName = shell.languages.find((l) => l.code === style.language)?.name ?? style.language;
    const language = select(shell.t("book_style_language"),
      [["", shell.t("book_language_auto", { lang: autoName })], ...shell.languages.map((l): Choice => [l.code, l.name])],
      style.declaredLanguage ?? "", (v) => state.setLanguage(v || null), disabled);
    const customize = h("button", { type: "button", class: "quiet style-customize", "aria-expanded": String(state.customizeOpen.value),
      onclick: () => (state.customizeOpen.value = !state.customizeOpen.peek()) }, shell.t("book_style_customize"));
    const open = state.openElement.value;
    const elements = h("ul", { class: "style-elements", hidden: !state.customizeOpen.value },
      ...style.elements.filter((e) => style.inUse.includes(e.name)).map((e) => elementRow(shell, e, open === e.name, disabled)));
    panel.replaceChildren(
      h("h2", { class: "style-title" }, shell.t("book_style_title")),
      h("p", { class: "hint" }, shell.t("book_style_hint")),
      h("p", { class: "label" }, shell.t("book_style_template"), style.modified ? " *" : ""),
      templates, fonts, sizes, language, customize, elements);
  });
  return panel;
}
