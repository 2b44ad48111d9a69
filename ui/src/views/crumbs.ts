// The views bar's place: the breadcrumb of the current scope's anchor from the
// book down, each step a button selecting its node; and on the phone one
// button naming the book and the place, which opens the binder.
import { writeScope } from "../editor/rules";
import { sameShape } from "../logic/shape";
import type { NodeId } from "../ids";
import { rowTitle } from "../logic/binder";
import { displayTitle, folderPath, type Project } from "../logic/tree";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { crumbBackButton } from "./search_crumb";

interface Step {
  id: NodeId;
  title: string;
}
interface Place {
  book: string;
  // The book, then each folder down to the anchor; empty outside the Manuscript.
  steps: Step[];
  // The anchor's title, or null when the anchor is the book (or nothing is open).
  place: string | null;
}

const kSeparator = " › ";

function titleOf(shell: Shell, project: Project, id: NodeId): string {
  const node = project.nodes[id];
  return rowTitle({ title: node ? displayTitle(node) : "" }, shell.t.bind(shell));
}

// The scope's anchor, asked of the core's rules again only when the
// selection or the tree's shape changed (typing changes neither).
interface AnchorMemo {
  project: Project | null;
  ids: string;
  anchor: NodeId | null;
}

function anchorOf(memo: AnchorMemo, project: Project, ids: readonly NodeId[]): NodeId {
  const key = ids.join(" ");
  if (memo.anchor === null || memo.ids !== key || !memo.project || !sameShape(memo.project, project)) {
    memo.anchor = writeScope(project, ids).anchor as NodeId;
    memo.ids = key;
  }
  memo.project = project;
  return memo.anchor;
}

function placeOf(shell: Shell, memo: AnchorMemo): Place {
  const project = shell.project.value;
  const head = shell.binder.lists.value?.head;
  const book = rowTitle(head ?? { title: "" }, shell.t.bind(shell));
  const ids = shell.selectedIds().filter((id) => project.nodes[id]);
  if (ids.length === 0) return { book, steps: [], place: null };
  const anchor = anchorOf(memo, project, ids);
  const path = folderPath(project, anchor);
  const folders = (path ?? []).map((id) => ({ id, title: titleOf(shell, project, id) }));
  const steps = path ? [{ id: project.rootId, title: book }, ...folders] : [];
  return { book, steps, place: anchor === project.rootId ? null : titleOf(shell, project, anchor) };
}

function crumbButtons(shell: Shell, steps: readonly Step[]): Node[] {
  return steps.flatMap((step, i) => {
    const select = (): void => shell.select(step.id);
    const button = h("button", { class: "quiet crumb", type: "button", "data-id": step.id, onclick: select }, step.title);
    if (i === steps.length - 1) button.setAttribute("aria-current", "location");
    return i === 0 ? [button] : [h("span", { class: "crumb-sep", "aria-hidden": "true" }, kSeparator), button];
  });
}

function whereText(shell: Shell, place: Place): string {
  return place.place === null
    ? shell.t("phone_where_book", { book: place.book })
    : shell.t("phone_where", { book: place.book, place: place.place });
}

// The breadcrumb (wide windows) and the "where you are" button (the phone).
export function placeCrumbs(shell: Shell, openDrawer: () => void): HTMLElement[] {
  const crumbs = h("nav", { class: "crumbs" });
  const where = h("button", { class: "quiet where-button", type: "button", onclick: openDrawer });
  let shown = "";
  const memo: AnchorMemo = { project: null, ids: "", anchor: null };
  effect(() => {
    const place = placeOf(shell, memo);
    const key = JSON.stringify([place, shell.crumbBack.value?.name ?? null]);
    if (key === shown) return;
    shown = key;
    crumbs.replaceChildren(...crumbBackButton(shell), ...crumbButtons(shell, place.steps));
    where.textContent = whereText(shell, place);
  });
  return [crumbs, where];
}
