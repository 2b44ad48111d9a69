// One scene's editing surface: a contenteditable element holding one
// paragraph per line. It intercepts only what must not be the platform's own
// (line breaks, undo, paste, copy and cut, formatting, the keys that leave
// the scene, ⌘I); everything else is typed by the platform and read back.
//
// The surface draws only from its TextSync's text. `shown` is the text the
// DOM holds; while a composition runs, edits arriving from elsewhere wait in
// `pendingRemote` (splices over `shown`) and the DOM is left alone.
import type { Splice } from "../text/splices";
import type { TextSync, RemoteChange } from "../text/text_sync";
import { utf16Offset } from "../ids";
import {
  applyTypography,
  composeSplices,
  frenchDisplaySpacing,
  selectionAfterChange,
  splicesBetween,
  toggleItalic,
  transformSplices,
  type TextSelection,
} from "./rules";
import { drawSurface, pointAt, readSurface } from "./surface_text";

export type Neighbour = "previous" | "next";

// What the surface asks of the view around it.
export interface SurfaceHooks {
  readOnly(): boolean;
  // The book's language, for the typography.
  language(): string;
  // Whether the text is shown with French spacing while not focused.
  frenchSpacing(): boolean;
  undo(which: "undo" | "redo"): void;
  // Moves the caret to the previous scene's end or the next one's start;
  // false when there is none.
  leave(to: Neighbour): boolean;
  // The caret or selection moved (read from the DOM); `byPointer` when a
  // click or drag moved it (typewriter scrolling leaves those alone).
  selected(selection: TextSelection, byPointer: boolean): void;
  // The text changed here (already handed to the sync).
  edited(text: string): void;
  // After a key release: for typewriter scrolling.
  settled(): void;
}

export interface SurfaceLabels {
  title: string;
  placeholder: string;
}

const selection = (start: number, end = start): TextSelection => ({
  start: utf16Offset(Math.min(start, end)),
  end: utf16Offset(Math.max(start, end)),
});

// "plaintext-only" where the platform has it, else rich text.
function makeEditable(element: HTMLElement): boolean {
  element.contentEditable = "plaintext-only";
  if (element.contentEditable === "plaintext-only") return true;
  element.contentEditable = "true";
  return false;
}

export class Surface {
  readonly element: HTMLDivElement;
  private readonly plainText: boolean;
  private shown: string;
  private pendingRemote: Splice[] | null = null;
  private composing = false;
  private remembered: TextSelection | null = null;
  private pointerDown = false;
  // The caret was last moved by the pointer (until a key is pressed).
  private byPointer = false;
  private spaced = false;
  private readonly onSelectionChange = () => this.selectionChanged();
  // Hears the changes made elsewhere, or in another surface of the same text.
  private readonly onChange = (change: RemoteChange) => this.receive(change);
  private readonly stopListening: () => void;

  constructor(
    readonly doc: string,
    private readonly sync: TextSync,
    labels: SurfaceLabels,
    private readonly hooks: SurfaceHooks,
  ) {
    this.element = document.createElement("div");
    this.element.className = "surface";
    this.element.dataset.doc = doc;
    this.element.setAttribute("role", "textbox");
    this.element.setAttribute("aria-multiline", "true");
    this.element.setAttribute("aria-label", labels.title);
    this.element.setAttribute("aria-placeholder", labels.placeholder);
    this.element.dataset.placeholder = labels.placeholder;
    this.element.dir = "auto";
    this.element.tabIndex = 0;
    this.plainText = makeEditable(this.element);
    this.shown = sync.text;
    this.listen();
    this.stopListening = sync.listen(this.onChange);
    this.setReadOnly(hooks.readOnly());
    this.draw();
  }

  get text(): string {
    return this.shown;
  }
  get focused(): boolean {
    return document.activeElement === this.element;
  }

  destroy(): void {
    document.removeEventListener("selectionchange", this.onSelectionChange);
    this.stopListening();
    this.element.remove();
  }

  // Read-only: not editable, still focusable (copying works).
  setReadOnly(readOnly: boolean): void {
    this.element.setAttribute("aria-readonly", String(readOnly));
    if (readOnly) this.element.contentEditable = "false";
    else if (this.element.contentEditable === "false") makeEditable(this.element);
  }

  // The platform's spell checking, autocorrection and capitalisation.
  setAutocorrect(on: boolean): void {
    this.element.spellcheck = on;
    this.element.setAttribute("autocorrect", on ? "on" : "off");
    this.element.setAttribute("autocapitalize", on ? "sentences" : "off");
  }

  setTitle(title: string): void {
    this.element.setAttribute("aria-label", title);
  }

  // ---- selection
  // The DOM selection as offsets, or null when it is not in the surface.
  readSelection(): TextSelection | null {
    const dom = document.getSelection();
    if (!dom || dom.rangeCount === 0 || !dom.anchorNode || !dom.focusNode) return null;
    if (!this.element.contains(dom.anchorNode) || !this.element.contains(dom.focusNode)) return null;
    const read = readSurface(this.element, [
      { node: dom.anchorNode, offset: dom.anchorOffset },
      { node: dom.focusNode, offset: dom.focusOffset },
    ]);
    const [anchor, focus] = read.offsets;
    if (anchor === null || focus === null) return null;
    return selection(anchor, focus);
  }

  // The selection last read or set (kept while the surface is not focused).
  lastSelection(): TextSelection {
    return this.remembered ?? selection(this.shown.length);
  }

  setSelection(wanted: TextSelection): void {
    const clamp = (n: number) => Math.max(0, Math.min(n, this.shown.length));
    const s = selection(clamp(wanted.start), clamp(wanted.end));
    this.remembered = s;
    if (!this.focused) return;
    const start = pointAt(this.element, s.start);
    const end = pointAt(this.element, s.end);
    document.getSelection()?.setBaseAndExtent(start.node, start.offset, end.node, end.offset);
  }

  // Focuses the surface with the caret or selection given.
  focusAt(wanted: TextSelection): void {
    this.remembered = wanted;
    this.element.focus({ preventScroll: true });
    this.setSelection(wanted);
  }

  // The vertical position (viewport px) of the caret at `offset`.
  caretTop(offset: number): number {
    const point = pointAt(this.element, offset);
    const range = document.createRange();
    range.setStart(point.node, point.offset);
    const rect = range.getClientRects()[0];
    if (rect) return rect.top;
    const holder = point.node.nodeType === Node.ELEMENT_NODE ? (point.node as Element) : point.node.parentElement;
    return (holder ?? this.element).getBoundingClientRect().top;
  }

  // ---- drawing
  // Draws `shown`, raw when focused, with French spacing otherwise when asked.
  // Returns whether any node changed.
  private draw(): boolean {
    this.spaced = !this.focused && this.hooks.frenchSpacing();
    const changed = drawSurface(this.element, this.spaced ? frenchDisplaySpacing(this.shown) : this.shown);
    this.element.classList.toggle("empty", this.shown === "");
    return changed;
  }

  private showRaw(): void {
    if (this.spaced) {
      this.spaced = false;
      drawSurface(this.element, this.shown);
    }
  }

  // The sync's text drawn, the selection set (mapped over any change from
  // elsewhere that waited). `domHas` is the selection the platform shows
  // now, when known: if nothing was redrawn and it is the one wanted, it is
  // left as it is (setting it again costs a layout on every keystroke).
  private redraw(wanted: TextSelection, domHas?: TextSelection): void {
    const before = this.shown;
    const waited = this.pendingRemote !== null;
    this.pendingRemote = null;
    this.shown = this.sync.text;
    const changed = this.draw();
    const place = waited ? selectionAfterChange(before, this.shown, wanted, true) : wanted;
    if (!changed && domHas && domHas.start === place.start && domHas.end === place.end) {
      this.remembered = place;
      return;
    }
    this.setSelection(place);
  }

  // ---- the text
  // The page changed the text to `text`: one edit for the sync, moved over
  // edits from elsewhere the DOM does not show yet.
  private handOver(text: string): void {
    let local = splicesBetween(this.shown, text);
    if (local.length === 0) return;
    if (this.pendingRemote) {
      const moved = transformSplices(local, this.pendingRemote, false);
      this.pendingRemote = transformSplices(this.pendingRemote, local, true);
      local = moved;
    }
    this.shown = text;
    this.sync.edit(local, this.onChange);
    this.hooks.edited(this.sync.text);
  }

  // Replaces the selection by `insert` (Enter, paste, cut).
  private replaceSelection(insert: string): void {
    const s = this.readSelection() ?? this.lastSelection();
    this.handOver(this.shown.slice(0, s.start) + insert + this.shown.slice(s.end));
    this.redraw(selection(s.start + insert.length));
  }

  // Types `text` at the selection, as the writer would (not while read-only).
  insert(text: string): void {
    if (!this.hooks.readOnly()) this.replaceSelection(text);
  }

  private receive(change: RemoteChange): void {
    if (this.composing) {
      this.pendingRemote = this.pendingRemote ? composeSplices(this.pendingRemote, change.splices) : change.splices;
      return;
    }
    const current = (this.focused ? this.readSelection() : null) ?? this.lastSelection();
    this.pendingRemote = change.splices; // maps the selection in redraw
    this.redraw(current);
  }

  // Reads the surface back after the platform edited it.
  private readBack(inputType: string, data: string | null): void {
    const dom = document.getSelection();
    const points = dom?.focusNode ? [{ node: dom.focusNode, offset: dom.focusOffset }] : [];
    const read = readSurface(this.element, points);
    const caret = read.offsets[0] ?? read.text.length;
    let text = read.text;
    let after = selection(caret);
    const typedLast = data ? ([...data].pop() ?? "") : ""; // the character just typed: the last inserted
    if (!this.composing && inputType === "insertText" && typedLast !== "" && caret >= typedLast.length) {
      const typed = applyTypography(text, utf16Offset(caret - typedLast.length), utf16Offset(caret), this.hooks.language());
      text = typed.text;
      after = typed.selection;
    }
    this.handOver(text);
    if (this.composing) return; // nothing is redrawn while composing
    this.redraw(after, selection(caret));
  }

  // ⌘I: italics toggled at the selection (not while read-only).
  toggleItalics(): void {
    if (this.hooks.readOnly()) return;
    const s = this.readSelection() ?? this.lastSelection();
    const toggled = toggleItalic(this.shown, s);
    this.handOver(toggled.text);
    this.redraw(toggled.selection);
  }

  // ---- events
  private listen(): void {
    const on = <K extends keyof HTMLElementEventMap>(name: K, fn: (e: HTMLElementEventMap[K]) => void) =>
      this.element.addEventListener(name, fn);
    on("beforeinput", (e) => this.beforeInput(e));
    on("input", (e) => this.readBack((e as InputEvent).inputType ?? "", (e as InputEvent).data ?? null));
    on("compositionstart", () => (this.composing = true));
    on("compositionend", () => {
      this.composing = false;
      this.readBack("insertCompositionText", null);
    });
    on("paste", (e) => this.paste(e));
    on("copy", (e) => this.copy(e, false));
    on("cut", (e) => this.copy(e, true));
    on("drop", (e) => {
      if (!this.plainText || this.hooks.readOnly()) e.preventDefault();
    });
    on("keydown", (e) => {
      this.byPointer = false;
      this.keyDown(e);
    });
    on("keyup", () => {
      if (!this.byPointer) this.hooks.settled();
    });
    // A click or a drag never scrolls the text under the pointer.
    on("pointerdown", () => {
      this.pointerDown = true;
      this.byPointer = true;
      this.showRaw();
    });
    on("pointerup", () => (this.pointerDown = false));
    on("focus", () => this.onFocus());
    on("blur", () => this.blurred());
    document.addEventListener("selectionchange", this.onSelectionChange);
  }

  private beforeInput(e: InputEvent): void {
    if (this.hooks.readOnly()) {
      e.preventDefault();
      return;
    }
    switch (e.inputType) {
      case "insertParagraph":
      case "insertLineBreak":
        e.preventDefault();
        if (!this.composing) this.replaceSelection("\n");
        return;
      case "historyUndo":
      case "historyRedo":
        e.preventDefault();
        this.hooks.undo(e.inputType === "historyUndo" ? "undo" : "redo");
        return;
      default:
        if (!this.plainText && (e.inputType.startsWith("format") || e.inputType === "insertFromDrop")) e.preventDefault();
    }
  }

  private paste(e: ClipboardEvent): void {
    e.preventDefault();
    if (this.hooks.readOnly()) return;
    const text = (e.clipboardData?.getData("text/plain") ?? "").replace(/\r\n?/g, "\n");
    if (text !== "") this.replaceSelection(text);
  }

  private copy(e: ClipboardEvent, cut: boolean): void {
    const s = this.readSelection();
    if (!s || s.start === s.end || !e.clipboardData) return;
    e.preventDefault();
    e.clipboardData.setData("text/plain", this.shown.slice(s.start, s.end));
    if (cut && !this.hooks.readOnly()) this.replaceSelection("");
  }

  private keyDown(e: KeyboardEvent): void {
    if (this.composing || e.isComposing) return;
    const command = e.metaKey || e.ctrlKey;
    if (command && !e.altKey && !e.shiftKey && e.key.toLowerCase() === "i") {
      e.preventDefault();
      this.toggleItalics();
      return;
    }
    if (command && !e.altKey && (e.key.toLowerCase() === "z" || e.key.toLowerCase() === "y")) {
      // The model's undo, with the caret put back where the text changed.
      e.preventDefault();
      e.stopPropagation();
      this.hooks.undo(e.key.toLowerCase() === "z" && !e.shiftKey ? "undo" : "redo");
      return;
    }
    if (command || e.altKey || e.shiftKey) return;
    const to = this.leavingTo(e.key);
    if (to && this.hooks.leave(to)) e.preventDefault();
  }

  // Where a key takes the caret out of the scene, if it does.
  private leavingTo(key: string): Neighbour | null {
    const s = this.readSelection();
    if (!s || s.start !== s.end) return null;
    const end = this.shown.length;
    const onLine = (offset: number) => Math.abs(this.caretTop(s.start) - this.caretTop(offset)) <= 2;
    switch (key) {
      case "Backspace":
      case "ArrowLeft":
        return s.start === 0 ? "previous" : null;
      case "Delete":
      case "ArrowRight":
        return s.start === end ? "next" : null;
      case "ArrowUp":
        return onLine(0) ? "previous" : null;
      case "ArrowDown":
        return onLine(end) ? "next" : null;
      default:
        return null;
    }
  }

  private onFocus(): void {
    this.showRaw();
    if (!this.pointerDown && this.remembered) this.setSelection(this.remembered);
  }

  private blurred(): void {
    if (this.spaced !== this.hooks.frenchSpacing() && !this.composing) this.draw();
  }

  private selectionChanged(): void {
    if (!this.focused) return;
    const s = this.readSelection();
    if (!s) return; // a point that cannot be mapped keeps the previous selection
    this.remembered = s;
    this.hooks.selected(s, this.byPointer);
  }
}
