// The binder's tree from the project the core publishes, and the node chosen
// when nothing remembered can be selected.
import type { NodeId } from "../ids";

export interface ProjectNode {
  id: NodeId;
  kind: "folder" | "doc";
  title: string;
  parent: NodeId | null;
  children?: NodeId[];
  // A doc's text; absent while it has not reached the page (the box opens
  // with its outline), which then gives its length in UTF-16 units, its
  // number of lines and, for an untitled doc, its first line.
  content?: string;
  length?: number;
  lines?: number;
  lead?: string;
}
export interface Project {
  rootId: NodeId;
  inboxId: NodeId;
  trashId: NodeId;
  nodes: Readonly<Record<string, ProjectNode>>;
}

export interface TreeRow {
  id: NodeId;
  kind: "folder" | "doc";
  // The display title; empty for an untitled node (the view words it).
  title: string;
  children: TreeRow[];
}

// A node's title, else for a doc the first non-blank line of its text, else "".
export function displayTitle(node: ProjectNode): string {
  const title = node.title.trim();
  if (title || node.kind !== "doc") return title;
  return (node.content ?? node.lead ?? "").split("\n").find((line) => line.trim() !== "")?.trim() ?? "";
}

// The docs of the Manuscript, then the Inbox, then the Trash, depth first.
export function docsInOrder(project: Project): NodeId[] {
  const out: NodeId[] = [];
  const walk = (rows: readonly TreeRow[]): void => {
    for (const row of rows) {
      if (row.kind === "doc") out.push(row.id);
      walk(row.children);
    }
  };
  for (const root of [project.rootId, project.inboxId, project.trashId]) walk(treeUnder(project, root));
  return out;
}

// Twice the words the book's language is read from: more texts change nothing.
const kLanguageWords = 8000;

// The texts the book's language is read from: those of the Manuscript's
// `docs` in order, up to the first one the page does not hold yet (`held`),
// and no further than a few thousand words. `settled`: more texts coming
// would not change them.
export function languageTexts(
  project: Project,
  docs: readonly string[],
  held: (id: NodeId) => boolean,
): { texts: string[]; settled: boolean } {
  const texts: string[] = [];
  let words = 0;
  for (const id of docs) {
    if (words >= kLanguageWords) break;
    const node = project.nodes[id];
    if (node && !held(node.id)) return { texts, settled: false };
    const text = node?.content ?? "";
    texts.push(text);
    words += text.split(/\s+/).length;
  }
  return { texts, settled: true };
}

// The book's title: the Manuscript root's, unless it is empty or "Manuscript"
// ("" then: the view words it).
export function bookTitle(project: Project): string {
  const title = project.nodes[project.rootId]?.title.trim() ?? "";
  return title === "Manuscript" ? "" : title;
}

// The number of docs under `id`.
export function docCount(project: Project, id: NodeId): number {
  const count = (rows: readonly TreeRow[]): number =>
    rows.reduce((n, row) => n + (row.kind === "doc" ? 1 : count(row.children)), 0);
  return count(treeUnder(project, id));
}

// The children of `id`, depth first, skipping ids the project does not hold
// and any folder already on the path (a damaged tree never loops).
export function treeUnder(project: Project, id: NodeId, path: ReadonlySet<NodeId> = new Set()): TreeRow[] {
  const rows: TreeRow[] = [];
  const inside = new Set(path).add(id);
  for (const childId of project.nodes[id]?.children ?? []) {
    const node = project.nodes[childId];
    if (!node || inside.has(childId)) continue;
    rows.push({
      id: node.id,
      kind: node.kind,
      title: displayTitle(node),
      children: node.kind === "folder" ? treeUnder(project, node.id, inside) : [],
    });
  }
  return rows;
}

// The folders from the book down to `id` (with `id` when it is a folder),
// the Manuscript left out; null when `id` is not inside the Manuscript.
export function folderPath(project: Project, id: NodeId): NodeId[] | null {
  const path: NodeId[] = [];
  const seen = new Set<NodeId>();
  let at: ProjectNode | undefined = project.nodes[id];
  while (at && !seen.has(at.id)) {
    if (at.id === project.rootId) return path;
    seen.add(at.id);
    if (at.kind === "folder") path.unshift(at.id);
    at = at.parent ? project.nodes[at.parent] : undefined;
  }
  return null;
}

// The first doc under `id`, depth first, or null.
export function firstDoc(project: Project, id: NodeId): NodeId | null {
  return firstDocOf(treeUnder(project, id));
}

function firstDocOf(rows: readonly TreeRow[]): NodeId | null {
  for (const row of rows) {
    if (row.kind === "doc") return row.id;
    const inner = firstDocOf(row.children);
    if (inner) return inner;
  }
  return null;
}

// The remembered selection when the project still holds it, else the first
// scene of the Manuscript.
export function startupSelection(project: Project, stored: string | null): NodeId | null {
  if (stored !== null && project.nodes[stored]) return project.nodes[stored].id;
  return firstDoc(project, project.rootId);
}

// The rows of `id` of one kind, depth first, each with its depth (1 for a
// child of `id`): the choosers that list scenes or chapters of the book.
export function rowsOfKind(project: Project, id: NodeId, kind: TreeRow["kind"]): Array<{ row: TreeRow; depth: number }> {
  const out: Array<{ row: TreeRow; depth: number }> = [];
  const walk = (rows: readonly TreeRow[], depth: number): void => {
    for (const row of rows) {
      if (row.kind === kind) out.push({ row, depth });
      walk(row.children, depth + 1);
    }
  };
  walk(treeUnder(project, id), 1);
  return out;
}

// About the UTF-16 units a launch asks first of each list below: a few
// screens of text, and more than the sample the book's language is read from.
const kFirstUnits = 32 * 1024;

// The docs whose texts a launch asks before drawing: the first of those the
// selected nodes open (what the write view shows at its top), then the
// Manuscript's first (the book's language is read from them), each list up
// to about `units` UTF-16 units by the docs' lengths.
export function firstTexts(project: Project, selected: readonly NodeId[], units = kFirstUnits): NodeId[] {
  const wanted = new Set<NodeId>();
  const take = (docs: readonly NodeId[]): void => {
    let size = 0;
    for (const id of docs) {
      if (size >= units) return;
      wanted.add(id);
      size += project.nodes[id]?.length ?? 0;
    }
  };
  const docsOf = (id: NodeId): NodeId[] =>
    project.nodes[id]?.kind === "doc" ? [id] : rowsOfKind(project, id, "doc").map(({ row }) => row.id);
  take(selected.flatMap(docsOf));
  take(docsOf(project.rootId));
  return [...wanted];
}
