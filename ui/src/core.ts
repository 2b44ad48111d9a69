// The core's methods as typed calls over the protocol client. State calls
// these; views never do, and nothing here builds a message by hand.
import type { CoreClient, Hello } from "./protocol";
import type { Project } from "./logic/tree";
import { isSaveState, type SaveState } from "./logic/save_badge";
import type { NodeId } from "./ids";
import type { ProjectPatch, Revisions, TextEvent } from "./logic/patch";
import type { Splice } from "./text/splices";
import { readVersionsTopic, type Comparison, type VersionsPage, type VersionsTopic } from "./logic/versions";

// The save status: its state, and when the last save succeeded (ms since the
// epoch; null before the first).
export interface SaveStatus {
  state: SaveState;
  at: number | null;
}

export interface FullProject {
  project: Project;
  // The revision of each doc's text (absent: 0).
  revs?: Revisions;
  readOnly?: boolean;
  words: number;
  save: { state: unknown; at?: unknown };
}

// What a command of the box answers: what to select, where the caret goes,
// and the status line's message (a catalogue key and its values).
export interface CommandResult {
  // A node to select; null clears the selection.
  select?: NodeId | null;
  // A multi-selection to open (after a split with several scenes selected).
  selection?: NodeId[];
  cursor?: { doc: NodeId; offset: number };
  // The status line's message; null clears it.
  message?: { key: string; values?: Record<string, string | number> } | null;
  // The node the command made, the inbox to open, the view to show.
  created?: NodeId;
  revealInbox?: boolean;
  view?: string;
  // edit.undo / edit.redo: whether anything was undone.
  done?: boolean;
}

// The reading view's summary of the book (`reading.summary`).
export interface ReadingSummary {
  length: { words: number; minutes: number; singleBlock: boolean };
  // Every doc of the Manuscript, then of the Inbox; an empty title is untitled.
  contents: Array<{ id: NodeId; title: string; cardLine: string; inInbox: boolean }>;
  // The first recurring names not dismissed, with the number of scenes each is in.
  recurs: Array<{ name: string; scenes: number }>;
  dismissed: string[];
}

// The events the core sends, by name.
export interface CoreEvents {
  "project.patch": ProjectPatch;
  "text.splices": TextEvent;
  "topic.save": { state?: unknown; at?: unknown };
  "topic.words": { words: number; session?: number };
}

export function readSaveStatus(json: { state?: unknown; at?: unknown }): SaveStatus {
  return {
    state: isSaveState(json.state) ? json.state : "idle",
    at: typeof json.at === "number" ? json.at : null,
  };
}

// What the state needs of the core (a test passes a stand-in).
export type CoreCalls = Pick<
  Core,
  | "hello"
  | "kvGet"
  | "kvSet"
  | "projectFull"
  | "setContent"
  | "saveStatus"
  | "on"
  | "subscribe"
  | "textSplice"
  | "textGet"
  | "command"
  | "versionsList"
  | "versionsMark"
  | "versionsView"
  | "versionsPresent"
  | "versionsCompare"
  | "versionsRestore"
  | "versionsTrigger"
  | "onVersions"
  | "readingSummary"
  | "dismissRecurrence"
  | "restoreRecurrence"
>;

export class Core {
  constructor(private readonly client: CoreClient) {}

  hello(): Promise<Hello> {
    return this.client.request<Hello>("app.hello");
  }

  // A stored value, or null when absent or when the store cannot be read.
  async kvGet(key: string): Promise<string | null> {
    try {
      const { value } = await this.client.request<{ value: string | null }>("kv.get", { key });
      return typeof value === "string" ? value : null;
    } catch {
      return null;
    }
  }

  // Stores `value` (null removes the key); a failed write changes nothing and
  // is not the writer's concern here, so it resolves false.
  async kvSet(key: string, value: string | null): Promise<boolean> {
    try {
      await this.client.request("kv.set", { key, value });
      return true;
    } catch {
      return false;
    }
  }

  projectFull(): Promise<FullProject> {
    return this.client.request<FullProject>("project.full");
  }

  setContent(id: NodeId, content: string): Promise<void> {
    return this.client.request("project.setContent", { id, content });
  }

  on<E extends keyof CoreEvents>(event: E, listener: (p: CoreEvents[E]) => void): void {
    this.client.on(event, listener as (p: unknown) => void);
  }

  // Follows a derived figure: its value comes at once as "topic.<name>", then
  // each time it changes.
  subscribe(topic: string): Promise<void> {
    return this.client.request("topic.subscribe", { name: topic });
  }

  // Sends splices made on revision `rev`; resolves with the text's revision after them.
  async textSplice(doc: NodeId, rev: number, client: string, splices: readonly Splice[]): Promise<number> {
    const answer = await this.client.request<{ rev: number }>("text.splice", { doc, rev, client, splices });
    return answer.rev;
  }

  textGet(doc: NodeId): Promise<{ content: string; rev: number }> {
    return this.client.request("text.get", { doc });
  }

  // One of the box's commands ("cmd.newScene", "edit.undo", ...).
  command(name: string, params: Record<string, unknown> = {}): Promise<CommandResult> {
    return this.client.request<CommandResult>(name, params);
  }

  readingSummary(): Promise<ReadingSummary> {
    return this.client.request<ReadingSummary>("reading.summary");
  }

  // Hides a name from what recurs, in the box (the text is not touched).
  async dismissRecurrence(name: string): Promise<void> {
    await this.client.request("recurs.dismiss", { name });
  }

  async restoreRecurrence(name: string): Promise<void> {
    await this.client.request("recurs.restore", { name });
  }

  // ---- the box's versions
  versionsList(offset: number): Promise<VersionsPage> {
    return this.client.request<VersionsPage>("versions.list", { offset });
  }

  async versionsMark(label: string): Promise<void> {
    await this.client.request("versions.mark", { label });
  }

  // Shows a checkpoint: the whole box is read-only until versionsPresent.
  async versionsView(id: string): Promise<void> {
    await this.client.request("versions.view", { id });
  }

  async versionsPresent(): Promise<void> {
    await this.client.request("versions.present");
  }

  versionsCompare(id: string, doc?: NodeId): Promise<Comparison> {
    return this.client.request<Comparison>("versions.compare", doc ? { id, doc } : { id });
  }

  // Restores the text of the existing scenes, or everything.
  async versionsRestore(id: string, everything: boolean): Promise<void> {
    await this.client.request(everything ? "versions.restoreAll" : "versions.restoreText", { id });
  }

  // The "switch" (selected node changed) or "save" (⌘S) trigger of the automatic checkpoints.
  async versionsTrigger(trigger: "switch" | "save"): Promise<void> {
    await this.client.request(trigger === "save" ? "versions.save" : "versions.selectionChanged");
  }

  onVersions(listener: (topic: VersionsTopic) => void): void {
    this.client.on("topic.versions", (p) => listener(readVersionsTopic(p as { count?: unknown; viewing?: unknown })));
  }

  async saveStatus(): Promise<SaveStatus> {
    return readSaveStatus(await this.client.request<{ state?: unknown; at?: unknown }>("save.status"));
  }
}
