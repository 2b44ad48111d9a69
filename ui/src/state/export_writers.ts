// The export panel's writers: which exist, the password of the protected
// file and how weak it is, and delivering one file with its message on the
// status line. The password lives only in this object while the panel is
// open; it is never stored.
import type { Delivered, ExportKind, Weakness, WriterMessage } from "../logic/export_writers";
import {
  deliveredMessage,
  failureMessage,
  isExportKind,
  printedMessage,
  printFailureMessage,
} from "../logic/export_writers";
import { signal } from "./signal";

// The core's writer methods (`export.writers`, `export.deliver`, ...).
export interface ExportCalls {
  exportWriters(): Promise<string[]>;
  exportDeliver(request: ExportRequest): Promise<Delivered>;
  exportPasswordCheck(password: string): Promise<Weakness>;
  exportOpenFolder(): Promise<void>;
  // The desktop's print dialog over the whole manuscript: what came of it.
  exportPrint?(content?: "livre" | "synopsis" | "plan"): Promise<PrintOutcome>;
}

// What came of the print dialog; `file` the PDF when it printed to a file.
export interface PrintOutcome {
  outcome: "printed" | "cancelled" | "previewed";
  file?: string;
}

export interface ExportRequest {
  kind: ExportKind;
  from?: string;
  content?: "livre" | "synopsis" | "plan";
  // Hand-picked scenes, in any order (they come out in the book's).
  selection?: string[];
  password?: string;
  // A checkpoint's id: the box as it was then (text presets only).
  checkpoint?: string;
  // The interface language, for the words of the files that are not the writer's.
  language?: string;
  // Word files: the notes to self as comments.
  notesAsComments?: boolean;
}

// The writers a past version can go out through.
function isTextPreset(kind: ExportKind): boolean {
  return kind === "manuscript-md" || kind === "continuous-md" || kind === "web-html";
}

// The password check waits this long after the last keystroke.
export const kPasswordCheckDelayMs = 250;

export class ExportWriters {
  readonly kinds = signal<ExportKind[]>([]);
  readonly password = signal("");
  readonly weakness = signal<Weakness | null>(null);
  readonly busy = signal<ExportKind | null>(null);
  // The missing input of the last attempt ("missing_export_password"), or null.
  readonly alert = signal<string | null>(null);
  // The folder the last file went to (shown with an "open" button).
  readonly lastFolder = signal<string | null>(null);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private checks = 0;

  constructor(
    private readonly core: ExportCalls,
    private readonly say: (message: WriterMessage) => void,
    private readonly language?: string,
    // The desktop window: "↓ PDF" opens the system print dialog.
    private readonly desktop = false,
  ) {}

  async load(): Promise<void> {
    try {
      this.kinds.value = (await this.core.exportWriters()).filter(isExportKind);
    } catch {
      this.kinds.value = [];
    }
  }

  setPassword(password: string): void {
    this.password.value = password;
    if (password !== "") this.alert.value = null;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (password === "") {
      this.weakness.value = null;
      return;
    }
    const asked = ++this.checks;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.core.exportPasswordCheck(password).then(
        (weakness) => {
          if (asked === this.checks) this.weakness.value = weakness;
        },
        () => undefined,
      );
    }, kPasswordCheckDelayMs);
  }

  // Makes and delivers one file; the status line tells where it went or why
  // it did not. A protected file without a password asks for one instead.
  async deliver(kind: ExportKind, scope: Omit<ExportRequest, "kind" | "password" | "language"> = {}): Promise<void> {
    if (this.busy.value !== null) return;
    if (kind === "protected" && this.password.value === "") {
      this.alert.value = "missing_export_password";
      return;
    }
    this.alert.value = null;
    if (kind === "print" && this.desktop && this.core.exportPrint) {
      await this.print(scope.content);
      return;
    }
    this.busy.value = kind;
    try {
      const request: ExportRequest = { kind, ...scope };
      if (this.language) request.language = this.language;
      if (kind === "protected") request.password = this.password.value;
      const delivered = await this.core.exportDeliver(request);
      this.lastFolder.value = delivered.folder;
      this.say(deliveredMessage(kind, delivered));
    } catch (error) {
      this.say(failureMessage(error));
    } finally {
      this.busy.value = null;
    }
  }

  // Exports the box as it was at `checkpoint` with the panel's preset when
  // the core has a writer for it, else as Markdown, from `from` (the panel's
  // chapter) or the whole manuscript.
  async deliverVersion(checkpoint: string, preset: string, from?: string): Promise<void> {
    if (this.kinds.peek().length === 0) await this.load();
    const chosen = this.kinds.peek().find((kind) => kind === preset);
    const kind: ExportKind = chosen && isTextPreset(chosen) ? chosen : "manuscript-md";
    await this.deliver(kind, from ? { from, checkpoint } : { checkpoint });
  }

  // The print dialog: the status line says it is open, then what came of it.
  private async print(content?: "livre" | "synopsis" | "plan"): Promise<void> {
    this.busy.value = "print";
    this.say({ key: "st_print_pdf" });
    try {
      this.say(printedMessage(await this.core.exportPrint!(content)));
    } catch (error) {
      this.say(printFailureMessage(error));
    } finally {
      this.busy.value = null;
    }
  }

  async openFolder(): Promise<void> {
    try {
      await this.core.exportOpenFolder();
    } catch (error) {
      this.say(failureMessage(error));
    }
  }

  // Forgets the password (the panel closes).
  dispose(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.password.value = "";
    this.weakness.value = null;
  }
}
