// The outline: a read lens listing the whole manuscript, either as columns
// (one row per folder and scene with its status, its export switch and its
// words) or in sequence (the synopsis of every scene). Its bar switches the
// mode and exports the synopsis list and the outline.
import { nodeId } from "../ids";
import { indentPixels as binderIndent } from "../logic/binder";
import { emptyKey, offersOnlyChanged, type OutlineMode, type OutlineRow } from "../logic/outline";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { focusEditBox, sequenceEntries } from "./outline_sequence";

function modeSwitch(shell: Shell, mode: OutlineMode): HTMLElement {
  const button = (value: OutlineMode, key: string) =>
    h("button", {
      type: "button",
      "data-mode": value,
      "aria-pressed": String(mode === value),
      "data-focus": `mode:${value}`,
      onclick: () => shell.outline.setMode(value),
    }, shell.t(key));
  return h("div", { class: "segmented small", role: "group", "aria-label": shell.t("btn_outline") },
    button("columns", "outline_mode_columns"), button("sequence", "outline_mode_sequence"));
}

function bar(shell: Shell, mode: OutlineMode, changed: number): HTMLElement {
  const state = shell.outline;
  const busy = shell.exportWriters.busy.value !== null;
  const action = (name: string, key: string, run: () => void) =>
    h("button", { type: "button", class: "quiet outline-action", "data-action": name, "data-focus": `action:${name}`, disabled: busy, onclick: run }, shell.t(key));
  const onlyChanged = state.onlyChanged.value;
  const chip = mode === "sequence" && offersOnlyChanged(changed, onlyChanged)
    ? h("button", {
        type: "button",
        class: "chip outline-only-changed",
        "aria-pressed": String(onlyChanged),
        "data-focus": "only-changed",
        onclick: () => state.toggleOnlyChanged(),
      }, shell.t("synopsis_only_changed", { n: changed }))
    : null;
  return h("div", { class: "outline-bar" },
    modeSwitch(shell, mode),
    chip,
    h("span", { class: "outline-exports" },
      mode === "sequence" ? action("export-synopses", "btn_synopsis_export", () => void state.exportSynopses()) : null,
      action("export-docx", "btn_plan_export_docx", () => void state.exportOutline("docx")),
      action("export-md", "btn_plan_export_md", () => void state.exportOutline("md"))));
}

function columnRow(shell: Shell, row: OutlineRow, readOnly: boolean): HTMLElement {
  const state = shell.outline;
  const id = nodeId(row.id);
  const title = h("button", {
    type: "button",
    class: row.untitled ? "outline-title untitled" : "outline-title",
    "data-focus": `title:${row.id}`,
    onclick: () => (row.kind === "doc" ? state.open(id) : shell.select(id)),
  }, row.untitled || !row.title ? shell.t("untitled") : row.title);
  const status = h("input", {
    type: "text",
    class: "outline-status",
    placeholder: shell.t("status_placeholder"),
    "aria-label": shell.t("status_placeholder"),
    "data-focus": `status:${row.id}`,
    readonly: readOnly,
    onchange: (event: Event) => void state.setStatus(id, (event.target as HTMLInputElement).value.trim()),
  });
  status.value = row.status ?? "";
  const include = row.kind === "doc"
    ? h("input", {
        type: "checkbox",
        class: "outline-include",
        title: shell.t("tt_include"),
        "aria-label": shell.t("tt_include"),
        "data-focus": `include:${row.id}`,
        checked: row.include !== false,
        disabled: readOnly,
        onchange: (event: Event) => void state.setIncluded(id, (event.target as HTMLInputElement).checked),
      })
    : h("span", { class: "outline-include" });
  const cell = h("span", { class: "outline-cell-title" }, title);
  // The binder's indent scale: its level 1 is the Manuscript's children.
  cell.style.paddingInlineStart = `${binderIndent(row.depth + 1) - binderIndent(1)}px`;
  return h("li", { class: `outline-row outline-${row.kind}`, "data-id": row.id },
    cell,
    status,
    include,
    h("span", { class: "outline-words" }, shell.t(row.words === 1 ? "synopsis_words_one" : "card_words", { n: row.words })));
}

function body(shell: Shell, mode: OutlineMode, readOnly: boolean): HTMLElement | null {
  const state = shell.outline;
  if (mode === "columns") {
    const rows = state.rows.value;
    if (!rows) return null;
    const empty = emptyKey(rows.length, false);
    if (empty) return h("p", { class: "empty-state" }, shell.t(empty));
    return h("ol", { class: "outline-rows" }, ...rows.map((row) => columnRow(shell, row, readOnly)));
  }
  const sequence = state.sequence.value;
  if (!sequence) return null;
  const empty = emptyKey(sequence.entries.length, state.onlyChanged.value);
  if (empty) return h("p", { class: "empty-state" }, shell.t(empty));
  return h("section", { class: "outline-sequence", "aria-label": shell.t("aria_synopsis_sequence") },
    ...sequenceEntries(shell, sequence.entries, readOnly, state.editing.value));
}

// Redrawing keeps the keyboard on the same control when it is still there.
function redraw(article: HTMLElement, children: Node[]): void {
  const focused = document.activeElement instanceof HTMLElement && article.contains(document.activeElement)
    ? document.activeElement
    : null;
  const key = focused?.dataset.focus;
  article.replaceChildren(...children);
  const again = key ? article.querySelector<HTMLElement>(`[data-focus="${CSS.escape(key)}"]`) : null;
  if (!again) return;
  again.focus();
  // A status being typed is not stored yet: it stays as typed.
  if (focused instanceof HTMLInputElement && again instanceof HTMLInputElement && focused.type === "text") {
    again.value = focused.value;
    again.setSelectionRange(focused.selectionStart, focused.selectionEnd);
  }
}

// The view and the stop to call when it leaves the page.
export function outlineView(shell: Shell): { element: HTMLElement; stop: () => void } {
  const state = shell.outline;
  const article = h("article", { class: "outline", "aria-busy": "true" });
  const stopDrawing = effect(() => {
    const mode = state.mode.value;
    const readOnly = shell.readOnly.value;
    const editing = state.editing.value;
    const shown = body(shell, mode, readOnly);
    const changed = state.sequence.value?.changed ?? 0;
    const head = bar(shell, mode, changed);
    // An open edit box is never redrawn under the writer's fingers.
    if (editing && !readOnly && article.querySelector(".seq-edit")) return;
    if (editing && readOnly) state.editing.value = null;
    if (shown) article.removeAttribute("aria-busy");
    redraw(article, shown ? [head, shown] : [head]);
    if (editing && !readOnly) focusEditBox(article);
  });
  const stopFollowing = state.follow();
  return {
    element: article,
    stop: () => {
      stopDrawing();
      stopFollowing();
    },
  };
}
