// The binder's lists as keyboard trees: Up and Down move to the row above
// or below and select it, Home and End to the first and last row, Right
// unfolds a folder (or goes to its first child), Left folds it (or goes to
// the parent row), Enter opens the row in the write view with the caret at
// its remembered place, and a letter typed on a scene's row starts writing there.
import type { NodeId } from "../ids";
import type { Shell } from "../state/shell";
import type { TreeList } from "./binder_tree";

interface RowAt {
  id: NodeId;
  folder: boolean;
  level: number;
}

function rowsOf(list: HTMLElement): RowAt[] {
  return Array.from(list.querySelectorAll<HTMLElement>(":scope > li[data-id]"), (li) => ({
    id: li.dataset.id as NodeId,
    folder: li.dataset.kind === "folder",
    level: Number(li.dataset.level ?? "1"),
  }));
}

// The row `key` moves to from row `at`, or null.
function movedTo(rows: readonly RowAt[], at: number, key: string, expanded: boolean): RowAt | null | "toggle" {
  const row = rows[at];
  switch (key) {
    case "ArrowDown":
      return rows[at + 1] ?? null;
    case "ArrowUp":
      return rows[at - 1] ?? null;
    case "Home":
      return rows[0] ?? null;
    case "End":
      return rows[rows.length - 1] ?? null;
    case "ArrowRight":
      if (!row.folder) return null;
      if (!expanded) return "toggle";
      return rows[at + 1] && rows[at + 1].level > row.level ? rows[at + 1] : null;
    case "ArrowLeft": {
      if (row.folder && expanded) return "toggle";
      for (let i = at - 1; i >= 0; i--) if (rows[i].level < row.level) return rows[i];
      return null;
    }
    default:
      return null;
  }
}

const isLetter = (e: KeyboardEvent): boolean =>
  [...e.key].length === 1 && e.key.trim() !== "" && !e.metaKey && !e.ctrlKey && !e.altKey && !e.isComposing;

export function treeKeys(shell: Shell, tree: TreeList, options: { collapse?: boolean }): void {
  const list = tree.element;
  list.addEventListener("keydown", (e) => {
    const target = e.target as HTMLElement;
    if (!target.classList.contains("row")) return; // a rename field, a menu button
    const li = target.closest<HTMLElement>("li[data-id]");
    if (!li) return;
    const rows = rowsOf(list);
    const at = rows.findIndex((r) => r.id === li.dataset.id);
    if (at < 0) return;
    const row = rows[at];
    if (e.key === "Enter" && !e.metaKey && !e.ctrlKey && !e.altKey && !e.shiftKey) {
      e.preventDefault();
      shell.openInEditor(row.id);
      return;
    }
    // A letter typed on a scene's row goes into that scene: the focus moves
    // there before the platform types it.
    if (!row.folder && isLetter(e) && !shell.readOnly.peek()) {
      shell.openInEditor(row.id);
      return;
    }
    if (e.metaKey || e.ctrlKey || e.altKey || e.shiftKey) return;
    const expanded = options.collapse === true && !shell.binder.isCollapsed(row.id);
    const next = movedTo(rows, at, e.key, options.collapse !== true || expanded);
    if (next === null) {
      if (e.key.startsWith("Arrow") || e.key === "Home" || e.key === "End") e.preventDefault();
      return;
    }
    e.preventDefault();
    if (next === "toggle") {
      void shell.binder.toggle(row.id);
      return;
    }
    tree.focusRow(next.id);
    void shell.binder.click(next.id, "plain");
  });
}
