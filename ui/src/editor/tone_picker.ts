// The tone picker a right click on a strip bar opens: the eight tones as
// swatches; choosing one sets the scene's label. Escape, a click elsewhere or
// a choice closes it.
import type { Shell } from "../state/shell";
import type { StripEntry, ToneChoice } from "../state/strip";

export class TonePicker {
  readonly element: HTMLElement;
  private readonly stopOutside: () => void;

  constructor(
    private readonly shell: Shell,
    private readonly entry: StripEntry,
    private readonly onClose: () => void,
  ) {
    this.element = document.createElement("div");
    this.element.className = "tone-picker";
    this.element.setAttribute("role", "group");
    this.element.setAttribute("aria-label", shell.t("aria_scene_color"));
    this.element.append(...shell.strip.tones.peek().map((tone) => this.swatch(tone)));
    this.element.addEventListener("pointerdown", (e) => e.stopPropagation()); // no scrub from here
    this.element.addEventListener("keydown", (e) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      this.close();
    });
    const outside = (e: PointerEvent) => {
      if (!this.element.contains(e.target as Node)) this.close();
    };
    document.addEventListener("pointerdown", outside, true);
    this.stopOutside = () => document.removeEventListener("pointerdown", outside, true);
  }

  // Focuses the chosen tone's swatch, else the first.
  focus(): void {
    (this.element.querySelector<HTMLElement>('[aria-pressed="true"]') ?? this.element.querySelector<HTMLElement>("button"))?.focus();
  }

  close(): void {
    this.stopOutside();
    this.element.remove();
    this.onClose();
  }

  private swatch(tone: ToneChoice): HTMLElement {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "tone-swatch";
    button.dataset.tone = tone.key;
    button.style.setProperty("--tone-light", tone.light);
    button.style.setProperty("--tone-dark", tone.dark);
    const name = this.shell.t(tone.messageKey);
    button.setAttribute("aria-label", name);
    button.title = tone.name || name;
    button.setAttribute("aria-pressed", String(this.entry.label === tone.key));
    button.addEventListener("click", () => {
      void this.shell.runCommand("node.setMeta", { id: this.entry.id, meta: { label: tone.key } });
      this.close();
    });
    return button;
  }
}
