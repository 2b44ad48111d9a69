// What the settings panel offers for the open book: the manuscript display
// settings and the box's mode (both kept on the Manuscript root's metadata),
// and the built-in writing fonts with the font stack each is shown in.
import type { Project, ProjectNode } from "./tree";

// The metadata fields the page reads (the core publishes them as stored).
export interface NodeMetaView {
  synopsis?: string;
  status?: string;
  author?: string;
  language?: string;
  mode?: string;
  display?: Record<string, string>;
}
export const metaOf = (node: ProjectNode | undefined): NodeMetaView =>
  ((node as { meta?: NodeMetaView } | undefined)?.meta ?? {});

// One display setting: its name in `meta.display`, its label, its values
// with their labels, and the value read when nothing valid is stored.
export interface DisplayChoice {
  name: "chapterTitles" | "sceneTitles" | "sceneBreak" | "chapterBreak";
  labelKey: string;
  options: ReadonlyArray<readonly [string, string]>;
  fallback: string;
}

export const kDisplayChoices: readonly DisplayChoice[] = [
  {
    name: "chapterTitles",
    labelKey: "el_chapter_title",
    options: [["shown", "ms_opt_shown"], ["several", "ms_opt_several"], ["hidden", "ms_opt_hidden"]],
    fallback: "shown",
  },
  {
    name: "sceneTitles",
    labelKey: "el_scene_title",
    options: [["hidden", "ms_opt_hidden"], ["shown", "ms_opt_shown"]],
    fallback: "hidden",
  },
  {
    name: "sceneBreak",
    labelKey: "el_scene_break",
    options: [["blank", "opt_sign_blank"], ["rule", "ms_opt_thin_rule"], ["asterism", "opt_sign_asterism"]],
    fallback: "rule",
  },
  {
    name: "chapterBreak",
    labelKey: "ms_chapter_break",
    options: [["blank", "opt_sign_blank"], ["rule", "ms_opt_strong_rule"]],
    fallback: "rule",
  },
];

// The value a setting shows: the stored one when allowed, else its fallback.
export function displayValue(project: Project, choice: DisplayChoice): string {
  const stored = metaOf(project.nodes[project.rootId]).display?.[choice.name];
  return choice.options.some(([value]) => value === stored) ? (stored as string) : choice.fallback;
}

// "What are you writing?": each answer and the mode it stores.
export type BoxMode = "novel" | "research" | "daily" | "script";
export const kModeAnswers: ReadonlyArray<readonly [BoxMode, string]> = [
  ["novel", "q_what_writing_a"],
  ["research", "q_what_writing_b"],
  ["daily", "q_what_writing_c"],
  ["script", "q_what_writing_d"],
];
const isMode = (v: unknown): v is BoxMode => kModeAnswers.some(([mode]) => mode === v);

// The Manuscript's mode, else the writer's stored answer, else a novel.
export function boxMode(project: Project, storedCategory: string | null): BoxMode {
  const mode = metaOf(project.nodes[project.rootId]).mode;
  if (isMode(mode)) return mode;
  return isMode(storedCategory) ? storedCategory : "novel";
}

// The writing fonts built in: the system's, a serif and a sans.
export interface WritingFont {
  id: string;
  // The family as installed; none for the system font.
  family: string | null;
  category: "serif" | "sans-serif" | "monospace";
}
export const kSystemFont = "system";
export const kWritingFonts: readonly WritingFont[] = [
  { id: kSystemFont, family: null, category: "serif" },
  { id: "literata", family: "Literata", category: "serif" },
  { id: "eb-garamond", family: "EB Garamond", category: "serif" },
  { id: "source-serif-4", family: "Source Serif 4", category: "serif" },
  { id: "alegreya", family: "Alegreya", category: "serif" },
  { id: "atkinson-hyperlegible-next", family: "Atkinson Hyperlegible Next", category: "sans-serif" },
  { id: "ia-writer-quattro", family: "iA Writer Quattro", category: "sans-serif" },
  { id: "courier-prime", family: "Courier Prime", category: "monospace" },
];
const kFallbacks: Readonly<Record<WritingFont["category"], string>> = {
  serif: 'ui-serif, Georgia, "Times New Roman", serif',
  "sans-serif": "ui-sans-serif, system-ui, sans-serif",
  monospace: "ui-monospace, \"Courier New\", monospace",
};

const fontById = (id: string | null | undefined): WritingFont | undefined =>
  kWritingFonts.find((font) => font.id === id?.trim());

// The font in use: the book's `font` when it names a built-in font, else the
// device's choice, else the system font.
export function writingFont(project: Project, stored: string | null): WritingFont {
  return fontById(metaOf(project.nodes[project.rootId]).display?.font) ?? fontById(stored) ?? kWritingFonts[0];
}

// The font of the chapter titles when the book names one; null: the text's.
export function chapterFont(project: Project): WritingFont | null {
  return fontById(metaOf(project.nodes[project.rootId]).display?.chapterFont) ?? null;
}

// The CSS font stack of a font; null for the system font (the page's own serif).
export function fontStack(font: WritingFont): string | null {
  return font.family ? `"${font.family}", ${kFallbacks[font.category]}` : null;
}
