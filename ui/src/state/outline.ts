// The outline's state: its mode (remembered in "tavlo.outline"), "only what
// changed" (not remembered), the rows or entries the core computes, refreshed
// while the outline is shown and the project or the binder's filter changes,
// and the outline's commands: open, move, edit a synopsis, confirm it, set a
// status or the export switch, and export what is shown.
import type { CommandResult } from "../core";
import type { NodeId } from "../ids";
import type { FilteredList } from "../logic/binder";
import { shownScenes, type OutlineMode, type OutlineRow, type OutlineSequence } from "../logic/outline";
import * as prefs from "../logic/prefs";
import type { View } from "../logic/views";
import type { Project } from "../logic/tree";
import type { ExportWriters } from "./export_writers";
import type { StatusMessage } from "./shell";
import { effect, signal, type Signal } from "./signal";

// The core's outline methods.
export interface OutlineCalls {
  outlineCall<T>(method: `outline.${string}`, params: Record<string, unknown>): Promise<T>;
  kvSet(key: string, value: string | null): Promise<boolean>;
}

// What the outline needs of the shell.
export interface OutlineHost {
  readonly project: Signal<Project>;
  readonly readOnly: Signal<boolean>;
  readonly message: Signal<StatusMessage | null>;
  select(id: NodeId): void;
  setView(view: View): void;
  runCommand(name: string, params?: Record<string, unknown>): Promise<CommandResult | null>;
}

// Changes are gathered for this long before one request, so typing in a
// pane never waits on the outline.
export const kRefreshDelayMs = 150;

export class OutlineState {
  readonly mode: Signal<OutlineMode>;
  readonly onlyChanged = signal(false);
  readonly rows = signal<OutlineRow[] | null>(null);
  readonly sequence = signal<OutlineSequence | null>(null);
  // The scene whose synopsis is being edited (the view holds its box).
  readonly editing = signal<NodeId | null>(null);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private asked = 0;

  constructor(
    private readonly core: OutlineCalls,
    private readonly host: OutlineHost,
    private readonly filtered: Signal<FilteredList | null>,
    private readonly writers: ExportWriters,
    stored: string | null,
  ) {
    this.mode = signal(prefs.readOutlineMode(stored));
  }

  // The scene ids the binder's filter keeps, or null without a filter.
  filter(): NodeId[] | null {
    const list = this.filtered.peek();
    return list ? list.rows.map((row) => row.id) : null;
  }

  // While shown: asked now, then shortly after each change of the project,
  // and at once when the filter, the mode or "only what changed" changes.
  follow(): () => void {
    let first = true;
    const stopProject = effect(() => {
      void this.host.project.value;
      if (first) first = false;
      else this.schedule();
    });
    const stopChoices = effect(() => {
      void this.filtered.value;
      void this.mode.value;
      void this.onlyChanged.value;
      void this.refresh();
    });
    return () => {
      stopProject();
      stopChoices();
      this.cancel();
      // Shown again later, the outline waits for fresh entries rather than
      // showing an order that may be gone.
      ++this.asked;
      this.rows.value = null;
      this.sequence.value = null;
      this.editing.value = null;
    };
  }

  async refresh(): Promise<void> {
    this.cancel();
    const ask = ++this.asked;
    const filter = this.filter();
    try {
      if (this.mode.peek() === "columns") {
        const { rows } = await this.core.outlineCall<{ rows: OutlineRow[] }>("outline.rows", { filter });
        if (ask === this.asked) this.rows.value = rows;
      } else {
        // In sequence the filter narrows only what changed; all entries are the whole book.
        const onlyChanged = this.onlyChanged.peek();
        const sequence = await this.core.outlineCall<OutlineSequence>("outline.entries", {
          filter: onlyChanged ? filter : null,
          onlyChanged,
        });
        if (ask === this.asked) this.sequence.value = sequence;
      }
    } catch {
      // the next change asks again
    }
  }

  setMode(mode: OutlineMode): void {
    if (mode === this.mode.peek()) return;
    // The other mode's last answer may be stale: it waits for a fresh one.
    if (mode === "columns") this.rows.value = null;
    else this.sequence.value = null;
    this.mode.value = mode;
    void this.core.kvSet(prefs.kPrefKeys.outline, prefs.writeOutlineMode(mode));
  }

  toggleOnlyChanged(): void {
    this.onlyChanged.value = !this.onlyChanged.peek();
  }

  // Opens a scene in the write view, or selects a folder there.
  open(id: NodeId): void {
    this.host.select(id);
    this.host.setView("write");
  }

  // Move by: one place up or down among its siblings.
  moveBy(id: NodeId, step: -1 | 1): Promise<void> {
    return this.change(step < 0 ? "cmd.moveUp" : "cmd.moveDown", { id });
  }

  // Move onto: into a chapter at its end, or just before a scene.
  dropOnto(id: NodeId, target: NodeId): Promise<void> {
    if (id === target) return Promise.resolve();
    return this.change("cmd.dropOnto", { id, target });
  }

  // Shown at once as the scene's synopsis (the core's entries follow).
  setSynopsis(id: NodeId, synopsis: string): Promise<void> {
    if (this.host.readOnly.peek()) return Promise.resolve();
    const shown = this.sequence.peek();
    if (shown && synopsis !== "") {
      const entries = shown.entries.map((e) =>
        e.kind === "scene" && e.id === id ? { ...e, text: synopsis, source: "synopsis" as const, state: "a_jour" as const } : e);
      this.sequence.value = { ...shown, entries };
    }
    return this.change("node.setMeta", { id, meta: { synopsis } });
  }

  // "still true": the synopsis stands for the scene's current text.
  confirm(id: NodeId): Promise<void> {
    return this.change("node.confirmSynopsis", { id });
  }

  setStatus(id: NodeId, status: string): Promise<void> {
    return this.change("node.setMeta", { id, meta: { status } });
  }

  // Unticked: left out of the export; ticked: the field removed.
  setIncluded(id: NodeId, included: boolean): Promise<void> {
    return this.change("node.setMeta", { id, meta: { includeInCompile: included ? null : false } });
  }

  // The synopsis list of what is shown, as Markdown.
  exportSynopses(): Promise<void> {
    const shown = this.sequence.peek()?.entries ?? [];
    const restricted = this.onlyChanged.peek();
    const selection = shownScenes(shown, restricted);
    if (selection && selection.length === 0) {
      this.host.message.value = { key: "export_issue_empty_export" };
      return Promise.resolve();
    }
    return this.writers.deliver("synopses", selection ? { selection } : {});
  }

  // The whole outline as a Word document or as Markdown.
  exportOutline(format: "docx" | "md"): Promise<void> {
    return format === "docx"
      ? this.writers.deliver("manuscript-docx", { content: "plan" })
      : this.writers.deliver("outline");
  }

  private async change(name: string, params: Record<string, unknown>): Promise<void> {
    if (this.host.readOnly.peek()) return;
    await this.host.runCommand(name, params);
    await this.refresh();
  }

  private schedule(): void {
    this.cancel();
    this.timer = setTimeout(() => void this.refresh(), kRefreshDelayMs);
  }

  private cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
