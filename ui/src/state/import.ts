// The import's state in the page: what was dropped, pasted or picked goes to
// the core's readers ("import.read"); the page shows the duplicate question,
// the preview, the progress of the copy ("import.place") and the report. All
// of it is inert while the box is read-only.
import type { NodeId } from "../ids";
import type { Verb } from "../logic/views";
import { signal } from "./signal";
import type { StatusMessage } from "./shell";

export interface ImportPreview {
  titles: string[];
  wordCount: number;
  sourceWordCount: number;
  docCount: number;
  knownLosses: string[];
  fileLosses: { key: string; count: number | null }[];
  plainHeadings: number;
  plainHeadingsUsed: number;
  gutenberg: boolean;
  boldHeadings: number;
  boldHeadingsUsed: number;
  pageBreakPieces: number;
  recovered: number;
  snapshots?: number;
  revisions: { inserted: number; deleted: number; moved: number } | null;
}

export interface ReadAnswer {
  token: number;
  kind: string;
  name: string;
  source: string;
  duplicate: boolean;
  bookTitle: string;
  preview: ImportPreview;
}

export interface ReportSection {
  titleKey: string;
  items: { key: string; count?: number }[];
}

export interface ImportReport {
  name: string;
  folder: NodeId | null;
  modeSet: string;
  screenplay: boolean;
  sections: ReportSection[];
}

interface PlaceAnswer {
  folder?: NodeId;
  docs?: number;
  words?: number;
  modeSet?: string;
  screenplay?: boolean;
  select?: NodeId;
  view?: Verb;
  report?: ReportSection[];
  failure?: { key: string; file: string };
}

// What the import needs of the core.
export interface ImportCalls {
  importRead(params: Record<string, unknown>): Promise<unknown>;
  importPlace(token: number, onePiece: boolean, fromWelcome: boolean): Promise<unknown>;
  importPreview(token: number, onePiece: boolean): Promise<unknown>;
  importForget(): Promise<void>;
  importNotScreenplay(): Promise<unknown>;
  onImportProgress(listener: (p: { done: number; total: number }) => void): void;
  dialogOpen(directory: boolean, filters: { name: string; extensions: string[] }[]): Promise<string | null>;
  readonly desktop: boolean;
}

// What the import needs of the shell.
export interface ImportHost {
  readonly readOnly: { peek(): boolean };
  readonly welcomed: { peek(): boolean };
  readonly message: { value: StatusMessage | null };
  markWelcomed(): void;
  chooseVerb(verb: Verb): void;
  select(id: NodeId): void;
}

// The extensions the pickers offer (the readers that exist answer; the others
// say they cannot read that kind yet).
export const kImportExtensions = ["md", "markdown", "txt", "fountain", "docx", "rtf", "odt", "html", "htm",
  "epub", "fdx", "yw7", "zip", "textpack", "pdf", "scriv"];
export const kImportAccept = ".md,.markdown,.txt,.fountain,.docx,.rtf,.odt,.html,.htm,.epub,.fdx,.yw7,.zip,"
  + ".textpack,.pdf,text/markdown,text/plain";
const kExportHelpFormats = new Set(["pages", "doc", "gdoc", "pdf"]);

// The files of a Scrivener folder that its reading uses (the rest, previews,
// indexes and settings, is never sent), and its project file.
const kScrivFile = /(\.scrivx|\.rtf|\.txt|\.comments|snapshots\/index\.xml)$/i;
const kScrivProject = /\.scrivx$/i;
const isScrivFolderPath = (path: string): boolean => /^[^/]+\.scriv\//i.test(path);
// The bytes one message to the core may carry (16 MiB of Base64 text, less
// room for the rest): larger files come through the window's picker, by path.
export const kMaxSentBytes = 11 * 1024 * 1024;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

async function fileToEntry(file: File, path: string): Promise<{ path: string; data: string }> {
  return { path, data: bytesToBase64(new Uint8Array(await file.arrayBuffer())) };
}

// Every file under a dropped folder entry, with its path from the folder.
async function walkEntry(entry: FileSystemEntry, prefix: string, out: { file: File; path: string }[]): Promise<void> {
  if (entry.isFile) {
    const file = await new Promise<File>((resolve, reject) => (entry as FileSystemFileEntry).file(resolve, reject));
    out.push({ file, path: prefix + entry.name });
    return;
  }
  if (!entry.isDirectory) return;
  const reader = (entry as FileSystemDirectoryEntry).createReader();
  for (;;) {
    const batch = await new Promise<FileSystemEntry[]>((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const child of batch) await walkEntry(child, `${prefix}${entry.name}/`, out);
  }
}

export class ImportState {
  readonly dialogOpen = signal(false);
  readonly preview = signal<ReadAnswer | null>(null);
  readonly duplicate = signal<ReadAnswer | null>(null);
  readonly progress = signal<{ done: number; total: number } | null>(null);
  readonly report = signal<ImportReport | null>(null);
  readonly lastReport = signal<ImportReport | null>(null);
  readonly exportHelp = signal<string | null>(null);
  readonly busy = signal(false);
  private fromWelcome = false;

  constructor(private readonly core: ImportCalls, private readonly host: ImportHost) {
    core.onImportProgress((p) => {
      if (this.busy.peek()) this.progress.value = { done: p.done, total: p.total };
    });
  }

  get desktop(): boolean {
    return this.core.desktop;
  }

  private inert(): boolean {
    return this.host.readOnly.peek() || this.busy.peek();
  }

  // Reads what the writer gave; what comes next depends on the answer.
  async read(params: Record<string, unknown>): Promise<void> {
    if (this.inert()) return;
    this.fromWelcome = !this.host.welcomed.peek();
    this.dialogOpen.value = false;
    let answer: Record<string, unknown>;
    try {
      answer = (await this.core.importRead(params)) as Record<string, unknown>;
    } catch {
      this.host.message.value = { key: "st_import_unreadable" };
      return;
    }
    if (answer.nothing) {
      this.host.message.value = { key: String(answer.key ?? "st_import_unreadable") };
    } else if (answer.failure) {
      const failure = answer.failure as { key: string; file: string };
      this.host.message.value = { key: `st_${failure.key}`, detail: failure.file };
    } else if (answer.kind === "unsupported") {
      const format = String(answer.format);
      if (kExportHelpFormats.has(format)) this.exportHelp.value = format;
      else this.host.message.value = { key: "st_import_unsupported_kind", detail: String(answer.name) };
    } else {
      const read = answer as unknown as ReadAnswer;
      if (read.duplicate) this.duplicate.value = read;
      else this.preview.value = read;
    }
  }

  keepBoth(): void {
    const read = this.duplicate.peek();
    this.duplicate.value = null;
    if (read) this.preview.value = read;
  }

  skip(): void {
    const read = this.duplicate.peek();
    this.duplicate.value = null;
    if (read) this.host.message.value = { key: "st_import_skipped", detail: read.name };
    void this.core.importForget().catch(() => undefined);
  }

  cancel(): void {
    this.preview.value = null;
    void this.core.importForget().catch(() => undefined);
  }

  // "Import" in the preview: the copy with its progress, then the report.
  // The preview again with the text kept in one piece or not (a DOCX's toggle).
  async repreview(onePiece: boolean): Promise<void> {
    const read = this.preview.peek();
    if (!read || this.inert()) return;
    const answer = (await this.core.importPreview(read.token, onePiece)) as { preview?: ImportPreview };
    if (answer.preview && this.preview.peek() === read) this.preview.value = { ...read, preview: answer.preview };
  }

  async confirm(onePiece = false): Promise<void> {
    const read = this.preview.peek();
    if (!read || this.inert()) return;
    this.preview.value = null;
    this.busy.value = true;
    this.progress.value = { done: 0, total: read.preview.docCount };
    let answer: PlaceAnswer;
    try {
      answer = (await this.core.importPlace(read.token, onePiece, this.fromWelcome)) as PlaceAnswer;
    } catch {
      answer = { failure: { key: "import_failed_unknown", file: read.name } };
    } finally {
      this.busy.value = false;
      this.progress.value = null;
    }
    if (answer.failure) {
      this.host.message.value = { key: `st_${answer.failure.key}`, detail: answer.failure.file };
      return;
    }
    if (this.fromWelcome) this.host.markWelcomed();
    if (answer.view) this.host.chooseVerb(answer.view);
    if (answer.select) this.host.select(answer.select);
    this.host.message.value = { key: "st_imported", detail: read.name };
    const report: ImportReport = {
      name: read.name,
      folder: answer.folder ?? null,
      modeSet: answer.modeSet ?? "",
      screenplay: answer.screenplay === true,
      sections: answer.report ?? [],
    };
    this.lastReport.value = report;
    if (report.sections.length > 0 || report.modeSet || report.screenplay) this.report.value = report;
  }

  // "Not a screenplay": the last import comes back as plain text.
  async notScreenplay(): Promise<void> {
    const report = this.report.peek() ?? this.lastReport.peek();
    if (!report?.screenplay || this.inert()) return;
    let answer: PlaceAnswer & { message?: StatusMessage };
    try {
      answer = (await this.core.importNotScreenplay()) as PlaceAnswer & { message?: StatusMessage };
    } catch {
      return;
    }
    this.report.value = null;
    const forgotten = { ...report, screenplay: false };
    this.lastReport.value = forgotten;
    if (answer.view) this.host.chooseVerb(answer.view === ("write" as Verb) ? "write" : answer.view);
    if (answer.select) this.host.select(answer.select);
    this.host.message.value = { key: "st_import_not_screenplay" };
  }

  // ---- the ways in
  async drop(transfer: DataTransfer): Promise<void> {
    if (this.inert()) return;
    const found: { file: File; path: string }[] = [];
    const entries = Array.from(transfer.items ?? [])
      .map((item) => (item.kind === "file" ? item.webkitGetAsEntry?.() ?? null : null))
      .filter((e): e is FileSystemEntry => e !== null);
    if (entries.some((e) => e.isDirectory)) {
      for (const entry of entries) if (entry.isDirectory) await walkEntry(entry, "", found);
    } else if (transfer.files.length > 0) {
      found.push({ file: transfer.files[0], path: transfer.files[0].name });
    }
    if (found.length === 0) {
      this.host.message.value = { key: "st_import_unreadable" };
      return;
    }
    // A dropped .scriv folder sends only what its reading uses.
    const sent = found.some((f) => isScrivFolderPath(f.path))
      ? found.filter((f) => !isScrivFolderPath(f.path) || kScrivFile.test(f.path)) : found;
    if (this.tooLarge(sent.map((f) => f.file))) return;
    const files = await Promise.all(sent.map((f) => fileToEntry(f.file, f.path)));
    await this.read({ files });
  }

  // A Scrivener folder from the browser's folder picker: the files its
  // reading uses, or "no Scrivener project here" without a project file.
  async scrivFolder(list: FileList): Promise<void> {
    const kept = Array.from(list)
      .map((file) => ({ file, path: file.webkitRelativePath || file.name }))
      .filter((f) => kScrivFile.test(f.path));
    if (!kept.some((f) => kScrivProject.test(f.path))) {
      this.host.message.value = { key: "st_not_a_scriv" };
      return;
    }
    if (this.tooLarge(kept.map((f) => f.file))) return;
    await this.read({ files: await Promise.all(kept.map((f) => fileToEntry(f.file, f.path))) });
  }

  // Said, and nothing sent, when the files are more than one message carries.
  private tooLarge(files: File[]): boolean {
    const total = files.reduce((sum, f) => sum + f.size, 0);
    if (total <= kMaxSentBytes) return false;
    this.host.message.value = { key: "st_import_failed_too_large", detail: files[0]?.name ?? "?" };
    return true;
  }

  // Files from the browser's pickers: one file, or a folder's files.
  async files(list: FileList, folder: boolean): Promise<void> {
    const picked = Array.from(list);
    if (picked.length === 0) return;
    const chosen = folder ? picked : picked.slice(0, 1);
    if (this.tooLarge(chosen)) return;
    const files = await Promise.all(chosen.map((f) => fileToEntry(f, folder ? f.webkitRelativePath || f.name : f.name)));
    if (folder && !files.some((f) => /\.(md|markdown|txt)$/i.test(f.path))) {
      this.host.message.value = { key: "st_no_markdown_in_folder" };
      return;
    }
    await this.read({ files });
  }

  // A paste outside any field: its files, else its HTML, else its text.
  async paste(data: DataTransfer): Promise<void> {
    if (data.files.length > 0) return this.drop(data);
    const html = data.getData("text/html");
    const text = data.getData("text/plain");
    if (!html.trim() && !text.trim()) return;
    await this.read({ html, text });
  }

  // The native picker of the desktop window: one file, or a folder.
  async pickNative(directory: boolean): Promise<void> {
    if (this.inert()) return;
    let path: string | null;
    try {
      path = await this.core.dialogOpen(directory, directory ? [] : [{ name: "Import", extensions: kImportExtensions }]);
    } catch {
      return;
    }
    if (path) await this.read(directory ? { path, folder: true } : { path });
  }
}
