// The export view: on the left the choices (preset with its loss note,
// scope, content, author, the issues and the font note, and the book style
// panel); on the right the live preview of one chapter in the book style, or
// the text a Markdown file would hold. Every figure is the core's.
import type { NodeId } from "../ids";
import { issueMessage, manuscriptScenes, shownPresets, type ExportContent, type ExportScope, type PreviewTarget } from "../logic/export_panel";
import { metaOf } from "../logic/book_settings";
import { effect } from "../state/signal";

// The effects of the view now shown, stopped when it goes.
let stops: Array<() => void> = [];
const watch = (fn: () => void): void => void stops.push(effect(fn));
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { exportWritersView } from "./export_writers";
import { writerScope } from "../logic/export_writers";
import { bookStylePanel } from "./book_style_panel";

function segmented<T extends string>(label: string, choices: ReadonlyArray<[T, string, string?]>, current: () => T, choose: (v: T) => void): HTMLElement {
  const group = h("div", { class: "segmented small", role: "group", "aria-label": label });
  const buttons = choices.map(([value, text, tip]) =>
    h("button", { type: "button", "data-value": value, title: tip, onclick: () => choose(value) }, text));
  group.append(...buttons);
  watch(() => {
    const now = current();
    for (const b of buttons) b.setAttribute("aria-pressed", String(b.dataset.value === now));
  });
  return group;
}

function presetChooser(shell: Shell): HTMLElement {
  const state = shell.exporting;
  const list = h("div", { class: "export-presets", role: "radiogroup", "aria-label": shell.t("btn_export_menu") });
  const more = h("button", { type: "button", class: "quiet export-more", onclick: () => (state.showAll.value = true) }, shell.t("btn_export_more_formats"));
  const note = h("p", { class: "export-loss-note" });
  watch(() => {
    const info = state.info.value;
    const chosen = state.preset.value;
    if (!info) return;
    const shown = shownPresets(info.presets, info.common, chosen, state.showAll.value);
    list.replaceChildren(...shown.map((p) => h("button", {
      type: "button",
      role: "radio",
      class: "export-preset",
      "data-preset": p.id,
      "aria-checked": String(p.id === chosen),
      onclick: () => state.choosePreset(p.id),
    }, shell.t(p.labelKey))));
    more.hidden = shown.length === info.presets.length;
    const preset = state.presetInfo();
    note.textContent = preset ? shell.t(preset.lossNoteKey) : "";
  });
  return h("section", { class: "export-block" }, list, more, note);
}

function scopeChooser(shell: Shell): HTMLElement {
  const state = shell.exporting;
  const scopes: Array<[ExportScope, string, string?]> = [
    ["all", shell.t("btn_all")],
    ["chapter", shell.t("btn_chapter"), shell.t("tt_export_chapter")],
    ["selection", shell.t("btn_selection"), shell.t("tt_export_selection")],
  ];
  const contents: Array<[ExportContent, string, string?]> = [
    ["livre", shell.t("btn_export_contenu_livre")],
    ["synopsis", shell.t("btn_export_contenu_synopsis")],
    ["plan", shell.t("btn_export_contenu_plan"), shell.t("tt_export_contenu_plan")],
  ];
  const contentGroup = segmented(shell.t("aria_export_contenu"), contents, () => state.content.value, (v) => (state.content.value = v));
  const checks = h("div", { class: "export-selection" });
  watch(() => {
    const selection = state.scope.value === "selection";
    contentGroup.hidden = selection;
    checks.hidden = !selection;
    if (!selection) return;
    const project = shell.project.value;
    const checked = state.checked.value;
    checks.replaceChildren(h("p", { class: "hint" }, shell.t("hint_export_selection")),
      ...manuscriptScenes(project).map((id: NodeId) => h("label", { class: "export-check" },
        h("input", { type: "checkbox", checked: checked.has(id), "data-id": id, onchange: () => state.toggleChecked(id) }),
        project.nodes[id]?.title.trim() || shell.t("untitled"))));
  });
  return h("section", { class: "export-block" },
    segmented(shell.t("btn_selection"), scopes, () => state.scope.value, (v) => state.chooseScope(v)),
    contentGroup, checks);
}

function authorField(shell: Shell): HTMLElement {
  const input = h("input", { type: "text", class: "export-author", "aria-label": shell.t("export_author_label") });
  input.addEventListener("change", () => shell.exporting.setAuthor(input.value));
  watch(() => {
    const author = metaOf(shell.project.value.nodes[shell.project.value.rootId]).author ?? "";
    if (document.activeElement !== input) input.value = String(author);
    input.disabled = shell.readOnly.value;
  });
  return h("label", { class: "export-field" }, h("span", { class: "label" }, shell.t("export_author_label")), input);
}

// For the presets with a title page: three lines kept on this device.
function contactField(shell: Shell): HTMLElement {
  const state = shell.exporting;
  const area = h("textarea", { class: "export-contact", rows: "3", "aria-label": shell.t("export_contact_label") });
  area.addEventListener("input", () => {
    const kept = area.value.split("\n").length > 3;
    state.setContact(area.value);
    if (kept) area.value = state.contact.peek();
  });
  const field = h("label", { class: "export-field" }, h("span", { class: "label" }, shell.t("export_contact_label")), area,
    h("span", { class: "hint" }, shell.t("export_contact_hint")));
  watch(() => {
    field.hidden = !state.presetInfo()?.titlePage;
    if (document.activeElement !== area) area.value = state.contact.value;
  });
  return field;
}

// The options a preset takes: password protection (Markdown) and notes as
// Word comments (DOCX). The password is held by the page only.
// The Word files' option: notes to self as comments. (The protected file's
// password is asked beside its writer's button.)
function optionsBlock(shell: Shell): HTMLElement {
  const state = shell.exporting;
  const comments = h("input", { type: "checkbox", class: "export-comments" });
  comments.addEventListener("change", () => (state.notesAsComments.value = comments.checked));
  const commentsRow = h("label", { class: "export-check" }, comments, shell.t("chk_export_notes_comments"));
  watch(() => {
    commentsRow.hidden = !state.commentsOffered();
    comments.checked = state.notesAsComments.value;
  });
  return h("section", { class: "export-block" }, commentsRow);
}

function issuesList(shell: Shell): HTMLElement {
  const state = shell.exporting;
  const note = h("p", { class: "export-font-note" });
  const list = h("ul", { class: "export-issues", "aria-live": "polite" });
  watch(() => {
    const answer = state.issues.value;
    note.textContent = answer?.fontNote ? shell.t(answer.fontNote.key, answer.fontNote.values) : "";
    note.hidden = !answer?.fontNote;
    list.replaceChildren(...(answer?.issues ?? []).map((issue) => {
      const message = issueMessage(issue, shell.t("untitled"));
      return h("li", { class: "export-issue", "data-code": issue.code }, shell.t(message.key, message.values));
    }));
  });
  return h("section", { class: "export-block" }, note, list);
}

// Puts `body` into the frame's document and adopts `css` as its style sheet.
function drawPage(frame: HTMLIFrameElement, body: string, css: string, language: string): void {
  const apply = (): void => {
    const doc = frame.contentDocument;
    const view = frame.contentWindow as (Window & typeof globalThis) | null;
    if (!doc || !view) return;
    doc.documentElement.lang = language;
    doc.body.innerHTML = body;
    const sheet = new view.CSSStyleSheet();
    sheet.replaceSync(css);
    doc.adoptedStyleSheets = [sheet];
    frame.dataset.drawn = String(Number(frame.dataset.drawn ?? 0) + 1);
  };
  if (frame.dataset.ready === "true") {
    apply();
    return;
  }
  frame.addEventListener("load", () => {
    frame.dataset.ready = "true";
    apply();
  }, { once: true });
  if (!frame.srcdoc) frame.srcdoc = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>";
}

function previewPane(shell: Shell): HTMLElement {
  const state = shell.exporting;
  // Sandboxed: no script runs in it; same origin, so the view can give the
  // page its style sheet (the page's policy refuses inline styles).
  const frame = h("iframe", { class: "export-frame", sandbox: "allow-same-origin", title: shell.t("aria_export_preview") });
  const text = h("pre", { class: "export-text" });
  const where = h("span", { class: "export-where" });
  const prev = h("button", { type: "button", class: "quiet icon", title: shell.t("tt_prev_chapter"), "aria-label": shell.t("tt_prev_chapter"), onclick: () => state.page(-1) }, "‹");
  const next = h("button", { type: "button", class: "quiet icon", title: shell.t("tt_next_chapter"), "aria-label": shell.t("tt_next_chapter"), onclick: () => state.page(1) }, "›");
  const smaller = h("button", { type: "button", class: "quiet icon", title: shell.t("tt_reader_smaller"), "aria-label": shell.t("tt_reader_smaller"), onclick: () => state.stepScale(-1) }, "−");
  const larger = h("button", { type: "button", class: "quiet icon", title: shell.t("tt_reader_larger"), "aria-label": shell.t("tt_reader_larger"), onclick: () => state.stepScale(1) }, "+");
  const targets: Array<[PreviewTarget, string]> = [
    ["epub", shell.t("preview_target_epub")],
    ["print", shell.t("preview_target_print")],
    ["docx", shell.t("preview_target_docx")],
  ];
  const targetGroup = segmented(shell.t("aria_preview_target"), targets, () => state.shownTarget(), (v) => (state.target.value = v));
  const bar = h("div", { class: "export-preview-bar" }, prev, where, next, targetGroup, smaller, larger);
  let shownHtml = "";
  watch(() => {
    const answer = state.preview.value;
    const book = answer?.kind === "book";
    bar.hidden = !book;
    frame.hidden = !book;
    text.hidden = answer?.kind !== "text";
    const reader = state.shownTarget() === "epub";
    smaller.hidden = larger.hidden = !reader;
    if (answer?.kind === "text") text.textContent = answer.text;
    if (answer?.kind === "book") {
      where.textContent = answer.count > 0 ? shell.t("preview_chapter_of", { n: answer.index + 1, count: answer.count }) : "";
      prev.disabled = answer.index <= 0;
      next.disabled = answer.index >= answer.count - 1;
      // Redrawn only when the page changed, so the frame keeps its scroll.
      if (answer.html !== shownHtml) {
        shownHtml = answer.html;
        drawPage(frame, answer.body, answer.css, answer.language);
      }
    }
  });
  return h("section", { class: "export-preview", "aria-label": shell.t("aria_export_preview") }, bar, frame, text);
}

export function exportView(shell: Shell): { element: HTMLElement; stop: () => void } {
  const state = shell.exporting;
  const mine: Array<() => void> = [];
  stops = mine;
  const styleToggle = h("button", {
    type: "button",
    class: "quiet export-style-toggle",
    title: shell.t("tt_book_style"),
    onclick: () => (state.styleOpen.value = !state.styleOpen.peek()),
  }, shell.t("btn_book_style"));
  const style = bookStylePanel(shell, watch);
  watch(() => {
    style.hidden = !state.styleOpen.value;
    styleToggle.setAttribute("aria-expanded", String(state.styleOpen.value));
  });
  // The writers' buttons: a file of the current scope and content, delivered.
  void shell.exportWriters.load();
  mine.push(() => shell.exportWriters.dispose());
  const writers = exportWritersView({
    writers: shell.exportWriters,
    t: (k) => shell.t(k),
    scope: () => ({ ...writerScope(state.choice()), ...(state.notesAsComments.peek() ? { notesAsComments: true } : {}) }),
    preset: () => state.preset.value,
  });
  const back = h("button", { type: "button", class: "quiet export-back", onclick: () => shell.setView("write") }, shell.t("btn_back"));
  const choices = h("div", { class: "export-choices" },
    presetChooser(shell), scopeChooser(shell), optionsBlock(shell), authorField(shell), contactField(shell), issuesList(shell),
    styleToggle, style, writers, h("div", { class: "export-actions" }, back));
  const element = h("div", { class: "export-view" }, choices, previewPane(shell));
  const follow = state.follow();
  const stop = (): void => {
    follow();
    for (const s of mine.splice(0)) s();
  };
  return { element, stop };
}
