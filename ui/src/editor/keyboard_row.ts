// The phone layout's row of keys just above the on-screen keyboard: italic,
// undo, and hiding the keyboard. Its buttons act on pointer down without
// taking the focus, so the caret stays where it was. It shows only while a
// text holds the focus (the keyboard is then up), never over the status line
// otherwise.
import type { Shell } from "../state/shell";

export interface KeyboardRowActions {
  italic(): void;
  undo(): void;
}

export class KeyboardRow {
  readonly element: HTMLElement;
  private readonly follow = () => this.place();
  private readonly focusMoved = () => this.update();
  // The write view offers it (scenes shown, not read-only).
  private allowed = false;

  constructor(shell: Shell, actions: KeyboardRowActions) {
    this.element = document.createElement("div");
    this.element.className = "keyboard-row";
    this.element.setAttribute("role", "toolbar");
    this.element.setAttribute("aria-label", shell.t("aria_kbrow"));
    this.element.append(
      this.key("italic", shell.t("kbrow_italic"), actions.italic),
      this.key("undo", shell.t("tt_undo"), actions.undo),
      this.key("hide", shell.t("kbrow_hide"), () => (document.activeElement as HTMLElement | null)?.blur()),
    );
    window.visualViewport?.addEventListener("resize", this.follow);
    window.visualViewport?.addEventListener("scroll", this.follow);
    document.addEventListener("focusin", this.focusMoved);
    document.addEventListener("focusout", this.focusMoved);
    this.place();
    this.update();
  }

  private key(name: string, label: string, act: () => void): HTMLButtonElement {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "quiet";
    button.dataset.key = name;
    button.textContent = label;
    const press = (e: Event) => {
      e.preventDefault(); // the focus stays in the text
      act();
    };
    button.addEventListener("pointerdown", press);
    button.addEventListener("mousedown", (e) => e.preventDefault());
    // A press from the keyboard (no pointer) still acts.
    button.addEventListener("click", (e) => {
      if (e.detail === 0) act();
    });
    return button;
  }

  setShown(shown: boolean): void {
    this.allowed = shown;
    this.update();
  }

  // Shown while allowed and a text is being written (focus leaving for the
  // row itself never happens: its keys keep the focus where it is).
  private update(): void {
    // focusout fires before the focus lands: read it once it has.
    queueMicrotask(() => {
      const writing = document.activeElement instanceof HTMLElement && document.activeElement.isContentEditable;
      this.element.hidden = !(this.allowed && writing);
    });
  }

  // Just above the on-screen keyboard: the part of the window the visual
  // viewport does not cover.
  private place(): void {
    const viewport = window.visualViewport;
    const covered = viewport ? Math.max(0, window.innerHeight - viewport.height - viewport.offsetTop) : 0;
    this.element.style.bottom = `${Math.round(covered)}px`;
  }

  stop(): void {
    window.visualViewport?.removeEventListener("resize", this.follow);
    window.visualViewport?.removeEventListener("scroll", this.follow);
    document.removeEventListener("focusin", this.focusMoved);
    document.removeEventListener("focusout", this.focusMoved);
    this.element.remove();
  }
}
