// The export panel's writers, in words: each writer's button, the status-line
// message of a delivered file or of a failure, and the password warnings.
// Pure; the core makes and delivers the files (`export.*`).

export type ExportKind =
  | "manuscript-docx"
  | "manuscript-standard-docx"
  | "relecture-docx"
  | "book-epub"
  | "print"
  | "manuscript-md"
  | "continuous-md"
  | "web-html"
  | "outline"
  | "synopses"
  | "archive"
  | "protected";

// What `export.deliver` answers.
export interface Delivered {
  name: string;
  folder: string;
  path: string;
  type: string;
  bytes: number;
}

export type Weakness = "strong" | "short" | "common";

// A status-line message: a catalogue key and what follows it (a path).
export interface WriterMessage {
  key: string;
  detail?: string;
}

const kLabelKeys: Record<ExportKind, string> = {
  "manuscript-md": "export_preset_manuscript_md",
  "continuous-md": "export_preset_continuous_md",
  "web-html": "export_preset_web_html",
  "manuscript-docx": "export_preset_manuscript_docx",
  "manuscript-standard-docx": "export_preset_manuscript_standard",
  "relecture-docx": "export_preset_relecture_docx",
  "book-epub": "export_preset_book_epub",
  print: "btn_print_pdf",
  outline: "btn_plan_export_md",
  synopses: "btn_synopsis_export",
  archive: "btn_archive_zip",
  protected: "btn_export_protected",
};

export function isExportKind(kind: string): kind is ExportKind {
  return Object.prototype.hasOwnProperty.call(kLabelKeys, kind);
}

// The catalogue key of a writer's button.
export function writerLabelKey(kind: ExportKind): string {
  return kLabelKeys[kind];
}

// "archive →" for the tree archive, "exported →" for the others, then where
// the file went.
export function deliveredMessage(kind: ExportKind, delivered: Delivered): WriterMessage {
  return { key: kind === "archive" ? "st_archive_to" : "st_exported_to", detail: delivered.path };
}

// The text of a core error answer ({code, text}), or of anything else thrown.
function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error && typeof error === "object") {
    const { text, message, name } = error as { text?: unknown; message?: unknown; name?: unknown };
    return [name, text, message].filter((part) => typeof part === "string").join(" ");
  }
  return "";
}

// The message of a failed export: nothing to export, no room, refused, or
// the plain failure.
export function failureMessage(error: unknown): WriterMessage {
  const text = errorText(error);
  if (text === "empty_export" || text.endsWith(" empty_export")) return { key: "export_issue_empty_export" };
  if (text.includes("unknown checkpoint")) return { key: "st_version_gone" };
  if (/QuotaExceededError|NS_ERROR_DOM_QUOTA_REACHED/.test(text)) return { key: "st_export_failed_quota" };
  if (/NotAllowedError|SecurityError|NotReadableError/.test(text)) return { key: "st_export_failed_permission" };
  return { key: "st_export_failed" };
}

// The status line once the print dialog closes: printed, cancelled, only
// previewed, or where "Print to File" wrote the PDF.
export function printedMessage(printed: { outcome: string; file?: string }): WriterMessage {
  if (printed.outcome === "cancelled") return { key: "st_cancelled" };
  if (printed.outcome === "previewed") return { key: "st_print_previewed" };
  return printed.file ? { key: "st_exported_to", detail: printed.file } : { key: "st_printed" };
}

// A print that failed: nothing to print, or the system's reason.
export function printFailureMessage(error: unknown): WriterMessage {
  const failure = failureMessage(error);
  if (failure.key !== "st_export_failed") return failure;
  const text = error && typeof error === "object" ? (error as { text?: unknown }).text : error;
  return typeof text === "string" && text !== "" ? { key: "st_print_failed", detail: text } : { key: "st_print_failed" };
}

// The warning under the password field, or null for a strong password (and
// while nothing is typed).
export function weaknessKey(password: string, weakness: Weakness | null): string | null {
  if (password === "" || weakness === null || weakness === "strong") return null;
  return weakness === "short" ? "warn_export_password_short" : "warn_export_password_common";
}

// What the writers take of the panel's choices: the scope folder and the
// content, or the checked scenes of a selection.
export interface WriterScope {
  from?: string;
  content?: "livre" | "synopsis" | "plan";
  selection?: string[];
}

export function writerScope(choice: Record<string, unknown>): WriterScope {
  const scope: WriterScope = {};
  if (Array.isArray(choice.selection)) {
    scope.selection = choice.selection.filter((id): id is string => typeof id === "string");
    return scope;
  }
  if (typeof choice.from === "string") scope.from = choice.from;
  if (choice.content === "livre" || choice.content === "synopsis" || choice.content === "plan") scope.content = choice.content;
  return scope;
}
