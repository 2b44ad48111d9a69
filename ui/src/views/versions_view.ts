// The versions view (the checkpoints newest first, grouped by day; mark,
// view read-only, compare word by word, restore), the past-version banner and
// the history badge. Every decision is the core's or the versions state's.
import type { NodeId } from "../ids";
import {
  hiddenCount,
  historyBadge,
  kChangeSigns,
  versionLabel,
  type ChangedDoc,
  type DiffRun,
  type VersionEntry,
} from "../logic/versions";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import type { ShownComparison } from "../state/versions";
import { h } from "./dom";
import { writerScope } from "../logic/export_writers";

function button(label: string, attrs: Record<string, string | boolean | undefined | ((e: Event) => void)>): HTMLButtonElement {
  return h("button", { type: "button", ...attrs }, label);
}

function labelOf(shell: Shell, version: VersionEntry): string {
  const wording = versionLabel(version.label, version.automatic);
  return "text" in wording ? wording.text : shell.t(wording.key);
}

function dayOf(shell: Shell, at: number): string {
  return at > 0 ? new Intl.DateTimeFormat(shell.language, { dateStyle: "full" }).format(at) : "";
}

function timeOf(shell: Shell, at: number): string {
  return at > 0 ? new Intl.DateTimeFormat(shell.language, { timeStyle: "short" }).format(at) : "";
}

// ---- the list

function confirmation(shell: Shell, everything: boolean): HTMLElement {
  const cancel = button(shell.t("btn_cancel"), { class: "quiet", onclick: () => shell.versions.cancel() });
  const box = h("div", { class: "version-confirm", role: "alertdialog", "aria-label": shell.t(everything ? "tt_restore_all" : "tt_restore_text") },
    h("p", {}, shell.t(everything ? "cf_restore_all" : "cf_restore_text")),
    h("div", { class: "version-confirm-actions" },
      cancel,
      button(shell.t("btn_restore_confirm"), { class: "primary", "data-action": "confirm", onclick: () => void shell.versions.confirm() })));
  box.addEventListener("keydown", (e) => {
    if (e.key !== "Escape") return;
    e.stopPropagation(); // Escape answers "cancel" here
    shell.versions.cancel();
  });
  queueMicrotask(() => cancel.focus());
  return box;
}

function versionRow(shell: Shell, version: VersionEntry): HTMLElement {
  const readOnly = shell.readOnly.value;
  const pending = shell.versions.pending.value;
  const open = h("button", { type: "button", class: "version-open", title: shell.t("tt_view_version"), onclick: () => void shell.versions.view(version.id) },
    h("span", { class: "version-label" }, labelOf(shell, version)),
    h("time", { class: "version-time", datetime: version.at > 0 ? new Date(version.at).toISOString() : undefined }, timeOf(shell, version.at)));
  const tools = h("div", { class: "version-tools" },
    button(shell.t("btn_diff"), { title: shell.t("tt_diff_version"), "data-action": "diff", onclick: () => void shell.versions.compare(version) }),
    button(shell.t("btn_export_version"), { title: shell.t("tt_export_version"), "data-action": "export", onclick: () => void shell.exportWriters.deliverVersion(version.id, shell.exporting.preset.peek(), writerScope(shell.exporting.choice()).from) }),
    button(shell.t("btn_text_only"), { title: shell.t("tt_restore_text"), "data-action": "text", disabled: readOnly, onclick: () => shell.versions.ask(version.id, false) }),
    button(shell.t("btn_all"), { title: shell.t("tt_restore_all"), "data-action": "all", disabled: readOnly, onclick: () => shell.versions.ask(version.id, true) }));
  return h("li", { class: "version", "data-id": version.id, "data-automatic": version.automatic ? "true" : undefined },
    h("div", { class: "version-line" }, open, tools),
    pending?.id === version.id ? confirmation(shell, pending.everything) : null);
}

// The versions under a heading per day, newest first.
function versionDays(shell: Shell, versions: readonly VersionEntry[]): HTMLElement {
  const days = h("div", { class: "version-days" });
  let list: HTMLElement | null = null;
  let day: string | null = null;
  for (const version of versions) {
    const thisDay = dayOf(shell, version.at);
    if (list === null || thisDay !== day) {
      day = thisDay;
      list = h("ol", { class: "version-list" });
      days.append(h("section", { class: "version-day" }, thisDay ? h("h2", {}, thisDay) : null, list));
    }
    list.append(versionRow(shell, version));
  }
  return days;
}

function nameForm(shell: Shell): HTMLElement {
  const field = h("input", { type: "text", id: "version-name", autocomplete: "off", placeholder: shell.t("w_version") });
  const form = h("form", { class: "version-name" },
    h("label", { for: "version-name" }, shell.t("prompt_version_name")),
    field,
    h("button", { type: "submit", class: "primary" }, shell.t("btn_mark_version")),
    button(shell.t("btn_cancel"), { class: "quiet", onclick: () => (shell.versions.naming.value = false) }));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    void shell.versions.mark(field.value);
  });
  field.addEventListener("keydown", (e) => {
    if (e.key !== "Escape") return;
    e.stopPropagation();
    shell.versions.naming.value = false;
  });
  queueMicrotask(() => field.focus());
  return form;
}

function listPane(shell: Shell): Node[] {
  const versions = shell.versions.list.value;
  const naming = shell.versions.naming.value;
  const hidden = hiddenCount(shell.versions.total.value, versions.length);
  const head = h("header", { class: "versions-head" },
    h("h1", {}, shell.t("btn_versions")),
    h("div", { class: "versions-actions" },
      naming ? null : button(shell.t("btn_mark_version"), { class: "primary", "data-action": "mark", disabled: shell.readOnly.value, onclick: () => (shell.versions.naming.value = true) }),
      button(shell.t("btn_back"), { class: "quiet", onclick: () => shell.setView("write") })));
  const empty = shell.versions.loaded.value && versions.length === 0;
  return [
    head,
    naming ? nameForm(shell) : null,
    empty ? h("p", { class: "empty-state versions-empty" }, shell.t("versions_empty")) : versionDays(shell, versions),
    hidden > 0 ? button(shell.t("btn_older_versions", { n: hidden }), { class: "quiet versions-more", onclick: () => void shell.versions.more() }) : null,
  ].filter((n): n is HTMLElement => n !== null);
}

// ---- the comparison

function changeMark(shell: Shell, kind: "added" | "removed"): HTMLElement {
  return h("span", { class: "sr-only" }, `${shell.t(kind === "added" ? "aria_diff_added" : "aria_diff_removed")}: `);
}

function runNode(shell: Shell, run: DiffRun): Node {
  if (run.kind === "same") return document.createTextNode(run.text);
  const tag = run.kind === "added" ? "ins" : "del";
  return h(tag, { "data-kind": run.kind }, changeMark(shell, run.kind), run.text);
}

function changedDocButton(shell: Shell, shown: ShownComparison, change: ChangedDoc): HTMLElement {
  const kind = change.change === "modified" ? null : change.change;
  return h("li", {}, h("button", {
    type: "button",
    "data-change": change.change,
    "aria-current": shown.result.doc === change.id ? "true" : undefined,
    onclick: () => void shell.versions.compare(shown.version, change.id),
  }, h("span", { class: "change-sign", "aria-hidden": "true" }, kChangeSigns[change.change]),
    kind ? changeMark(shell, kind) : null,
    // A renamed scene: its title then, and now.
    change.pastTitle ? h("del", { class: "past-title" }, changeMark(shell, "removed"), change.pastTitle) : null,
    change.pastTitle ? " → " : null,
    change.title || shell.t("untitled")));
}

function comparisonPane(shell: Shell, shown: ShownComparison): Node[] {
  const rootId = shell.project.peek().rootId as NodeId;
  const head = h("header", { class: "versions-head" },
    h("h1", {}, shell.t("lbl_diff_vs_present", { n: labelOf(shell, shown.version) || shell.t("w_version") })),
    h("div", { class: "versions-actions" },
      button(shell.t("btn_versions_back"), { class: "quiet", "data-action": "versions", onclick: () => shell.versions.closeComparison() })));
  const { changes, doc, runs } = shown.result;
  if (changes.length === 0) return [head, h("p", { class: "empty-state" }, shell.t("diff_no_change"))];
  const docs = h("ul", {},
    h("li", {}, h("button", { type: "button", class: "diff-whole", "aria-current": doc === rootId ? "true" : undefined, onclick: () => void shell.versions.compare(shown.version, rootId) }, shell.t("lbl_diff_whole"))),
    ...changes.map((change) => changedDocButton(shell, shown, change)));
  const text = h("div", { class: "diff-text", "data-doc": doc ?? undefined }, ...runs.map((run) => runNode(shell, run)));
  return [head, h("div", { class: "diff" }, h("nav", { class: "diff-docs", "aria-label": shell.t("tt_diff_version") }, docs), text)];
}

// The view and the stop to call when it leaves the page.
export function versionsView(shell: Shell): { element: HTMLElement; stop: () => void } {
  const article = h("article", { class: "versions" });
  void shell.versions.open();
  const stop = effect(() => {
    const shown = shell.versions.comparison.value;
    article.dataset.pane = shown ? "diff" : "list";
    article.replaceChildren(...(shown ? comparisonPane(shell, shown) : listPane(shell)));
  });
  return {
    element: article,
    stop: () => {
      stop();
      shell.versions.leave();
    },
  };
}

// The banner shown while a past version is: what it is, a hint, the way back.
export function pastVersionBanner(shell: Shell): HTMLElement {
  const banner = h("div", { class: "past-banner", role: "region", "aria-label": shell.t("st_past_version") },
    h("div", { class: "past-banner-text" },
      h("p", { class: "past-banner-lead" }, shell.t("banner_past")),
      h("p", { class: "past-banner-hint" }, shell.t("hint_copy_past_version"))),
    button(shell.t("btn_back_present"), { class: "primary", "data-action": "present", onclick: () => void shell.versions.present() }));
  effect(() => {
    banner.hidden = shell.versions.viewing.value === null;
  });
  return banner;
}

// The history badge: "{n} versions", opening the versions view.
export function historyBadgeButton(shell: Shell): HTMLElement {
  const badge = h("button", { type: "button", class: "section-toggle history-badge", "data-command": "versions", onclick: () => shell.setView("versions") });
  effect(() => {
    const wording = historyBadge(shell.versions.count.value);
    badge.replaceChildren(h("span", { class: "glyph", "aria-hidden": "true" }, "◷"), shell.t(wording.key, wording.values));
    if (shell.view.value === "versions") badge.setAttribute("aria-current", "true");
    else badge.removeAttribute("aria-current");
  });
  return badge;
}
