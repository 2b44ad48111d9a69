// The settings of the open book kept on its Manuscript root (display
// settings, mode, the book's font) and the device's writing font.
import type { CommandResult } from "../core";
import type { NodeId } from "../ids";
import { boxMode, chapterFont, kSystemFont, writingFont, type BoxMode, type DisplayChoice, type WritingFont } from "../logic/book_settings";
import type { Project } from "../logic/tree";
import { signal, type Signal } from "./signal";

import { kPrefKeys } from "../logic/prefs";

export interface BookSettingsCalls {
  kvSet(key: string, value: string | null): Promise<boolean>;
}

export interface BookSettingsHost {
  readonly project: Signal<Project>;
  runCommand(name: string, params?: Record<string, unknown>): Promise<CommandResult | null>;
}

export class BookSettings {
  // The device's writing font (its id), as stored.
  private readonly storedFont: Signal<string | null>;

  constructor(
    private readonly core: BookSettingsCalls,
    private readonly host: BookSettingsHost,
    stored: Readonly<Record<string, string | null>>,
    // The writer's answer to "what are you writing?" kept on the device.
    private readonly storedCategory: string | null = stored[kPrefKeys.category] ?? null,
  ) {
    this.storedFont = signal(stored[kPrefKeys.writingFont] ?? null);
  }

  font(): WritingFont {
    return writingFont(this.host.project.value, this.storedFont.value);
  }

  // The chapter titles' own font, or null for the text's.
  chapterFont(): WritingFont | null {
    return chapterFont(this.host.project.value);
  }

  setChapterFont(id: string | null): void {
    this.setRootMeta({ display: { chapterFont: id } });
  }

  mode(): BoxMode {
    return boxMode(this.host.project.value, this.storedCategory);
  }

  setDisplay(choice: DisplayChoice, value: string): void {
    this.setRootMeta({ display: { [choice.name]: value } });
  }

  setMode(mode: BoxMode): void {
    this.setRootMeta({ mode });
  }

  // On this device and as the book's font; the system font removes both.
  setWritingFont(id: string): void {
    const value = id === kSystemFont ? null : id;
    this.storedFont.value = value;
    void this.core.kvSet(kPrefKeys.writingFont, value);
    this.setRootMeta({ display: { font: value } });
  }

  private setRootMeta(meta: Record<string, unknown>): void {
    const root: NodeId = this.host.project.peek().rootId;
    void this.host.runCommand("node.setMeta", { id: root, meta });
  }
}
