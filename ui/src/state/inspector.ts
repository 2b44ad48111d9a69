// The inspector's state: what it shows for the write view's scope (a scene,
// a chapter or the book), what the core offers for the scene, its frozen
// states, and the metadata edits, saved once the writer pauses.
import type { CommandResult } from "../core";
import type { NodeId } from "../ids";
import type { Project } from "../logic/tree";
import { effect, signal, type Signal } from "./signal";
import type { StatusMessage } from "./shell";

// What the core offers for a scene (cmd.offers).
export interface SceneOffers {
  mergeNext: boolean;
  moveUp: boolean;
  moveDown: boolean;
}
export const kNoSceneOffers: SceneOffers = { mergeNext: false, moveUp: false, moveDown: false };

// A frozen state of a scene, newest first.
export interface SceneSnapshot {
  id: string;
  label: string;
  at: number;
}

// The core's methods the inspector uses beside the commands.
export interface InspectorCalls {
  sceneOffers(id: NodeId): Promise<SceneOffers>;
  sceneSnapshots(doc: NodeId): Promise<SceneSnapshot[]>;
  freezeScene(doc: NodeId, label: string): Promise<void>;
  restoreSnapshot(id: string): Promise<void>;
}

// What the inspector needs of the shell.
export interface InspectorHost {
  readonly project: Signal<Project>;
  readonly selection: Signal<NodeId | null>;
  readonly readOnly: Signal<boolean>;
  readonly message: Signal<StatusMessage | null>;
  runCommand(name: string, params?: Record<string, unknown>): Promise<CommandResult | null>;
}

export type InspectorSubject = { kind: "scene" | "chapter" | "book"; id: NodeId };

// The write view's scope of a selection (the editor's rules compute it).
export type ScopeOf = (project: Project, selected: NodeId[]) => { level: string; anchor: string };

// Edits are sent this long after the last keystroke.
export const kSaveDelayMs = 600;

// The subject of the inspector for the selection: its scene, its chapter
// (any folder but the Manuscript), or the book (the Manuscript, or a scope
// spanning several chapters).
export function inspectorSubject(project: Project, selected: NodeId | null, scopeOf: ScopeOf): InspectorSubject | null {
  if (!selected || !project.nodes[selected]) return null;
  const scope = scopeOf(project, [selected]);
  const anchor = scope.anchor as NodeId;
  if (scope.level === "scene") return { kind: "scene", id: anchor };
  if (scope.level === "chapter" && anchor !== project.rootId) return { kind: "chapter", id: anchor };
  return { kind: "book", id: project.rootId };
}

// The subject, computed again only when the selection or a folder changed
// (a keystroke changes one scene's text, never the scope's shape).
function sameFoldersMemo(scopeOf: ScopeOf): (project: Project, selected: NodeId | null) => InspectorSubject | null {
  let folders: unknown[] = [];
  let lastSelected: NodeId | null = null;
  let lastSubject: InspectorSubject | null = null;
  let computed = false;
  return (project, selected) => {
    const now = Object.values(project.nodes).filter((node) => node.kind === "folder");
    const same = computed && selected === lastSelected && now.length === folders.length && now.every((node, i) => node === folders[i]);
    if (!same || (selected && !project.nodes[selected])) {
      lastSubject = inspectorSubject(project, selected, scopeOf);
      computed = true;
    }
    folders = now;
    lastSelected = selected;
    return lastSubject;
  };
}

export class InspectorState {
  readonly subject = signal<InspectorSubject | null>(null);
  readonly offers = signal<SceneOffers>(kNoSceneOffers);
  readonly snapshots = signal<SceneSnapshot[]>([]);
  // Edits waiting for the pause: one per node and field.
  private readonly pending = new Map<string, { id: NodeId; meta: Record<string, unknown>; timer: ReturnType<typeof setTimeout> }>();
  private asked = 0;

  constructor(
    private readonly core: InspectorCalls,
    private readonly host: InspectorHost,
  ) {}

  // Follows the selection while the inspector is shown; returns the stop.
  follow(scopeOf: ScopeOf): () => void {
    let offersKey = "";
    const subjectOf = sameFoldersMemo(scopeOf);
    const stop = effect(() => {
      const project = this.host.project.value;
      const subject = subjectOf(project, this.host.selection.value);
      const previous = this.subject.peek();
      if (previous?.id !== subject?.id || previous?.kind !== subject?.kind) {
        this.flush();
        this.subject.value = subject;
        void this.refreshSnapshots();
      }
      // The offers change with the scene's place and the read-only state only.
      const parent = subject?.kind === "scene" ? project.nodes[project.nodes[subject.id]?.parent ?? ""] : undefined;
      const key = JSON.stringify([subject, parent?.children, this.host.readOnly.value]);
      if (key !== offersKey) {
        offersKey = key;
        void this.refreshOffers();
      }
    });
    return () => {
      stop();
      this.flush();
    };
  }

  // A metadata field edited: saved once the writer pauses (or at flush).
  edit(id: NodeId, field: string, value: unknown): void {
    const key = `${id}\u0000${field}`;
    const waiting = this.pending.get(key);
    if (waiting) clearTimeout(waiting.timer);
    const timer = setTimeout(() => this.send(key), kSaveDelayMs);
    this.pending.set(key, { id, meta: { [field]: value }, timer });
  }

  // Whether an edit of this field still waits to be sent.
  waiting(id: NodeId, field: string): boolean {
    return this.pending.has(`${id}\u0000${field}`);
  }

  // Sends every waiting edit now.
  flush(): void {
    for (const key of [...this.pending.keys()]) this.send(key);
  }

  private send(key: string): void {
    const waiting = this.pending.get(key);
    if (!waiting) return;
    clearTimeout(waiting.timer);
    this.pending.delete(key);
    void this.host.runCommand("node.setMeta", { id: waiting.id, meta: waiting.meta });
  }

  // Freezes the scene under `label` (trimmed by the core) and says so.
  async freeze(doc: NodeId, label: string): Promise<void> {
    if (this.host.readOnly.peek()) return;
    try {
      await this.core.freezeScene(doc, label);
      this.host.message.value = { key: "st_frozen" };
    } finally {
      await this.refreshSnapshots();
    }
  }

  async restore(snapshot: string): Promise<void> {
    if (this.host.readOnly.peek()) return;
    try {
      await this.core.restoreSnapshot(snapshot);
      this.host.message.value = { key: "st_restored" };
    } finally {
      await this.refreshSnapshots();
    }
  }

  private async refreshOffers(): Promise<void> {
    const subject = this.subject.peek();
    if (subject?.kind !== "scene") {
      this.offers.value = kNoSceneOffers;
      return;
    }
    try {
      this.offers.value = await this.core.sceneOffers(subject.id);
    } catch {
      this.offers.value = kNoSceneOffers;
    }
  }

  private async refreshSnapshots(): Promise<void> {
    const subject = this.subject.peek();
    const asked = ++this.asked;
    let list: SceneSnapshot[] = [];
    if (subject?.kind === "scene") {
      try {
        list = await this.core.sceneSnapshots(subject.id);
      } catch {
        list = [];
      }
    }
    if (asked === this.asked) this.snapshots.value = list;
  }
}
