// The versions view's state: the checkpoints listed 50 at a time, the version
// shown read-only, the comparison with the present, a restore waiting for its
// confirmation; and the automatic-checkpoint triggers the page gives the core
// (a change of the selected node, ⌘S). The core decides; this only asks.
import type { NodeId } from "../ids";
import type { View } from "../logic/views";
import {
  readVersionsTopic,
  type Comparison,
  type VersionEntry,
  type VersionsPage,
  type VersionsTopic,
  type Wording,
} from "../logic/versions";
import { effect, signal, type Signal } from "./signal";

// The core's version methods.
export interface VersionsCalls {
  versionsList(offset: number): Promise<VersionsPage>;
  versionsMark(label: string): Promise<void>;
  versionsView(id: string): Promise<void>;
  versionsPresent(): Promise<void>;
  versionsCompare(id: string, doc?: NodeId): Promise<Comparison>;
  versionsRestore(id: string, everything: boolean): Promise<void>;
  versionsTrigger(trigger: "switch" | "save"): Promise<string | null>;
  onVersions(listener: (topic: VersionsTopic) => void): void;
  subscribe(topic: string): Promise<void>;
}

// What the versions state needs of the shell.
export interface VersionsHost {
  readonly readOnly: Signal<boolean>;
  readonly selection: Signal<NodeId | null>;
  readonly message: Signal<Wording | null>;
  leavePastVersion: (() => void) | null;
  setView(view: View): void;
  // Whether the box is read-only for another reason (held at its opening).
  heldReadOnly?(): boolean;
}

// A restore the writer asked for, shown with its confirmation.
export interface PendingRestore {
  id: string;
  everything: boolean;
}

// The comparison shown: the version and the core's answer.
export interface ShownComparison {
  version: VersionEntry;
  result: Comparison;
}

export class VersionsState {
  readonly list = signal<readonly VersionEntry[]>([]);
  readonly total = signal(0);
  // Whether the list has been read once since the view opened.
  readonly loaded = signal(false);
  // The history badge's number, as the core tells it.
  readonly count = signal(0);
  // The checkpoint shown read-only, or null in the present.
  readonly viewing = signal<string | null>(null);
  readonly comparison = signal<ShownComparison | null>(null);
  readonly pending = signal<PendingRestore | null>(null);
  // The name field of "mark this version" is open.
  readonly naming = signal(false);
  // Whether the view is shown, so that a checkpoint taken meanwhile is listed.
  private shown = false;

  constructor(
    private readonly core: VersionsCalls,
    private readonly host: VersionsHost,
  ) {
    core.onVersions((topic) => this.take(topic));
    void core.subscribe("versions").catch(() => {});
    this.followSelection();
  }

  // What the core says of the versions (also what another page did).
  take(topic: VersionsTopic): void {
    const changed = topic.count !== this.count.peek();
    this.count.value = topic.count;
    this.setViewing(topic.viewing);
    if (changed && this.shown && topic.viewing === null) void this.refresh();
  }

  // Opening the view: back in the present, the newest versions listed.
  async open(): Promise<void> {
    this.shown = true;
    this.comparison.value = null;
    this.pending.value = null;
    if (this.viewing.peek() !== null) await this.present();
    await this.refresh();
  }

  // The view is no longer shown.
  leave(): void {
    this.shown = false;
    this.naming.value = false;
    this.pending.value = null;
  }

  async refresh(): Promise<void> {
    await this.load(0);
  }

  // "show older versions": the next 50.
  async more(): Promise<void> {
    await this.load(this.list.peek().length);
  }

  async mark(label: string): Promise<void> {
    if (this.host.readOnly.peek()) return;
    await this.attempt(async () => {
      await this.core.versionsMark(label);
      this.naming.value = false;
      this.say("st_version_marked");
      await this.refresh();
    });
  }

  // Shows a version read-only, in the write view.
  async view(id: string): Promise<void> {
    await this.attempt(async () => {
      await this.core.versionsView(id);
      this.setViewing(id);
      this.say("st_past_version");
      this.host.setView("write");
    });
  }

  // Back to the present ("back to the present", Escape).
  async present(): Promise<void> {
    await this.attempt(async () => {
      await this.core.versionsPresent();
      this.setViewing(null);
      this.say("st_back_to_present");
    });
  }

  // Compares a version with the present: a scene of it (the first changed
  // one by default) or, given the Manuscript's id, the whole book.
  async compare(version: VersionEntry, doc?: NodeId): Promise<void> {
    try {
      const result = await this.core.versionsCompare(version.id, doc);
      this.setViewing(null);
      this.comparison.value = { version, result };
    } catch {
      this.comparison.value = null; // the version has gone: the comparison closes
    }
  }

  closeComparison(): void {
    this.comparison.value = null;
  }

  ask(id: string, everything: boolean): void {
    if (this.host.readOnly.peek() && this.viewing.peek() === null) return;
    this.pending.value = { id, everything };
  }

  cancel(): void {
    this.pending.value = null;
  }

  // Runs the restore waiting for confirmation, then the write view.
  async confirm(): Promise<void> {
    const pending = this.pending.peek();
    if (!pending) return;
    this.pending.value = null;
    await this.attempt(async () => {
      await this.core.versionsRestore(pending.id, pending.everything);
      this.setViewing(null);
      if (pending.everything) this.host.selection.value = null;
      this.say(pending.everything ? "st_version_restored" : "st_text_restored");
      this.host.setView("write");
    });
  }

  // ⌘S: saved now, and an automatic checkpoint when one is due; the status
  // line says which.
  async save(): Promise<void> {
    if (this.host.readOnly.peek()) return;
    try {
      const checkpoint = await this.core.versionsTrigger("save");
      this.say(checkpoint ? "st_checkpoint_made" : "st_saved_now");
    } catch {
      // the save badge says when saving fails
    }
  }

  private async load(offset: number): Promise<void> {
    await this.attempt(async () => {
      const page = await this.core.versionsList(offset);
      this.list.value = offset === 0 ? page.versions : [...this.list.peek(), ...page.versions];
      this.total.value = page.total;
      this.loaded.value = true;
    });
  }

  // The whole interface is read-only while a past version is shown, and
  // Escape then returns to the present.
  private setViewing(id: string | null): void {
    this.viewing.value = id;
    this.host.readOnly.value = id !== null || this.host.heldReadOnly?.() === true;
    this.host.leavePastVersion = id === null ? null : () => void this.present();
  }

  // Each change of the selected node asks for an automatic checkpoint.
  private followSelection(): void {
    let first = true;
    effect(() => {
      void this.host.selection.value;
      if (first) {
        first = false;
        return;
      }
      void this.core.versionsTrigger("switch").catch(() => {});
    });
  }

  private say(key: string): void {
    this.host.message.value = { key };
  }

  // A refused or failed call changes nothing here; a version that went
  // missing says so.
  private async attempt(call: () => Promise<void>): Promise<void> {
    try {
      await call();
    } catch {
      this.say("st_version_gone");
    }
  }
}
