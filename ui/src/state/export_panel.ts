// The export panel's state: the chosen preset (remembered per box), scope,
// content and checked scenes; the issues and the font note of these choices
// and the preview of one chapter, both computed by the core and asked for a
// little after each change, so that typing never waits on them; and the book
// style with its edits.
import type { CommandResult } from "../core";
import type { NodeId } from "../ids";
import {
  chapterScope,
  defaultTarget,
  kPresetKey,
  presetKeyOf,
  startupPreset,
  stepScale,
  type ExportContent,
  type ExportScope,
  type PresetInfo,
  type PreviewTarget,
} from "../logic/export_panel";
import type { Project } from "../logic/tree";
import { effect, signal, type Signal } from "./signal";

export interface PresetsInfo {
  presets: PresetInfo[];
  common: string[];
  templates: string[];
  elements: string[];
  fonts: Array<{ id: string; family: string; category: string }>;
}

export interface StyleElement {
  name: string;
  modified: boolean;
  settings: Record<string, string | number | boolean>;
  overrides: Record<string, string | number | boolean>;
  size: number;
}

export interface StyleView {
  template: string;
  bookFont: string;
  size: number;
  modified: boolean;
  elements: StyleElement[];
  inUse: string[];
  language: string;
  declaredLanguage: string | null;
}

export interface ExportIssue {
  code: string;
  where: string;
  severity: string;
}

export interface IssuesAnswer {
  identity: { title: string; author: string; language: string; identifier: string };
  issues: ExportIssue[];
  chapters: number;
  words: number;
  fontNote: { key: string; values: Record<string, string> } | null;
}

export type PreviewAnswer =
  | { kind: "book"; html: string; body: string; css: string; language: string; index: number; count: number; target: PreviewTarget }
  | { kind: "text"; text: string };

// The core's export methods.
export interface ExportCalls {
  exportRequest<T>(method: string, params?: Record<string, unknown>): Promise<T>;
  kvGet(key: string): Promise<string | null>;
  kvSet(key: string, value: string | null): Promise<boolean>;
}

// What the panel needs of the shell.
export interface ExportHost {
  readonly project: Signal<Project>;
  readonly selection: Signal<NodeId | null>;
  readonly readOnly: Signal<boolean>;
  writingFontId(): string;
  runCommand(name: string, params?: Record<string, unknown>): Promise<CommandResult | null>;
}

// Gathered edits wait this long before the preview is asked for again, the
// issues (a whole compile) a little longer.
export const kPreviewDelayMs = 120;
export const kIssuesDelayMs = 350;

export class ExportState {
  readonly info = signal<PresetsInfo | null>(null);
  readonly preset = signal<string>("manuscript-docx");
  readonly showAll = signal(false);
  readonly scope = signal<ExportScope>("all");
  readonly content = signal<ExportContent>("livre");
  readonly checked = signal<ReadonlySet<NodeId>>(new Set());
  // The chapter shown, or null while it follows the binder's selection.
  readonly pagedTo = signal<number | null>(null);
  readonly target = signal<PreviewTarget | null>(null);
  readonly scale = signal(1);
  readonly styleOpen = signal(false);
  readonly customizeOpen = signal(false);
  readonly openElement = signal<string | null>(null);
  readonly style = signal<StyleView | null>(null);
  readonly issues = signal<IssuesAnswer | null>(null);
  readonly preview = signal<PreviewAnswer | null>(null);
  private boxId = "default";
  private timers: Array<ReturnType<typeof setTimeout>> = [];
  private asked = { preview: 0, issues: 0 };

  constructor(
    private readonly core: ExportCalls,
    private readonly host: ExportHost,
  ) {}

  // Reads the presets and the preset chosen for box `boxId` (on opening it).
  // A core without the export methods leaves the panel empty; the box opens.
  async load(boxId: string): Promise<void> {
    this.boxId = boxId;
    try {
      const [info, forBox, general] = await Promise.all([
        this.core.exportRequest<PresetsInfo>("export.presets"),
        this.core.kvGet(presetKeyOf(boxId)),
        this.core.kvGet(kPresetKey),
      ]);
      this.info.value = info;
      this.preset.value = startupPreset(info.presets, forBox, general);
    } catch {
      this.info.value = null;
    }
  }

  presetInfo(): PresetInfo | undefined {
    return this.info.value?.presets.find((p) => p.id === this.preset.value);
  }

  choosePreset(id: string): void {
    if (!this.info.peek()?.presets.some((p) => p.id === id)) return;
    this.preset.value = id;
    this.target.value = null;
    void this.core.kvSet(presetKeyOf(this.boxId), id);
  }

  chooseScope(scope: ExportScope): void {
    this.scope.value = scope;
    this.pagedTo.value = null;
  }

  toggleChecked(id: NodeId): void {
    const next = new Set(this.checked.peek());
    if (next.has(id)) next.delete(id);
    else next.add(id);
    this.checked.value = next;
  }

  page(direction: 1 | -1): void {
    const shown = this.preview.peek();
    if (!shown || shown.kind !== "book") return;
    this.pagedTo.value = Math.max(0, Math.min(shown.count - 1, shown.index + direction));
  }

  stepScale(direction: 1 | -1): void {
    this.scale.value = stepScale(this.scale.peek(), direction);
  }

  shownTarget(): PreviewTarget {
    const preset = this.presetInfo();
    return this.target.value ?? defaultTarget(preset?.format ?? "docx");
  }

  // The params naming the current choices.
  choice(): Record<string, unknown> {
    const scope = this.scope.value;
    const params: Record<string, unknown> = { preset: this.preset.value };
    if (scope === "selection") {
      // The book's order, whatever order the boxes were checked in.
      params.selection = [...this.checked.value];
    } else {
      params.content = this.content.value;
      if (scope === "chapter") params.from = chapterScope(this.host.project.value, this.host.selection.value);
    }
    return params;
  }

  // While shown: the style, the issues and the preview now, then again a
  // little after each change. Returns the stop.
  follow(): () => void {
    void this.refreshStyle();
    let first = true;
    const stop = effect(() => {
      void this.host.project.value;
      const choice = this.choice();
      const previewParams = {
        ...choice,
        target: this.shownTarget(),
        scale: this.scale.value,
        ...(this.pagedTo.value !== null ? { index: this.pagedTo.value } : { node: this.host.selection.value }),
      };
      const issuesParams = { ...choice, writingFont: this.host.writingFontId() };
      const delay = first ? 0 : 1;
      first = false;
      this.later(kPreviewDelayMs * delay, () => this.ask("preview", "export.preview", previewParams, this.preview));
      this.later(kIssuesDelayMs * delay, () => this.ask("issues", "export.issues", issuesParams, this.issues));
    });
    return () => {
      stop();
      this.cancel();
    };
  }

  async refreshStyle(): Promise<void> {
    this.style.value = await this.core.exportRequest<StyleView>("export.style");
  }

  // One change of the book style, written at once to the box.
  async changeStyle(change: Record<string, unknown>): Promise<void> {
    if (this.host.readOnly.peek()) return;
    this.style.value = await this.core.exportRequest<StyleView>("export.style.set", change);
  }

  setAuthor(author: string): void {
    if (this.host.readOnly.peek()) return;
    void this.host.runCommand("node.setMeta", { id: this.host.project.peek().rootId, meta: { author: author.trim() ? author : null } });
  }

  setLanguage(language: string | null): void {
    if (this.host.readOnly.peek()) return;
    void this.host.runCommand("node.setMeta", { id: this.host.project.peek().rootId, meta: { language } }).then(() => this.refreshStyle());
  }

  private later(ms: number, run: () => Promise<void>): void {
    const timer = setTimeout(() => {
      this.timers = this.timers.filter((t) => t !== timer);
      void run();
    }, ms);
    this.timers.push(timer);
  }

  private async ask<T>(which: "preview" | "issues", method: string, params: Record<string, unknown>, into: Signal<T | null>): Promise<void> {
    const mine = ++this.asked[which];
    try {
      const answer = await this.core.exportRequest<T>(method, params);
      if (mine === this.asked[which]) into.value = answer;
    } catch {
      // The next change asks again; the panel keeps what it showed.
    }
  }

  private cancel(): void {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers = [];
  }
}
