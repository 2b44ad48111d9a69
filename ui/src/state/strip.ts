// The manuscript strip's bars as the core tells them (the "strip" topic): the
// Manuscript's docs in reading order with their words, folder and tone.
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
  frozen: boolean;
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
    frozen: raw.frozen === true,
  };
}

export function readStrip(payload: unknown): StripEntry[] {
  return Array.isArray(payload) ? payload.map((e) => readEntry((e ?? {}) as Record<string, unknown>)) : [];
}

export class StripState {
  readonly bars = signal<readonly StripEntry[]>([]);

  constructor(core: StripCalls) {
    core.on("topic.strip", (p) => (this.bars.value = readStrip(p)));
    void core.subscribe("strip").catch(() => {});
  }
}
