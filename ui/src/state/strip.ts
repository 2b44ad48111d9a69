// The manuscript strip's bars as the core tells them (the "strip" topic): the
// Manuscript's docs in reading order with their words, folders and tone; and
// the eight tones a scene may take (the "tones" topic).
import type { CoreEvents } from "../core";
import { nodeId, type NodeId } from "../ids";
import { signal } from "./signal";

export interface StripTone {
  key: string;
  light: string;
  dark: string;
}
export interface StripEntry {
  id: NodeId;
  words: number;
  // The doc's folder, and its folders from the Manuscript down.
  chapter: string;
  folders: string[];
  tone: StripTone;
  // The tone the writer chose ("" when none: the tone then comes by position).
  label: string;
  frozen: boolean;
}

// One of the eight tones a scene's label may name, with the book's name for it.
export interface ToneChoice extends StripTone {
  messageKey: string;
  name: string;
}

// The core's calls the strip follows.
export interface StripCalls {
  on<E extends keyof CoreEvents>(event: E, listener: (p: CoreEvents[E]) => void): void;
  subscribe(topic: string): Promise<void>;
}

const text = (v: unknown): string => (typeof v === "string" ? v : "");

function readEntry(raw: Record<string, unknown>): StripEntry {
  const tone = (raw.tone ?? {}) as Record<string, unknown>;
  return {
    id: nodeId(text(raw.id)),
    words: typeof raw.words === "number" ? raw.words : 0,
    chapter: text(raw.chapter),
    folders: Array.isArray(raw.folders) ? raw.folders.map(text) : [],
    tone: { key: text(tone.key), light: text(tone.light), dark: text(tone.dark) },
    label: text(raw.label),
    frozen: raw.frozen === true,
  };
}

export function readStrip(payload: unknown): StripEntry[] {
  return Array.isArray(payload) ? payload.map((e) => readEntry((e ?? {}) as Record<string, unknown>)) : [];
}

function readTone(raw: Record<string, unknown>): ToneChoice {
  return { key: text(raw.key), light: text(raw.light), dark: text(raw.dark), messageKey: text(raw.messageKey), name: text(raw.name) };
}

export function readTones(payload: unknown): ToneChoice[] {
  return Array.isArray(payload) ? payload.map((t) => readTone((t ?? {}) as Record<string, unknown>)) : [];
}

export class StripState {
  readonly bars = signal<readonly StripEntry[]>([]);
  readonly tones = signal<readonly ToneChoice[]>([]);

  constructor(core: StripCalls) {
    core.on("topic.strip", (p) => (this.bars.value = readStrip(p)));
    core.on("topic.tones", (p) => (this.tones.value = readTones(p)));
    void core.subscribe("strip").catch(() => {});
    void core.subscribe("tones").catch(() => {});
  }
}
