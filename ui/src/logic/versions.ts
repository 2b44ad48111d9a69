// The box's versions as the core sends them, and the few choices the page
// makes about showing them: the history badge's words, how many are still
// hidden, the signs of the changed scenes and the labels the system wrote.
import type { NodeId } from "../ids";

// One checkpoint of the box (`versions.list`).
export interface VersionEntry {
  id: string;
  label: string;
  // When it was taken, ms since the epoch (0: unknown).
  at: number;
  automatic: boolean;
}

export interface VersionsPage {
  versions: VersionEntry[];
  total: number;
}

export type DocChange = "added" | "modified" | "removed";
export type RunKind = "same" | "added" | "removed";

export interface ChangedDoc {
  id: NodeId;
  title: string;
  change: DocChange;
  // The title it had then, when it was renamed since.
  pastTitle?: string;
}

export interface DiffRun {
  kind: RunKind;
  text: string;
}

// A version compared with the present (`versions.compare`).
export interface Comparison {
  changes: ChangedDoc[];
  doc: NodeId | null;
  runs: DiffRun[];
}

// The topic "versions": the history badge's number and the version shown.
export interface VersionsTopic {
  count: number;
  viewing: string | null;
}

// A catalogue key and its values.
export interface Wording {
  key: string;
  values?: Record<string, string | number>;
}

export const kVersionsPage = 50;

export const kChangeSigns: Readonly<Record<DocChange, string>> = { added: "+", modified: "±", removed: "−" };

export function readVersionsTopic(json: { count?: unknown; viewing?: unknown }): VersionsTopic {
  return {
    count: typeof json.count === "number" ? json.count : 0,
    viewing: typeof json.viewing === "string" ? json.viewing : null,
  };
}

// The history badge: "1 version", "{n} versions", or "versions" with none.
export function historyBadge(count: number): Wording {
  if (count <= 0) return { key: "btn_versions" };
  if (count === 1) return { key: "history_badge_one", values: { n: 1 } };
  return { key: "history_badge_many", values: { n: count } };
}

// How many versions "show older versions" would still reveal.
export function hiddenCount(total: number, shown: number): number {
  return Math.max(0, total - shown);
}

// The labels the system writes with a time in ms ("before-restore:1734…")
// read as words; the row shows the time beside them. Other labels stay.
const kTimedLabels: ReadonlyArray<[string, string]> = [
  ["before-restore:", "lbl_before_restore"],
  ["before-polish:", "lbl_before_polish"],
];

// An automatic checkpoint's label names its time ("auto — 14:32"): it reads
// as "automatic", the row showing the time once, in the interface's form.
const kAutomaticLabel = /^auto \u2014 \d{1,2}:\d{2}$/;

export function versionLabel(label: string, automatic = false): Wording | { text: string } {
  if (automatic && kAutomaticLabel.test(label)) return { key: "lbl_auto_version" };
  for (const [prefix, key] of kTimedLabels) {
    if (label.startsWith(prefix) && /^\d+$/.test(label.slice(prefix.length))) return { key };
  }
  return { text: label };
}
