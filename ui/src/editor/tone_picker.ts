// The tone picker a right click on a strip bar opens: the eight tones as
// swatches, choosing one setting the scene's label; then a field naming that
// tone for the book (its labelNames), kept on leaving it or on Enter. Escape,
// a click elsewhere or Enter closes it.
import type { Shell } from "../state/shell";
import type { StripEntry, ToneChoice } from "../state/strip";

export class TonePicker {
  readonly element: HTMLElement;
  private readonly stopOutside: () => void;
  private field: HTMLInputElement | null = null;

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
    if (entry.label) this.showField(entry.label);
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
      this.element.querySelectorAll(".tone-swatch").forEach((other) => other.setAttribute("aria-pressed", String(other === button)));
      this.showField(tone.key);
      this.field?.focus();
    });
    return button;
  }

  // The field naming tone `key` for the book.
  private showField(key: string): void {
    const field = this.field ?? this.makeField();
    field.dataset.tone = key;
    field.value = this.shell.strip.tones.peek().find((t) => t.key === key)?.name ?? "";
  }

  private makeField(): HTMLInputElement {
    const field = document.createElement("input");
    field.type = "text";
    field.className = "thread-name";
    field.setAttribute("aria-label", this.shell.t("aria_thread_name"));
    field.placeholder = this.shell.t("ph_thread_name");
    field.addEventListener("blur", () => this.nameTone());
    field.addEventListener("keydown", (e) => {
      if (e.key !== "Enter") return;
      e.preventDefault();
      this.nameTone();
      this.close();
    });
    this.field = field;
    this.element.append(field);
    return field;
  }

  private nameTone(): void {
    const key = this.field?.dataset.tone;
    const name = this.field?.value ?? "";
    const before = this.shell.strip.tones.peek().find((t) => t.key === key)?.name ?? "";
    const root = this.shell.rootId();
    if (!key || !root || name.trim() === before) return;
    void this.shell.runCommand("node.setMeta", { id: root, meta: { labelNames: { [key]: name } } });
  }
}
