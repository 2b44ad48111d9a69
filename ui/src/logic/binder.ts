// The binder as the core sends it (`binder.follow`, `binder.rows`), and the few
// things the page words about a row: its accessible name, its indentation,
// whether it is drawn selected and the capture date of an inbox note.
import type { NodeId } from "../ids";

export type BinderSection = "manuscript" | "inbox" | "trash";

// One visible row; `marks` only in the Manuscript.
export interface BinderRow {
  id: NodeId;
  kind: "folder" | "doc";
  // The display title; empty when `untitled` (the page words it).
  title: string;
  untitled?: boolean;
  level: number;
  words?: number;
  sceneNumber?: string;
  // Inbox notes: when they were captured, ms since the epoch.
  capturedAt?: number;
  marks?: string[];
  // The row is the current location (the scene with the cursor, or the row holding it).
  current?: boolean;
  // In a `binder.rows` {changed} event: the list the row belongs to.
  section?: BinderSection;
}

// The binder's filter and the docs it keeps (in tree order).
export type BinderFilter = { kind: "untagged" } | { kind: "tag"; tag: string } | { kind: "entity"; name: string };
export interface FilteredList {
  filter: BinderFilter | null;
  rows: Array<{ id: NodeId; title: string; untitled?: boolean }>;
}

// The filter's label: "untagged", the entity's name, or "#" and the tag.
export function filterLabel(filter: BinderFilter, untagged: string): string {
  if (filter.kind === "untagged") return untagged;
  return filter.kind === "tag" ? `#${filter.tag}` : filter.name;
}

export interface BinderLists {
  head: { title: string; untitled?: boolean };
  // The filter in force when the state was made.
  filter?: FilteredList;
  manuscript: BinderRow[];
  inbox: BinderRow[];
  trash: BinderRow[];
  // The collapsed folders of the Manuscript (their chevrons point closed).
  collapsed?: NodeId[];
}

// `binder.rows`: the whole state when the lists' layout changed, else the
// rows to redraw.
export type BinderRowsEvent = { full: BinderLists } | { changed: BinderRow[] };

// The primary id is the selected node; `ids` in the order chosen.
export interface MultiSelection {
  primary: NodeId;
  ids: NodeId[];
}

export type MenuAction = "nest" | "duplicate" | "cutChapter" | "versions" | "trash";
export interface MenuItem {
  action: MenuAction;
  key: string;
  count?: number;
}

// `cmd.offers`: what the commands allow for the selected node, and the
// vocabulary's keys of the "new" controls.
export interface CommandOffers {
  trash: boolean;
  restore: boolean;
  noteActions: boolean;
  insertAtCaret: boolean;
  numberScenes: boolean;
  vocabulary: { newScene: string; newChapter: string; nest: string };
}

export const kNoOffers: CommandOffers = {
  trash: false,
  restore: false,
  noteActions: false,
  insertAtCaret: false,
  numberScenes: false,
  vocabulary: { newScene: "vocab_novel_new_unit", newChapter: "vocab_novel_new_group", nest: "vocab_novel_new_group_inside" },
};

type Wording = (key: string, values?: Record<string, string | number>) => string;

export const hasMark = (row: BinderRow, mark: string): boolean => row.marks?.includes(mark) ?? false;

// The row's title as shown: its display title, else "untitled".
export const rowTitle = (row: Pick<BinderRow, "title" | "untitled">, t: Wording): string =>
  row.untitled || !row.title ? t("untitled") : row.title;

// The display title followed by what the row contains of the open nodes and
// of the scene with the cursor.
export function accessibleName(row: BinderRow, t: Wording): string {
  const parts = [rowTitle(row, t)];
  if (hasMark(row, "contient-ouvert")) parts.push(t("marque_contient_ouvert"));
  if (hasMark(row, "contient-ici")) parts.push(t("marque_contient_ici"));
  return parts.join(", ");
}

// A row is drawn selected when it is open; in lists without markers, when it
// is the selected node.
export const drawnSelected = (row: BinderRow, selected: NodeId | null): boolean =>
  row.marks ? hasMark(row, "ouvert") : row.id === selected;

// A row of level n is indented by 8 + (n − 1) × 8 pixels.
export const indentPixels = (level: number): number => 8 + (Math.max(1, level) - 1) * 8;
export const kIndentScale = "8 + n × 8";

// The day and short month in the interface language, with the year when it
// is not the current one.
export function captureDate(at: number, language: string, now: Date = new Date()): string {
  const date = new Date(at);
  const options: Intl.DateTimeFormatOptions = { day: "numeric", month: "short" };
  if (date.getFullYear() !== now.getFullYear()) options.year = "numeric";
  return new Intl.DateTimeFormat(language, options).format(date);
}

// The lists with the changed rows put in their place, by id; a row the lists
// do not hold (a stale event) is left out of `redrawn`.
export function withChangedRows(lists: BinderLists, changed: readonly BinderRow[]): { lists: BinderLists; redrawn: BinderRow[] } {
  const next: BinderLists = { ...lists, manuscript: [...lists.manuscript], inbox: [...lists.inbox], trash: [...lists.trash] };
  const redrawn: BinderRow[] = [];
  for (const row of changed) {
    const section = next[row.section ?? "manuscript"];
    const at = section.findIndex((r) => r.id === row.id);
    if (at < 0) continue;
    section[at] = row;
    redrawn.push(row);
  }
  return { lists: next, redrawn };
}

// Where the phone's "+ new scene" rows go among the Manuscript's rows: after
// the last visible row of each expanded folder that holds no sub-folder, at
// the folder's depth + 1, and, when the Manuscript has scenes at its top
// level, after the last row (folder null: the Manuscript itself).
export interface SceneSlot {
  after: number;
  folder: NodeId | null;
  level: number;
}

export function phoneSceneSlots(rows: readonly BinderRow[], collapsed: ReadonlySet<NodeId>): SceneSlot[] {
  const slots: SceneSlot[] = [];
  const open: Array<{ id: NodeId; level: number; index: number; holdsFolder: boolean }> = [];
  const close = (level: number, before: number): void => {
    while (open.length && open[open.length - 1].level >= level) {
      const folder = open.pop()!;
      if (!folder.holdsFolder && !collapsed.has(folder.id)) slots.push({ after: before - 1, folder: folder.id, level: folder.level + 1 });
    }
  };
  rows.forEach((row, index) => {
    close(row.level, index);
    if (row.kind !== "folder") return;
    if (open.length) open[open.length - 1].holdsFolder = true;
    open.push({ id: row.id, level: row.level, index, holdsFolder: false });
  });
  close(1, rows.length);
  if (rows.some((row) => row.level === 1 && row.kind === "doc")) slots.push({ after: rows.length - 1, folder: null, level: 1 });
  return slots;
}
