// The core's methods as typed calls over the protocol client. State calls
// these; views never do, and nothing here builds a message by hand.
import type { CoreClient, Hello } from "./protocol";
import type { Project } from "./logic/tree";
import { isSaveState, type SaveState } from "./logic/save_badge";
import type { NodeId } from "./ids";
import type { ProjectPatch, Revisions, TextEvent } from "./logic/patch";
import type { Splice } from "./text/splices";
import type { ArrivedText } from "./state/texts";
import type { SceneOffers, SceneSnapshot } from "./state/inspector";
import type { BoardAnswer, CardField, LastCard } from "./state/board";
import type {
  BinderFilter,
  BinderLists,
  BinderRowsEvent,
  CommandOffers,
  FilteredList,
  MenuItem,
  MultiSelection,
} from "./logic/binder";
import { readVersionsTopic, type Comparison, type VersionsPage, type VersionsTopic } from "./logic/versions";

// The save status: its state, and when the last save succeeded (ms since the
// epoch; null before the first).
export interface SaveStatus {
  state: SaveState;
  at: number | null;
}

// How the box opened (`project.full`'s "opening"): a file that could not be
// read, kept under a new name, or why the box is read-only.
export interface BoxOpening {
  outcome: "opened" | "new" | "movedAside";
  keptAs: string[];
  problem?: string;
  hold: { reason: "record" | "newerJournal"; detail: string } | null;
}

// Why the box did not open at all (`box.state`).
export interface OpeningFailure {
  kind: "io" | "permission" | "quota" | "newer" | "other";
  message: string;
}

export interface FullProject {
  opening?: BoxOpening;
  project: Project;
  // The open box's id (keys the per-box preferences).
  boxId?: string;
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
  // The box was replaced (a project file opened): load it again.
  "project.reload": Record<string, never>;
  "project.patch": ProjectPatch;
  "text.splices": TextEvent;
  "topic.save": { state?: unknown; at?: unknown };
  "topic.words": { words: number; session?: number };
  "topic.strip": unknown;
  "topic.tones": unknown;
}

export function readSaveStatus(json: { state?: unknown; at?: unknown }): SaveStatus {
  return {
    state: isSaveState(json.state) ? json.state : "idle",
    at: typeof json.at === "number" ? json.at : null,
  };
}

// What a page has open, as the binder follows it.
export interface BinderViewState {
  selected: NodeId | null;
  multi: MultiSelection | null;
  cursorScene: NodeId | null;
  // The reading view's binder lists the Manuscript's folders only.
  foldersOnly: boolean;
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
  | "textsGet"
  | "projectOutline"
  | "command"
  | "versionsList"
  | "versionsMark"
  | "versionsView"
  | "versionsPresent"
  | "versionsCompare"
  | "versionsRestore"
  | "versionsTrigger"
  | "onVersions"
  | "binderFollow"
  | "binderView"
  | "binderToggle"
  | "binderReveal"
  | "binderSelect"
  | "binderMenu"
  | "onBinderRows"
  | "binderFilter"
  | "onBinderFilter"
  | "offers"
  | "sceneOffers"
  | "sceneSnapshots"
  | "freezeScene"
  | "restoreSnapshot"
  | "readingSummary"
  | "boardCards"
  | "boardToggleField"
  | "passageNames"
  | "dismissRecurrence"
  | "restoreRecurrence"
  | "projectFile"
  | "desktop"
  | "returnBanner"
  | "releaseHold"
  | "exportRequest"
  | "backupsList"
  | "backupsNow"
  | "backupsDownload"
  | "backupsPickFolder"
  | "reviewState"
  | "searchCall"
  | "onSearch"
  | "outlineCall"
>;

// The daily backups as the core lists them ("backups.list").
export interface BackupListing {
  backups: Array<{ name: string; date: string }>;
  folder: string | null;
  // "indisponible" where no folder can be picked (no native folder dialog).
  folderState: "indisponible" | "aucun" | "accorde" | "a-redemander";
  copiedAt: number | null;
}
// What choosing a copy folder did: copied, or why not.
export interface FolderCopyAnswer {
  copied: boolean;
  failure?: "quota" | "permission" | "missing" | "unknown";
  listing?: BackupListing;
}
// The protection review: armed, and the measures still missing.
export interface ReviewState {
  armed: boolean;
  missing: string[];
}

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

  // The box without its docs' texts: each doc has its length, lines and, when
  // untitled, its first line; the texts come by textsGet.
  projectOutline(): Promise<FullProject> {
    return this.client.request<FullProject>("project.full", { texts: false });
  }

  // The writer chose to edit a box held read-only; resolves with where the
  // journal was kept.
  async releaseHold(): Promise<string> {
    const { kept } = await this.client.request<{ kept: string }>("box.releaseHold");
    return kept;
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

  // Sends splices made on revision `rev` (with `after`: following the page's
  // unanswered splice made on that revision); resolves with the text's
  // revision after them.
  async textSplice(
    doc: NodeId,
    rev: number,
    client: string,
    splices: readonly Splice[],
    after?: number,
  ): Promise<number> {
    const params = after === undefined ? { doc, rev, client, splices } : { doc, rev, client, splices, after };
    const answer = await this.client.request<{ rev: number }>("text.splice", params);
    return answer.rev;
  }

  textGet(doc: NodeId): Promise<{ content: string; rev: number }> {
    return this.client.request("text.get", { doc });
  }

  // The texts of several docs, each with its revision; a doc gone is left out.
  async textsGet(docs: readonly NodeId[]): Promise<Record<string, ArrivedText>> {
    const { texts } = await this.client.request<{ texts: Record<string, ArrivedText> }>("text.get", { docs });
    return texts;
  }

  // Whether the page runs in the desktop window, where native dialogs exist.
  get desktop(): boolean {
    return this.client.desktop;
  }

  // The return banner's figures after ten days or more away (null
  // otherwise); asking records this opening.
  returnBanner(): Promise<{ words: number; latestDay: string } | null> {
    return this.client.request("shell.return");
  }

  // Saves the box as a project file, or opens one, through the native
  // dialog; null when the writer cancelled it.
  projectFile(which: "saveAs" | "open"): Promise<{ path?: string; opened?: string } | null> {
    return this.client.request(which === "saveAs" ? "file.saveAs" : "file.open");
  }

  // ---- import: the readers run in the core (see state/import.ts)
  importRead(params: Record<string, unknown>): Promise<unknown> {
    return this.client.request("import.read", params);
  }

  importPlace(token: number, onePiece: boolean, fromWelcome: boolean): Promise<unknown> {
    return this.client.request("import.place", { token, onePiece, fromWelcome });
  }

  importPreview(token: number, onePiece: boolean): Promise<unknown> {
    return this.client.request("import.preview", { token, onePiece });
  }

  importNotScreenplay(): Promise<unknown> {
    return this.client.request("import.notScreenplay");
  }

  async importForget(): Promise<void> {
    await this.client.request("import.forget");
  }

  onImportProgress(listener: (p: { done: number; total: number }) => void): void {
    this.client.on("import.progress", (p) => listener(p as { done: number; total: number }));
  }

  // The native open dialog (desktop window): the picked path, or null.
  dialogOpen(directory: boolean, filters: { name: string; extensions: string[] }[]): Promise<string | null> {
    return this.client.request<string | null>("dialog.open", { directory, filters });
  }

  // One of the box's commands ("cmd.newScene", "edit.undo", ...).
  command(name: string, params: Record<string, unknown> = {}): Promise<CommandResult> {
    return this.client.request<CommandResult>(name, params);
  }

  // One of the export panel's methods ("export.preview", ...).
  exportRequest<T>(method: string, params: Record<string, unknown> = {}): Promise<T> {
    return this.client.request<T>(method, params);
  }

  // The passage label names already in use.
  async passageNames(): Promise<string[]> {
    const { names } = await this.client.request<{ names: string[] }>("passage.names");
    return names;
  }

  readingSummary(): Promise<ReadingSummary> {
    return this.client.request<ReadingSummary>("reading.summary");
  }

  // The cards of the board folder (board.cards).
  boardCards(params: { selected: NodeId | null; last: LastCard | null }): Promise<BoardAnswer> {
    return this.client.request<BoardAnswer>("board.cards", { ...params });
  }

  async boardToggleField(field: CardField): Promise<CardField[]> {
    const { fields } = await this.client.request<{ fields: CardField[] }>("board.toggleField", { field });
    return fields;
  }

  // Hides a name from what recurs, in the box (the text is not touched).
  async dismissRecurrence(name: string): Promise<void> {
    await this.client.request("recurs.dismiss", { name });
  }

  async restoreRecurrence(name: string): Promise<void> {
    await this.client.request("recurs.restore", { name });
  }

  // ---- the binder
  // Follows the binder: the whole state now, then "binder.rows" on each change.
  binderFollow(view: BinderViewState): Promise<BinderLists> {
    return this.client.request<BinderLists>("binder.follow", { ...view });
  }

  // What the page has open changed (selection, multi-selection, cursor scene).
  async binderView(view: Partial<BinderViewState>): Promise<void> {
    await this.client.request("binder.view", { ...view });
  }

  // Collapses or expands a folder; the core stores the collapsed set and answers it.
  async binderToggle(id: NodeId): Promise<NodeId[]> {
    const { collapsed } = await this.client.request<{ collapsed: NodeId[] }>("binder.toggle", { id });
    return collapsed ?? [];
  }

  // Unfolds the ancestors of `id` when asked; the row to scroll to.
  async binderReveal(id: NodeId, unfold: boolean): Promise<NodeId | null> {
    const { scrollTo } = await this.client.request<{ scrollTo: NodeId | null }>("binder.reveal", { id, unfold });
    return scrollTo ?? null;
  }

  // ⌘-click (toggle) or Shift-click (range) on a row; null: a plain click.
  async binderSelect(clicked: NodeId, range: boolean): Promise<MultiSelection | null> {
    const { multi } = await this.client.request<{ multi: MultiSelection | null }>("binder.select", { clicked, range });
    return multi ?? null;
  }

  binderMenu(id: NodeId): Promise<MenuItem[]> {
    return this.client.request<MenuItem[]>("binder.menu", { id });
  }

  onBinderRows(listener: (event: BinderRowsEvent) => void): void {
    this.client.on("binder.rows", (p) => listener(p as BinderRowsEvent));
  }

  // Sets the binder's filter (null: none); the core keeps it on the device.
  binderFilter(filter: BinderFilter | null): Promise<void> {
    return this.client.request("binder.filter", { filter });
  }

  onBinderFilter(listener: (list: FilteredList) => void): void {
    this.client.on("binder.filter", (p) => listener(p as FilteredList));
  }

  // What the commands allow for `id`, with the remembered caret's doc.
  offers(id: NodeId | null, caret: NodeId | null): Promise<CommandOffers> {
    return this.client.request<CommandOffers>("cmd.offers", { id, caret });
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

  // The "switch" (selected node changed) or "save" (⌘S) trigger of the
  // automatic checkpoints; the checkpoint's id when one was made.
  async versionsTrigger(trigger: "switch" | "save"): Promise<string | null> {
    const answer = (await this.client.request(trigger === "save" ? "versions.save" : "versions.selectionChanged")) as
      | { checkpoint?: unknown }
      | null;
    return typeof answer?.checkpoint === "string" ? answer.checkpoint : null;
  }

  onVersions(listener: (topic: VersionsTopic) => void): void {
    this.client.on("topic.versions", (p) => listener(readVersionsTopic(p as { count?: unknown; viewing?: unknown })));
  }

  // ---- the inspector
  // What the commands allow for a scene: merging with the next, moving.
  async sceneOffers(id: NodeId): Promise<SceneOffers> {
    const offers = await this.client.request<Partial<SceneOffers>>("cmd.offers", { id });
    return { mergeNext: offers.mergeNext === true, moveUp: offers.moveUp === true, moveDown: offers.moveDown === true };
  }

  // The scene's frozen states, newest first.
  async sceneSnapshots(doc: NodeId): Promise<SceneSnapshot[]> {
    const { snapshots } = await this.client.request<{ snapshots: SceneSnapshot[] }>("snapshots.list", { doc });
    return snapshots;
  }

  async freezeScene(doc: NodeId, label: string): Promise<void> {
    await this.client.request("snapshots.freeze", { doc, label });
  }

  async restoreSnapshot(id: string): Promise<void> {
    await this.client.request("snapshots.restore", { id });
  }

  // ---- daily backups and the protection review
  backupsList(): Promise<BackupListing> {
    return this.client.request<BackupListing>("backups.list");
  }

  // A forced backup now.
  backupsNow(): Promise<{ written: boolean; failure?: string }> {
    return this.client.request("backups.now");
  }

  // Delivers a backup to the download folder.
  backupsDownload(name: string): Promise<{ path: string; name: string }> {
    return this.client.request("backups.download", { name });
  }

  // The native folder dialog, then a copy there; null when cancelled.
  backupsPickFolder(): Promise<FolderCopyAnswer | null> {
    return this.client.request<FolderCopyAnswer | null>("backups.pickFolder");
  }

  reviewState(): Promise<ReviewState> {
    return this.client.request<ReviewState>("review.state");
  }

  async saveStatus(): Promise<SaveStatus> {
    return readSaveStatus(await this.client.request<{ state?: unknown; at?: unknown }>("save.status"));
  }

  // ---- search, replace and quick open (worded by state/search.ts, find.ts, quick_open.ts)
  searchCall<T = unknown>(method: `search.${string}`, params: Record<string, unknown>): Promise<T> {
    return this.client.request<T>(method, params);
  }

  // The outline's rows and entries (`outline.*`).
  outlineCall<T>(method: `outline.${string}`, params: Record<string, unknown>): Promise<T> {
    return this.client.request<T>(method, params);
  }

  // The results of "search.hits" and "search.find", sent once the core ran them.
  onSearch(event: "search.hits" | "search.find", listener: (payload: unknown) => void): void {
    this.client.on(event, listener);
  }
}
