// The search field's state: the query and its scope, the hits the core
// sends back (only those of the latest query), the replace plan and
// replace-all, and the review of the occurrences one by one. No view code.
import type { CoreCalls } from "../core";
import type { NodeId } from "../ids";
import { displayTitle } from "../logic/tree";
import type { Shell } from "./shell";
import { effect, signal } from "./signal";

export type SearchScope = "book-and-loose-pages" | "book" | "library";
export const kSearchScopes: readonly SearchScope[] = ["book-and-loose-pages", "book", "library"];

export type HitWhere = "text" | "synopsis" | "note" | "title";

export interface SearchHit {
  id: NodeId;
  title: string;
  where: HitWhere;
  // [start, end) in the field the hit is in (UTF-16); absent for a title hit.
  range?: [number, number];
  snippet: string;
  // Where the query's words stand in the snippet.
  marks: Array<[number, number]>;
  bookId?: string;
  book?: string;
}

export interface ReplacePlan {
  entries: Array<{ id: NodeId; title: string; count: number }>;
  total: number;
}

export interface Occurrence {
  key: string;
  id: NodeId;
  title: string;
  start: number;
  end: number;
  match: string;
  excerpt: { before: string; match: string; after: string };
}

// A passage labelled with the name the query gives.
export interface LabeledPassage {
  id: NodeId;
  title: string;
  gone: boolean;
  citation: string;
  text?: string;
  range?: [number, number];
}

interface HitsEvent {
  gen: number;
  hits: SearchHit[];
  plan?: ReplacePlan;
  passages?: LabeledPassage[];
}

// A place to jump to in a scene's text.
export interface TextJump {
  doc: NodeId;
  start: number;
  end: number;
}

// What the search needs of the shell (a test passes a stand-in).
type SearchShell = Pick<Shell, "project" | "readOnly" | "message" | "select" | "setView" | "jumpTo" | "rememberReturn" | "inspectorOpen" | "toggleInspector" | "view">;

// The results of a query are asked again this long after the box changed.
const kRefreshMs = 300;

export class SearchState {
  readonly query = signal("");
  readonly scope = signal<SearchScope>("book-and-loose-pages");
  // The hits of the current query; null while none came (or the query is blank).
  readonly hits = signal<SearchHit[] | null>(null);
  readonly plan = signal<ReplacePlan | null>(null);
  // The passages labelled with the query's name (none when it names no label).
  readonly passages = signal<LabeledPassage[]>([]);
  readonly replacement = signal("");
  // The review one by one: the occurrences of the query, or null when closed.
  readonly review = signal<Occurrence[] | null>(null);
  readonly seen = signal<ReadonlySet<string>>(new Set());
  // Bumped to ask the view to focus the search field (⌘K).
  readonly focusRequest = signal(0);
  // A synopsis hit asks the inspector's synopsis field to select this range.
  readonly synopsisRange = signal<{ id: NodeId; start: number; end: number } | null>(null);
  private gen = 0;
  private prepared = false;
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly core: CoreCalls,
    private readonly shell: SearchShell,
  ) {
    core.onSearch?.("search.hits", (p) => this.takeHits(p as HitsEvent));
    effect(() => {
      void shell.project.value;
      this.boxChanged();
    });
  }

  // ⌘K: the field takes the focus (the core gets ready to search).
  focus(): void {
    this.prepare();
    this.focusRequest.value = this.focusRequest.peek() + 1;
  }

  // Normalises the book's fields ahead of the first key.
  prepare(): void {
    if (this.prepared) return;
    this.prepared = true;
    void this.core.searchCall?.("search.prepare", {}).catch(() => (this.prepared = false));
  }

  setQuery(query: string): void {
    if (query === this.query.peek()) return;
    this.query.value = query;
    this.review.value = null; // changing the query closes the review
    this.ask();
  }

  setScope(scope: SearchScope): void {
    if (scope === this.scope.peek()) return;
    this.scope.value = scope;
    this.ask();
  }

  // The box changed: the results of a shown query are asked again shortly.
  boxChanged(): void {
    if (this.query.peek().trim() === "" || this.refreshTimer !== null) return;
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      this.ask();
    }, kRefreshMs);
  }

  private ask(): void {
    const gen = ++this.gen;
    const query = this.query.peek();
    if (query.trim() === "") {
      this.hits.value = null;
      this.plan.value = null;
      this.passages.value = [];
      return;
    }
    void this.core.searchCall?.("search.hits", { gen, query, scope: this.scope.peek() }).catch(() => undefined);
  }

  private takeHits(event: HitsEvent): void {
    if (event.gen !== this.gen) return; // a query that has since changed
    this.passages.value = event.passages ?? [];
    this.plan.value = event.plan ?? null;
    this.hits.value = event.hits;
  }

  // The tags and linked names of the chips under a blank field (null: the core could not say).
  async chips(): Promise<{ tags: string[]; names: string[] } | null> {
    try {
      return (await this.core.searchCall?.<{ tags: string[]; names: string[] }>("search.chips", {})) ?? null;
    } catch {
      return null;
    }
  }

  // The folders a scene can move to whose titles `query` fuzzily matches, best first.
  async moveTargets(query: string): Promise<Array<{ id: NodeId; title: string }>> {
    try {
      return (await this.core.searchCall!<{ folders: Array<{ id: NodeId; title: string }> }>("search.moveTargets", { query })).folders;
    } catch {
      return [];
    }
  }

  // ---- opening a hit
  openHit(hit: SearchHit): void {
    if (!this.shell.project.peek().nodes[hit.id]) return;
    this.shell.rememberReturn();
    this.shell.setView("write");
    if (!hit.range || hit.where === "title") {
      this.shell.select(hit.id);
      return;
    }
    if (hit.where === "synopsis") {
      this.shell.select(hit.id);
      if (!this.shell.inspectorOpen.peek()) this.shell.toggleInspector();
      this.synopsisRange.value = { id: hit.id, start: hit.range[0], end: hit.range[1] };
      return;
    }
    this.shell.jumpTo({ doc: hit.id, offset: hit.range[0], end: hit.range[1] }, { select: true });
  }

  // A labelled passage: its scene opens with the passage selected.
  openPassage(passage: LabeledPassage): void {
    if (passage.gone || !passage.range || !this.shell.project.peek().nodes[passage.id]) return;
    this.shell.rememberReturn();
    this.shell.setView("write");
    this.shell.jumpTo({ doc: passage.id, offset: passage.range[0], end: passage.range[1] }, { select: true });
  }

  // ---- replace
  canReplace(): boolean {
    return this.scope.value !== "library" && (this.hits.value?.length ?? 0) > 0 && !this.shell.readOnly.value;
  }

  async replaceAll(): Promise<void> {
    const query = this.query.peek();
    if (this.shell.readOnly.peek() || (this.plan.peek()?.total ?? 0) === 0) return;
    try {
      const done = await this.core.searchCall!<{ total: number; message?: { key: string; values?: Record<string, string | number> } }>(
        "search.replaceAll",
        { query, replacement: this.replacement.peek(), scope: this.scope.peek() },
      );
      if (done.message) this.shell.message.value = done.message;
    } catch {
      // nothing changed
    }
    this.ask();
  }

  // ---- the review one by one
  async openReview(): Promise<void> {
    const query = this.query.peek();
    try {
      const { occurrences } = await this.core.searchCall!<{ occurrences: Occurrence[] }>("search.occurrences", {
        query,
        scope: this.scope.peek(),
      });
      if (query === this.query.peek()) this.review.value = occurrences;
    } catch {
      this.review.value = null;
    }
  }

  closeReview(): void {
    this.review.value = null;
  }

  markSeen(key: string, seen: boolean): void {
    const next = new Set(this.seen.peek());
    if (seen) next.add(key);
    else next.delete(key);
    this.seen.value = next;
  }

  // Selects the occurrence in its scene's text, focused.
  showOccurrence(o: Occurrence): void {
    this.shell.rememberReturn();
    this.shell.setView("write");
    this.shell.jumpTo({ doc: o.id, offset: o.start, end: o.end }, { select: true });
  }

  // Replaces that occurrence only if the text there still is the match.
  async replaceOne(o: Occurrence): Promise<void> {
    if (this.shell.readOnly.peek()) return;
    try {
      const { replaced } = await this.core.searchCall!<{ replaced: boolean }>("search.replaceOne", {
        id: o.id,
        start: o.start,
        match: o.match,
        replacement: this.replacement.peek(),
      });
      if (replaced) this.markSeen(o.key, true);
    } catch {
      // left as it was
    }
    await this.openReview();
    this.ask();
  }

  // A row's title: the doc's display title, else its stored one.
  titleOf(id: NodeId, fallback: string): string {
    const node = this.shell.project.peek().nodes[id];
    return node ? displayTitle(node) : fallback;
  }
}
