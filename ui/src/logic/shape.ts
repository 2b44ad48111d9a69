// Whether two projects differ only in their docs' texts: what the write view
// shows around the texts (scope, rows, titles, display settings, language)
// stays, so typing never rebuilds it.
import type { Project, ProjectNode } from "./tree";

function sameOutside(a: ProjectNode | undefined, b: ProjectNode | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const metaOf = (n: ProjectNode) => (n as { meta?: unknown }).meta;
  return a.kind === b.kind && a.title === b.title && a.parent === b.parent && a.children === b.children && metaOf(a) === metaOf(b);
}

export function sameShape(before: Project, after: Project): boolean {
  if (before === after) return true;
  if (before.rootId !== after.rootId || before.inboxId !== after.inboxId || before.trashId !== after.trashId) return false;
  const ids = Object.keys(after.nodes);
  if (ids.length !== Object.keys(before.nodes).length) return false;
  return ids.every((id) => sameOutside(before.nodes[id], after.nodes[id]));
}
