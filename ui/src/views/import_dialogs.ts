// The import's dialogs: the import dialog (drop zone and pickers), the export
// help of a kind to export first, the duplicate question, the preview, the
// progress of the copy and the report. Each is a card over the backdrop;
// clicking beside one acts as its first button.
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { kImportAccept, type ImportPreview, type ImportState, type ReportSection } from "../state/import";
import { h } from "./dom";

const kModeAnswers: Record<string, string> = {
  novel: "q_what_writing_a",
  research: "q_what_writing_b",
  daily: "q_what_writing_c",
  script: "q_what_writing_d",
};

function layer(id: string, card: HTMLElement, outside: () => void, shown: () => boolean): HTMLElement {
  const backdrop = h("div", { class: "backdrop import-layer", id }, card);
  backdrop.addEventListener("click", (e) => {
    if (e.target === backdrop) outside();
  });
  for (const name of ["dragover", "drop"]) backdrop.addEventListener(name, (e) => e.preventDefault());
  effect(() => {
    backdrop.hidden = !shown();
  });
  return backdrop;
}

function closeButton(shell: Shell, close: () => void): HTMLElement {
  return h("button", { class: "quiet", type: "button", "data-action": "close", onclick: close }, shell.t("help_close"));
}

type PickerKind = "file" | "folder" | "scriv";

// The browser's own pickers (serve mode): a file, a folder's files, or a
// Scrivener folder.
function browserPicker(importer: ImportState, kind: PickerKind): HTMLInputElement {
  const input = h("input", { type: "file", class: "import-input", hidden: true, "data-picker": kind });
  if (kind !== "file") input.setAttribute("webkitdirectory", "");
  else input.accept = kImportAccept;
  input.addEventListener("change", () => {
    if (input.files && kind === "scriv") void importer.scrivFolder(input.files);
    else if (input.files) void importer.files(input.files, kind === "folder");
    input.value = "";
  });
  return input;
}

// "choose a file…", "…or a Scrivener folder" (serve mode only: the window's
// file picker takes a .scriv folder) and "…or a folder of Markdown files":
// the native dialog in the window, the browser's picker in serve mode.
export function pickerButtons(shell: Shell, importer: ImportState, withFolder: boolean): HTMLElement[] {
  const out: HTMLElement[] = [];
  const button = (key: string, kind: PickerKind): HTMLElement => {
    const input = importer.desktop ? null : browserPicker(importer, kind);
    const pick = h("button", {
      type: "button",
      class: "quiet",
      "data-action": `pick-${kind}`,
      onclick: () => (input ? input.click() : void importer.pickNative(kind === "folder")),
    }, shell.t(key));
    effect(() => {
      pick.toggleAttribute("disabled", shell.readOnly.value);
    });
    return input ? h("span", { class: "picker" }, pick, input) : pick;
  };
  out.push(button("import_browse", "file"));
  if (withFolder && !importer.desktop) out.push(button("import_browse_scriv", "scriv"));
  if (withFolder) out.push(button("import_browse_markdown_folder", "folder"));
  return out;
}

export function dropTarget(element: HTMLElement, importer: ImportState): void {
  element.addEventListener("dragover", (e) => {
    e.preventDefault();
    element.classList.add("dropping");
  });
  element.addEventListener("dragleave", () => element.classList.remove("dropping"));
  element.addEventListener("drop", (e) => {
    e.preventDefault();
    e.stopPropagation();
    element.classList.remove("dropping");
    if (e.dataTransfer) void importer.drop(e.dataTransfer);
  });
}

function importDialog(shell: Shell, importer: ImportState): HTMLElement {
  const close = () => (importer.dialogOpen.value = false);
  const zone = h("div", { class: "drop-zone" },
    h("p", { class: "drop-lead" }, shell.t("arrival_drop")),
    ...pickerButtons(shell, importer, true));
  dropTarget(zone, importer);
  const card = h("div", { class: "card import-dialog", role: "dialog", "aria-modal": "true", "aria-labelledby": "import-title" },
    h("header", {}, h("h2", { id: "import-title" }, shell.t("import_title")), closeButton(shell, close)),
    zone);
  return layer("import-dialog", card, close, () => importer.dialogOpen.value);
}

function exportHelp(shell: Shell, importer: ImportState): HTMLElement {
  const close = () => (importer.exportHelp.value = null);
  const body = h("div", { class: "export-help" });
  effect(() => {
    const format = importer.exportHelp.value;
    body.replaceChildren();
    if (!format) return;
    body.append(
      h("p", {}, "· ", h("strong", {}, format === "gdoc" ? "Google Docs" : format === "doc" ? "Word (.doc)" : format === "pdf" ? "PDF" : "Pages")),
      h("ol", {}, ...[1, 2, 3].map((n) => h("li", {}, shell.t(`import_export_${format}_${n}`)))));
  });
  const card = h("div", { class: "card", role: "dialog", "aria-modal": "true", "aria-labelledby": "export-help-title" },
    h("header", {}, h("h2", { id: "export-help-title" }, shell.t("import_export_title")), closeButton(shell, close)),
    body);
  return layer("import-export-help", card, close, () => importer.exportHelp.value !== null);
}

function duplicateDialog(shell: Shell, importer: ImportState): HTMLElement {
  const message = h("p", { class: "lead" });
  effect(() => {
    const read = importer.duplicate.value;
    message.textContent = read ? shell.t("import_duplicate_message", { name: read.name }) : "";
  });
  const card = h("div", { class: "card import-duplicate", role: "dialog", "aria-modal": "true", "aria-labelledby": "import-duplicate-title" },
    h("header", {}, h("h2", { id: "import-duplicate-title" }, shell.t("import_duplicate_title"))),
    message,
    h("div", { class: "buttons" },
      h("button", { type: "button", class: "door", "data-action": "skip", onclick: () => importer.skip() }, shell.t("import_duplicate_skip")),
      h("button", { type: "button", class: "door primary", "data-action": "keep-both", onclick: () => importer.keepBoth() },
        shell.t("import_duplicate_keep_both"))));
  return layer("import-duplicate", card, () => importer.skip(), () => importer.duplicate.value !== null);
}

function lossText(shell: Shell, loss: { key: string; count: number | null }): string {
  if (loss.count === null) return shell.t(loss.key);
  return shell.t(`loss_n_${loss.key.slice("loss_".length)}`, { n: loss.count });
}

function previewLines(shell: Shell, p: ImportPreview): HTMLElement[] {
  const lines: HTMLElement[] = [
    h("p", { class: "summary" }, shell.t("import_preview_summary", { docs: p.docCount, words: p.wordCount })),
  ];
  const note = (key: string, values?: Record<string, number>) => lines.push(h("p", { class: "note" }, shell.t(key, values)));
  if (p.recovered > 0) note("import_preview_recovered", { n: p.recovered });
  if ((p.snapshots ?? 0) > 0) note("import_preview_snapshots", { n: p.snapshots ?? 0 });
  if (p.boldHeadings > 0) note("import_preview_bold_headings", { n: p.boldHeadings });
  if (p.plainHeadings > 0) note("import_preview_plain_headings", { n: p.plainHeadings });
  if (p.pageBreakPieces > 1) note("import_preview_page_breaks", { n: p.pageBreakPieces });
  if (p.gutenberg) note("import_preview_gutenberg");
  if (p.revisions) {
    note("import_preview_revisions", { ins: p.revisions.inserted, del: p.revisions.deleted, moves: p.revisions.moved });
  }
  lines.push(h("p", { class: "losses-title" }, shell.t("import_preview_losses_title")));
  lines.push(p.fileLosses.length === 0
    ? h("p", { class: "no-losses" }, shell.t("import_preview_no_losses"))
    : h("ul", { class: "losses" }, ...p.fileLosses.map((loss) => h("li", {}, lossText(shell, loss)))));
  return lines;
}

function previewDialog(shell: Shell, importer: ImportState): HTMLElement {
  const into = h("p", { class: "into" });
  const body = h("div", { class: "preview-body" });
  const onePiece = h("input", { type: "checkbox", onchange: () => void importer.repreview(onePiece.checked) });
  let shownToken = -1;
  const onePieceRow = h("label", { class: "setting one-piece", hidden: true }, h("span", { class: "label" }, shell.t("import_preview_one_block")), onePiece);
  effect(() => {
    const read = importer.preview.value;
    body.replaceChildren();
    if (!read) return;
    into.textContent = shell.t("import_into_book", { title: read.bookTitle || shell.t("untitled") });
    body.append(...previewLines(shell, read.preview));
    const p = read.preview;
    // A new source starts unticked; the same one recomputed keeps the box as it is.
    if (read.token !== shownToken) onePiece.checked = false;
    shownToken = read.token;
    onePieceRow.hidden = !(read.kind === "docx" &&
      (onePiece.checked || p.boldHeadings > 0 || p.plainHeadings > 0 || p.pageBreakPieces > 1));
  });
  const card = h("div", { class: "card import-preview", role: "dialog", "aria-modal": "true", "aria-labelledby": "import-preview-title" },
    h("header", {}, h("h2", { id: "import-preview-title" }, shell.t("import_preview_title"))),
    into, body, onePieceRow,
    h("div", { class: "buttons" },
      h("button", { type: "button", class: "door", "data-action": "cancel", onclick: () => importer.cancel() }, shell.t("import_preview_cancel")),
      h("button", { type: "button", class: "door primary", "data-action": "confirm", onclick: () => void importer.confirm(onePiece.checked) },
        shell.t("import_preview_confirm"))));
  return layer("import-preview", card, () => importer.cancel(), () => importer.preview.value !== null);
}

function progressDialog(shell: Shell, importer: ImportState): HTMLElement {
  const bar = h("progress", { class: "import-progress", max: "1", value: "0" });
  const count = h("p", { class: "count" });
  effect(() => {
    const p = importer.progress.value;
    if (!p) return;
    bar.max = Math.max(1, p.total);
    bar.value = p.done;
    count.textContent = shell.t("import_progress_count", { done: p.done, total: p.total });
  });
  const card = h("div", { class: "card import-progress-card", role: "dialog", "aria-modal": "true", "aria-labelledby": "import-progress-title" },
    h("header", {}, h("h2", { id: "import-progress-title" }, shell.t("import_progress_title"))), bar, count);
  return layer("import-progress", card, () => undefined, () => importer.progress.value !== null);
}

function sectionList(shell: Shell, sections: ReportSection[]): HTMLElement[] {
  return sections.map((section) => h("section", { class: "report-section", "data-section": section.titleKey },
    h("h3", {}, shell.t(section.titleKey)),
    h("ul", {}, ...section.items.map((item) => h("li", {},
      item.count === undefined ? shell.t(item.key) : `${shell.t(item.key)}: ${item.count.toLocaleString(shell.language)}`)))));
}

function reportDialog(shell: Shell, importer: ImportState): HTMLElement {
  const close = () => (importer.report.value = null);
  const body = h("div", { class: "report-body" });
  effect(() => {
    const report = importer.report.value;
    body.replaceChildren();
    if (!report) return;
    if (report.modeSet && kModeAnswers[report.modeSet]) {
      body.append(h("p", { class: "mode-line" },
        shell.t("import_read_as", { kind: shell.t(kModeAnswers[report.modeSet]) }), " · ",
        h("button", { type: "button", class: "quiet link", "data-action": "change-mode", onclick: () => {
          close();
          shell.settingsOpen.value = true;
        } }, shell.t("import_mode_change"))));
    }
    body.append(...sectionList(shell, report.sections));
    if (report.screenplay) {
      body.append(h("p", { class: "not-screenplay" },
        h("button", { type: "button", class: "door", "data-action": "not-screenplay", onclick: () => void importer.notScreenplay() },
          shell.t("import_not_screenplay"))));
    }
  });
  const card = h("div", { class: "card import-report", role: "dialog", "aria-modal": "true", "aria-labelledby": "import-report-title" },
    h("header", {}, h("h2", { id: "import-report-title" }, shell.t("import_report_title")), closeButton(shell, close)),
    body);
  return layer("import-report", card, close, () => importer.report.value !== null);
}

// Escape closes the report, else the preview, else the import dialog.
function onEscape(importer: ImportState, event: KeyboardEvent): void {
  if (event.key !== "Escape") return;
  if (importer.report.peek()) importer.report.value = null;
  else if (importer.exportHelp.peek()) importer.exportHelp.value = null;
  else if (importer.duplicate.peek()) importer.skip();
  else if (importer.preview.peek()) importer.cancel();
  else if (importer.dialogOpen.peek()) importer.dialogOpen.value = false;
}

export function importLayers(shell: Shell, importer: ImportState): HTMLElement[] {
  window.addEventListener("keydown", (e) => onEscape(importer, e));
  return [importDialog(shell, importer), exportHelp(shell, importer), duplicateDialog(shell, importer),
    previewDialog(shell, importer), progressDialog(shell, importer), reportDialog(shell, importer)];
}
