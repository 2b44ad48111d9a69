// The write view: one scene's surface, or the flow of a chapter, the book or
// a chosen set of scenes, each scene its own surface, mounted only near the
// viewport. The scope and the rows come from the core's rules; the view
// keeps the caret across re-renders, moves it between scenes, and scrolls
// like a typewriter when asked.
import { nodeId, utf16Offset, type NodeId } from "../ids";
import { sameShape } from "../logic/shape";
import { displayTitle, firstDoc, languageTexts, type Project, type ProjectNode } from "../logic/tree";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { shortcutOf } from "../logic/shortcuts";
import {
  bookLanguage,
  composeSplices,
  flowRows,
  narrowScope,
  steppedScene,
  transformSplices,
  widenScope,
  writeScope,
  type TextSelection,
  type WriteScope,
} from "./rules";
import { clearFind, paintFind } from "./find_highlight";
import { drawFlow } from "./flow";
import { KeyboardRow } from "./keyboard_row";
import { LinksBar } from "./links_bar";
import { ManuscriptStrip } from "./strip";
import { Surface, type Neighbour } from "./surface";
import { TrashNote } from "./trash_note";
import { typewriterActive, Typewriter } from "./typewriter";

const kAlgebra = { transform: transformSplices, compose: composeSplices };
// How far beyond the viewport surfaces are mounted.
const kMountMargin = "150% 0px";
// About the px of an em of the writing text (16, 18 or 21).
const kEmPx = 18;

interface Meta {
  language?: unknown;
  display?: Record<string, string>;
}
const metaOf = (project: Project, id: string): Meta => ((project.nodes[id] as { meta?: Meta } | undefined)?.meta ?? {});

// The height in em a scene not yet mounted is given, so that the flow's
// length and scroll position are about right before its surface is drawn:
// from its text, else (not yet here) from its length and lines, each line's
// last row counted as half full.
function estimatedHeight(node: ProjectNode | undefined): number {
  const kCharsPerLine = 64;
  const text = node?.content;
  const rows =
    text !== undefined
      ? text.split("\n").reduce((n, line) => n + Math.max(1, Math.ceil(line.length / kCharsPerLine)), 0)
      : Math.max(node?.lines ?? 1, Math.round((node?.length ?? 0) / kCharsPerLine + (node?.lines ?? 1) / 2));
  return rows * 1.7;
}

// Where the caret goes after the next render.
interface CaretPlace {
  id: string;
  selection: TextSelection;
  // The caret's old vertical position in the view (px), to keep it where the eye was.
  top: number | null;
  focus: boolean;
}

// A pane beside the main page shows the scope of the ids it is given; the
// main page (without them) follows the shell's selection and alone has the
// strip, the phone's keyboard row, the passage, the caret requests and the keys.
export interface WriteViewOptions {
  selected?: () => readonly string[];
}

export class WriteView {
  readonly element: HTMLElement;
  // The text's column (padded for typewriter scrolling) and the scope hint above it.
  private readonly content: HTMLElement;
  private readonly hint: HTMLElement;
  // The scope the hint speaks of, while it shows.
  private hintAnchor: string | null = null;
  private readonly trashNote: TrashNote | null;
  private scope: WriteScope | null = null;
  private shapeKey = "";
  // What the last render was made from.
  private rendered: { project: Project; selected: readonly string[]; filterKey: string | null } | null = null;
  private language = "en";
  private readonly surfaces = new Map<string, Surface>();
  private holders = new Map<string, HTMLElement>();
  // Scenes near the viewport whose text has not reached the page: each gets
  // its surface when it comes.
  private readonly waiting = new Set<string>();
  // Those asked in this turn, asked together at its end.
  private asking: string[] | null = null;
  // The book's language was read from the texts here so far, short of some.
  private languageShort = false;
  private observer: IntersectionObserver | null = null;
  private readonly typewriter: Typewriter;
  private readonly keyboardRow: KeyboardRow | null;
  private readonly strip: ManuscriptStrip | null;
  private links: LinksBar | null = null;
  private linksTimer: ReturnType<typeof setTimeout> | null = null;
  private stops: Array<() => void> = [];

  constructor(
    private readonly shell: Shell,
    // The scrolling element the view sits in.
    private readonly scroller: HTMLElement,
    private readonly options: WriteViewOptions = {},
  ) {
    this.element = document.createElement("div");
    this.element.className = "write-view";
    this.hint = document.createElement("div");
    this.hint.className = "scope-hint";
    this.hint.setAttribute("role", "status");
    this.hint.hidden = true;
    this.content = document.createElement("div");
    this.content.className = "write";
    this.strip = options.selected ? null : new ManuscriptStrip(shell, {
      scope: () => this.scope,
      caretTo: (id) => this.placeCaret({ id, selection: { start: utf16Offset(0), end: utf16Offset(0) }, top: null, focus: true }),
      caretPlace: () => {
        const id = this.shell.caret.peek()?.id;
        const surface = id ? this.surfaces.get(id) : undefined;
        return id && surface ? { id, offset: surface.lastSelection().end } : null;
      },
      scrub: (id, fraction) => this.scrollToPlace(id, fraction),
      scroller,
      holders: () => this.holders,
    });
    this.trashNote = options.selected ? null : new TrashNote(shell);
    this.element.append(...(this.strip ? [this.strip.element] : []), this.hint,
      ...(this.trashNote ? [this.trashNote.element] : []), this.content);
    this.typewriter = new Typewriter(scroller, this.content);
    this.keyboardRow = options.selected ? null : new KeyboardRow(shell, {
      italic: () => this.focusedSurface()?.toggleItalics(),
      undo: () => this.shell.undoRedo("undo"),
    });
    if (this.keyboardRow) document.body.append(this.keyboardRow.element);
    this.stops.push(effect(() => this.render()));
    this.stops.push(effect(() => this.typewriter.setActive(typewriterActive(shell.typewriter.value, shell.focus.value))));
    this.stops.push(effect(() => {
      const readOnly = shell.readOnly.value;
      for (const s of this.surfaces.values()) s.setReadOnly(readOnly);
      this.keyboardRow?.setShown(!readOnly && this.holders.size > 0);
    }));
    this.stops.push(effect(() => {
      const on = shell.autocorrect.value;
      for (const s of this.surfaces.values()) s.setAutocorrect(on);
    }));
    if (options.selected) return;
    shell.openScenes = () => (this.scope?.scenes ?? []).map(nodeId);
    this.stops.push(() => (shell.openScenes = () => []));
    this.stops.push(this.followCaretRequests());
    const onKey = (e: KeyboardEvent) => {
      this.firstLetter(e);
      this.scopeKey(e);
    };
    window.addEventListener("keydown", onKey);
    this.stops.push(() => window.removeEventListener("keydown", onKey));
  }

  stop(): void {
    for (const stop of this.stops) stop();
    this.stops = [];
    this.clear();
    this.typewriter.stop();
    this.keyboardRow?.stop();
    this.strip?.stop();
  }

  // ---- rendering
  private render(): void {
    const project = this.shell.project.value;
    const selected = (this.options.selected?.() ?? this.shellSelection()).filter((id) => project.nodes[id]);
    // A binder filter narrows what a folder or several nodes show.
    const filtered = this.shell.binder.filtered.value?.rows.map((row) => row.id) ?? null;
    const filterKey = filtered?.join(" ") ?? null;
    const unchanged =
      this.rendered &&
      selected.join(" ") === this.rendered.selected.join(" ") &&
      filterKey === this.rendered.filterKey &&
      sameShape(this.rendered.project, project);
    this.rendered = { project, selected, filterKey };
    if (unchanged) {
      this.followLinks();
      if (this.languageShort) this.setLanguage(this.bookLanguageOf(project));
      return;
    }
    const scope = selected.length > 0 ? writeScope(project, selected, filtered) : null;
    const rows = scope && scope.level !== "scene" ? flowRows(project, scope, metaOf(project, project.rootId).display ?? null) : [];
    const titles = (scope?.scenes ?? []).concat(rows.map((r) => r.id)).map((id) => project.nodes[id]?.title ?? "");
    const key = JSON.stringify([scope, rows, titles, metaOf(project, project.rootId).language]);
    this.trashNote?.update(project, selected);
    if (key === this.shapeKey) return;
    const place = this.rememberPlace();
    this.shapeKey = key;
    this.scope = scope;
    this.setLanguage(this.bookLanguageOf(project));
    this.clear();
    if (!this.options.selected) this.shell.passage.value = null;
    if (!scope) this.content.replaceChildren(this.emptyState("empty_editor"), this.openManuscript());
    else if (scope.level === "scene") this.renderScene(scope.anchor);
    else if (scope.scenes.length === 0) this.content.replaceChildren(this.emptyState("empty_continuous"));
    else this.renderFlow(rows, project, place === null);
    this.showScopeHint(scope, project);
    this.strip?.update();
    if (place) this.restorePlace(place);
    this.keyboardRow?.setShown(!this.shell.readOnly.peek() && this.holders.size > 0);
  }

  // The main page's ids: the multi-selection, else the selected node.
  private shellSelection(): readonly string[] {
    return this.shell.selectedIds();
  }

  // The first flow the writer opens says how to open more or less; once.
  // While it shows, it follows its scope's renames and goes when another scope opens.
  private showScopeHint(scope: WriteScope | null, project: Project): void {
    if (!this.hint.hidden) {
      const same = scope !== null && scope.anchor === this.hintAnchor && scope.level !== "scene";
      const text = this.hint.querySelector("p");
      if (same && text) text.textContent = this.scopeHintText(scope, project);
      else this.hint.hidden = true;
      return;
    }
    if (this.options.selected || !scope || scope.level === "scene" || scope.scenes.length === 0) return;
    if (this.shell.scopeHintShown.peek()) return;
    this.shell.markScopeHintShown();
    this.hintAnchor = scope.anchor;
    const text = document.createElement("p");
    text.textContent = this.scopeHintText(scope, project);
    const close = document.createElement("button");
    close.type = "button";
    close.className = "quiet";
    close.textContent = "✕";
    close.setAttribute("aria-label", this.shell.t("help_close"));
    close.addEventListener("click", () => (this.hint.hidden = true));
    this.hint.replaceChildren(text, close);
    this.hint.hidden = false;
  }

  private scopeHintText(scope: WriteScope, project: Project): string {
    const anchor = project.nodes[scope.anchor];
    return scope.level === "book"
      ? this.shell.t("scope_hint_book")
      : this.shell.t("scope_hint", { name: (anchor && displayTitle(anchor)) || this.shell.t("untitled") });
  }

  // On a narrow screen, the empty write view offers to open the binder.
  private openManuscript(): HTMLElement {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "empty-open";
    button.textContent = this.shell.t("empty_editor_open");
    button.addEventListener("click", () => (this.shell.drawerOpen.value = true));
    return button;
  }

  private emptyState(key: string): HTMLElement {
    const p = document.createElement("p");
    p.className = "empty-state";
    p.textContent = this.shell.t(key);
    return p;
  }

  private renderScene(id: string): void {
    const page = document.createElement("div");
    page.className = "page single";
    this.links = new LinksBar(this.shell, id);
    this.links.update(this.shell.project.peek());
    this.content.replaceChildren(this.links.element, page);
    this.holders = new Map([[id, page]]);
    this.mount(id);
  }

  // `atTop`: the view opens at its top (no caret to keep in place).
  private renderFlow(rows: ReturnType<typeof flowRows>, project: Project, atTop: boolean): void {
    const flow = drawFlow(rows, {
      title: (id) => (project.nodes[id] ? displayTitle(project.nodes[id]) : ""),
      untitled: this.shell.t("untitled"),
    });
    flow.element.classList.add("page");
    this.content.replaceChildren(flow.element);
    this.holders = flow.holders;
    this.observer = new IntersectionObserver((entries) => this.nearViewport(entries), {
      root: this.scroller,
      rootMargin: kMountMargin,
    });
    // The scenes of the first screen get their surfaces at once, so the
    // first frame drawn shows text (the observer then mounts the others, and
    // removes these if the view is scrolled elsewhere).
    let above = 0;
    const screen = window.innerHeight / kEmPx;
    for (const [id, holder] of this.holders) {
      const height = estimatedHeight(project.nodes[id]);
      holder.style.minHeight = `${height.toFixed(1)}em`;
      this.observer.observe(holder);
      if (atTop && above < screen) this.mount(id);
      above += height;
    }
  }

  private nearViewport(entries: IntersectionObserverEntry[]): void {
    for (const entry of entries) {
      const id = (entry.target as HTMLElement).dataset.scene ?? "";
      if (entry.isIntersecting) this.mount(id);
      else {
        this.waiting.delete(id);
        this.unmount(id);
      }
    }
  }

  // The links bar follows the texts shortly after they change.
  private followLinks(): void {
    if (!this.links || this.linksTimer !== null) return;
    this.linksTimer = setTimeout(() => {
      this.linksTimer = null;
      this.links?.update(this.shell.project.peek());
    }, 400);
  }

  private clear(): void {
    this.links = null;
    this.observer?.disconnect();
    this.observer = null;
    for (const s of this.surfaces.values()) s.destroy();
    this.surfaces.clear();
    this.holders = new Map();
    this.waiting.clear();
  }

  // The book's language from the first words of the Manuscript's texts, as
  // far as they have come; read again as more come, until enough are here.
  private bookLanguageOf(project: Project): string {
    const declared = metaOf(project, project.rootId).language;
    const first = languageTexts(project, writeScope(project, []).scenes, (id) => this.shell.bookTexts.has(id));
    this.languageShort = !first.settled;
    return bookLanguage(typeof declared === "string" ? declared : null, first.texts, this.shell.language);
  }

  private setLanguage(language: string): void {
    this.language = language;
    this.content.lang = language; // the platform's spelling and hyphenation follow the book
  }

  // ---- surfaces
  private mount(id: string): Surface | null {
    const open = this.surfaces.get(id);
    if (open) return open;
    const holder = this.holders.get(id);
    if (holder && !this.shell.bookTexts.has(nodeId(id))) {
      this.waitForText(id);
      return null;
    }
    const sync = holder ? this.shell.openText(nodeId(id), kAlgebra) : null;
    if (!holder || !sync) return null;
    const node = this.shell.project.peek().nodes[id];
    const surface = new Surface(id, sync, {
      title: (node && displayTitle(node)) || this.shell.t("untitled"),
      placeholder: this.shell.t("editor_placeholder"),
    }, {
      readOnly: () => this.shell.readOnly.peek(),
      language: () => this.language,
      frenchSpacing: () => this.scope?.level !== "scene" && this.language === "fr",
      undo: (which) => this.shell.undoRedo(which),
      leave: (to) => this.leave(id, to),
      selected: (s, byPointer) => this.caretMoved(id, s, byPointer),
      edited: (text) => this.shell.noteText(nodeId(id), text),
      settled: () => this.typewriter.follow(() => this.focusedCaretTop()),
    });
    surface.setAutocorrect(this.shell.autocorrect.peek());
    const remembered = this.shell.caret.peek();
    if (remembered?.id === id) surface.setSelection({ start: utf16Offset(remembered.offset), end: utf16Offset(remembered.offset) });
    holder.style.minHeight = "";
    holder.replaceChildren(surface.element);
    this.surfaces.set(id, surface);
    return surface;
  }

  // The scene's text is asked (with the others near the viewport in the same
  // turn); its surface comes with it, if the scene is still wanted then.
  private waitForText(id: string): void {
    if (this.waiting.has(id)) return;
    this.waiting.add(id);
    if (this.asking) {
      this.asking.push(id);
      return;
    }
    const ids = (this.asking = [id]);
    queueMicrotask(() => {
      this.asking = null;
      void this.shell.bookTexts.need(ids.map(nodeId)).then(() => {
        for (const wanted of ids) {
          if (!this.waiting.delete(wanted)) continue; // gone from view meanwhile
          this.mount(wanted); // (waits again if the asking failed)
        }
      });
    });
  }

  // A surface far from the viewport goes; its holder keeps its height so the
  // flow does not jump. The focused one stays.
  private unmount(id: string): void {
    const surface = this.surfaces.get(id);
    if (!surface || surface.focused) return;
    const holder = this.holders.get(id);
    if (holder) holder.style.minHeight = `${holder.getBoundingClientRect().height}px`;
    surface.destroy();
    this.surfaces.delete(id);
  }

  private focusedSurface(): Surface | null {
    for (const s of this.surfaces.values()) if (s.focused) return s;
    return null;
  }

  private focusedCaretTop(): number | null {
    const surface = this.focusedSurface();
    return surface ? surface.caretTop(surface.lastSelection().end) : null;
  }

  // ---- the caret
  // A command's answer (undo, a new scene, a split) says where the caret goes.
  private followCaretRequests(): () => void {
    const before = this.shell.caretRequest.peek();
    const stopHighlight = effect(() => {
      const painted = this.shell.findHighlight.value;
      const surface = painted ? this.surfaces.get(painted.doc) : undefined;
      if (painted && surface) paintFind(surface.element, painted.start, painted.end);
      else clearFind();
    });
    const stopRequests = effect(() => {
      const request = this.shell.caretRequest.value;
      if (!request || request === before || !this.holders.has(request.doc)) return;
      if (!this.shell.bookTexts.has(request.doc)) {
        // Once the scene's text is here, the same request again.
        void this.shell.bookTexts.need([request.doc]).then(() => {
          if (this.shell.caretRequest.peek() === request) this.shell.caretRequest.value = { ...request };
        });
        return;
      }
      const start = utf16Offset(request.offset);
      const end = utf16Offset(request.end ?? request.offset);
      const scrolled = this.scroller.scrollTop;
      const surface = this.placeCaret({ id: request.doc, selection: { start, end }, top: null, focus: !request.keepFocus });
      if (request.noScroll) this.scroller.scrollTop = scrolled;
      if (request.keepFocus) this.shell.noteCaret(nodeId(request.doc), end);
      const painted = this.shell.findHighlight.peek();
      if (surface && painted?.doc === request.doc) paintFind(surface.element, painted.start, painted.end);
    });
    return () => {
      stopHighlight();
      stopRequests();
      clearFind();
    };
  }

  private caretMoved(id: string, s: TextSelection, byPointer: boolean): void {
    this.shell.noteCaret(nodeId(id), s.end);
    const passage =
      !this.options.selected && this.scope?.level === "scene" && s.start !== s.end
        ? { doc: nodeId(id), start: s.start, end: s.end }
        : null;
    if (JSON.stringify(passage) !== JSON.stringify(this.shell.passage.peek())) this.shell.passage.value = passage;
    if (this.scope && this.scope.level !== "scene" && !byPointer) this.typewriter.follow(() => this.focusedCaretTop());
  }

  private rememberPlace(): CaretPlace | null {
    const surface = this.focusedSurface();
    if (!surface) return null;
    const s = surface.readSelection() ?? surface.lastSelection();
    return { id: surface.doc, selection: s, top: surface.caretTop(s.end) - this.scroller.getBoundingClientRect().top, focus: true };
  }

  // Puts the caret at `place` after a render: focuses when asked, then
  // scrolls so the caret keeps its height on screen (one third down without one).
  placeCaret(place: CaretPlace): Surface | null {
    const surface = this.mount(place.id);
    if (!surface) return null;
    if (place.focus) surface.focusAt(place.selection);
    else surface.setSelection(place.selection);
    const top = surface.caretTop(place.selection.end) - this.scroller.getBoundingClientRect().top;
    const wanted = place.top ?? Math.round(this.scroller.clientHeight / 3);
    this.scroller.scrollTop = Math.max(0, this.scroller.scrollTop + top - wanted);
    return surface;
  }

  // Scrolls so that `fraction` of scene `id`'s height sits one third down the view.
  private scrollToPlace(id: string, fraction: number): void {
    const holder = this.holders.get(id);
    if (!holder || this.scope?.level === "scene") return;
    const box = holder.getBoundingClientRect();
    const y = box.top - this.scroller.getBoundingClientRect().top + fraction * box.height;
    this.scroller.scrollTop = Math.max(0, this.scroller.scrollTop + y - this.scroller.clientHeight / 3);
  }

  private restorePlace(place: CaretPlace): void {
    if (!this.holders.has(place.id)) return;
    this.placeCaret(place);
    // Set again after a frame when nothing was typed or clicked meanwhile.
    const again = () => {
      const surface = this.surfaces.get(place.id);
      if (surface && !surface.focused && place.focus) surface.focusAt(place.selection);
    };
    requestAnimationFrame(again);
  }

  // Keys between scenes: the neighbour in the scope, at its end or start.
  private leave(id: string, to: Neighbour): boolean {
    if (!this.scope || this.scope.level === "scene") return false;
    const scenes = this.scope.scenes;
    const next = scenes[scenes.indexOf(id) + (to === "previous" ? -1 : 1)];
    if (next === undefined) return false;
    const surface = this.mount(next);
    if (!surface) return false;
    const at = to === "previous" ? surface.text.length : 0;
    surface.focusAt({ start: utf16Offset(at), end: utf16Offset(at) });
    surface.element.scrollIntoView({ block: "nearest" });
    this.typewriter.follow(() => surface.caretTop(at));
    return true;
  }

  // ---- scope commands
  private scopeKey(e: KeyboardEvent): void {
    if (e.isComposing || e.defaultPrevented) return;
    const command = shortcutOf(e);
    if (command !== "widen" && command !== "narrow" && command !== "previousScene" && command !== "nextScene") return;
    e.preventDefault();
    const scope = this.scope;
    if (!scope) return;
    const project = this.shell.project.peek();
    const caretScene = this.focusedSurface()?.doc ?? this.shell.caret.peek()?.id ?? "";
    if (command === "widen" || command === "narrow") {
      const id = command === "widen" ? widenScope(project, scope) : narrowScope(scope, caretScene);
      if (id) this.shell.select(nodeId(id));
      return;
    }
    const from = scope.scenes.includes(caretScene) || scope.level === "scene" ? caretScene || scope.anchor : scope.scenes[0];
    const next = steppedScene(project, scope, from, command === "previousScene" ? -1 : 1);
    if (!next) return;
    const writing = this.focusedSurface() !== null;
    if (scope.level === "scene") this.shell.select(nodeId(next));
    this.placeCaret({ id: next, selection: { start: utf16Offset(0), end: utf16Offset(0) }, top: null, focus: writing || scope.level !== "scene" });
  }

  // A writer not yet welcomed who types a letter outside any field starts
  // writing: the first scene opens with the caret at its end, and an empty
  // scene gets that letter.
  private firstLetter(e: KeyboardEvent): void {
    if (this.shell.welcomed.peek() || e.isComposing || e.metaKey || e.ctrlKey || e.altKey) return;
    if ([...e.key].length !== 1 || e.key.trim() === "") return;
    const target = e.target as HTMLElement | null;
    if (target?.closest("button, a, input, textarea, select, [contenteditable]:not([contenteditable='false'])")) return;
    const project = this.shell.project.peek();
    const first = firstDoc(project, project.rootId);
    if (!first) return;
    e.preventDefault();
    this.shell.markWelcomed();
    this.shell.setView("write");
    this.shell.select(first);
    // The scene gets the letter once its text is here, never before.
    void this.shell.bookTexts.need([first]).then(() => this.startWriting(first, e.key));
  }

  private startWriting(first: NodeId, key: string): void {
    const sync = this.shell.openText(first, kAlgebra);
    const end = utf16Offset(sync?.text.length ?? 0);
    const surface = this.placeCaret({ id: first, selection: { start: end, end }, top: null, focus: true });
    if (surface && surface.text === "") surface.insert(key);
  }
}
