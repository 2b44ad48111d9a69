// The export panel's rules that need no page: which preset is chosen when a
// box opens, which presets the chooser shows, where a scope starts, and how
// an issue and a font note read.
import type { NodeId } from "../ids";
import type { Project } from "./tree";

export type ExportScope = "all" | "chapter" | "selection";
export type ExportContent = "livre" | "synopsis" | "plan";
export type PreviewTarget = "epub" | "print" | "docx";

export interface PresetInfo {
  id: string;
  labelKey: string;
  format: "markdown" | "html" | "docx" | "epub";
  destination: string;
  titlePage: boolean;
  lossNoteKey: string;
}

export const kDefaultPreset = "manuscript-docx";
export const kPresetKey = "tavlo.export.preset";
export const kReaderScales = [0.85, 1, 1.2, 1.4] as const;

// The key of the preset chosen for one box.
export const presetKeyOf = (boxId: string): string => `${kPresetKey}.${boxId}`;

// The preset of a box: its own key's value, else the general key's, else the
// default; an unknown id gives the default.
export function startupPreset(known: readonly PresetInfo[], forBox: string | null, general: string | null): string {
  const ids = new Set(known.map((p) => p.id));
  const chosen = forBox ?? general;
  return chosen && ids.has(chosen) ? chosen : kDefaultPreset;
}

// The presets the chooser shows: the common ones, or all seven once asked or
// when the chosen one is among the others.
export function shownPresets(all: readonly PresetInfo[], common: readonly string[], chosen: string, showAll: boolean): PresetInfo[] {
  if (showAll || !common.includes(chosen)) return [...all];
  return all.filter((p) => common.includes(p.id));
}

// Where the "chapter" scope starts: the selected folder, or the folder
// holding the selected scene, or the Manuscript root.
export function chapterScope(project: Project, selected: NodeId | null): NodeId {
  const node = selected ? project.nodes[selected] : undefined;
  if (!node) return project.rootId;
  if (node.kind === "folder") return node.id;
  return node.parent ?? project.rootId;
}

// The default preview target of a preset: its own format, "print" for HTML
// and Markdown.
export function defaultTarget(format: PresetInfo["format"]): PreviewTarget {
  return format === "epub" || format === "docx" ? format : "print";
}

// The next text scale of the e-reader preview, one step up or down.
export function stepScale(scale: number, direction: 1 | -1): number {
  const at = kReaderScales.indexOf(scale as (typeof kReaderScales)[number]);
  const next = Math.min(kReaderScales.length - 1, Math.max(0, (at < 0 ? 1 : at) + direction));
  return kReaderScales[next];
}

// The message of an export issue: its key and values.
export function issueMessage(issue: { code: string; where: string }, untitled: string): { key: string; values: Record<string, string> } {
  return { key: `export_issue_${issue.code}`, values: { where: issue.where || untitled } };
}

// The Manuscript's scenes in tree order (the selection's check boxes).
export function manuscriptScenes(project: Project): NodeId[] {
  const out: NodeId[] = [];
  const walk = (id: NodeId): void => {
    const node = project.nodes[id];
    if (!node) return;
    if (node.kind === "doc") out.push(node.id);
    else for (const child of node.children ?? []) walk(child);
  };
  walk(project.rootId);
  return out;
}
