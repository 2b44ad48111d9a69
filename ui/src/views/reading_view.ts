// The reading view: the book laid out as a small front matter — its length,
// its contents (each entry opens its scene in the write view) and the names
// that recur, which the writer may set aside.
import type { ReadingSummary } from "../core";
import { nodeId } from "../ids";
import { readingTimeText } from "../logic/reading_time";
import { effect } from "../state/signal";
import type { Shell } from "../state/shell";
import { h } from "./dom";

function section(name: string, title: string, ...body: Node[]): HTMLElement {
  const heading = h("h2", { class: "reading-title", id: `reading-${name}` }, title);
  return h("section", { class: "reading-section", "data-section": name, "aria-labelledby": `reading-${name}` }, heading, ...body);
}

function lengthText(shell: Shell, length: ReadingSummary["length"]): string {
  const read = readingTimeText(length.minutes, shell.language);
  return length.singleBlock
    ? shell.t("lbl_book_single_block", { words: length.words, reading: read })
    : shell.t("lbl_words_read", { words: length.words, read });
}

function contentsList(shell: Shell, contents: ReadingSummary["contents"]): HTMLElement {
  const list = h("ol", { class: "reading-contents" });
  let inInbox = false;
  for (const entry of contents) {
    const title = entry.title.trim();
    const button = h("button", {
      type: "button",
      class: "contents-entry",
      "data-id": entry.id,
      "data-focus": `open:${entry.id}`,
      onclick: () => shell.reading.open(nodeId(entry.id)),
    },
    h("span", { class: title ? "entry-title" : "entry-title untitled" }, title || shell.t("untitled")),
    entry.cardLine ? h("span", { class: "entry-line" }, entry.cardLine) : null);
    const item = h("li", { class: entry.inInbox && !inInbox ? "inbox-start" : undefined }, button);
    inInbox = entry.inInbox;
    list.append(item);
  }
  return list;
}

function recursList(shell: Shell, summary: ReadingSummary, readOnly: boolean): Node[] {
  if (summary.recurs.length === 0) return [h("p", { class: "reading-empty" }, shell.t("book_recurs_empty"))];
  const list = h("ul", { class: "recurs" });
  for (const { name, scenes } of summary.recurs) {
    list.append(h("li", { "data-name": name },
      h("span", { class: "recur-name" }, name),
      h("span", { class: "recur-scenes" }, shell.t("lbl_recurs_many", { scenes })),
      h("button", {
        type: "button",
        class: "quiet recur-dismiss",
        title: shell.t("tt_recurs_dismiss"),
        "aria-label": shell.t("aria_recurs_dismiss", { name }),
        "data-focus": `dismiss:${name}`,
        disabled: readOnly,
        onclick: () => void shell.reading.dismiss(name),
      }, shell.t("btn_recurs_dismiss"))));
  }
  return [list];
}

function dismissedList(shell: Shell, dismissed: string[], readOnly: boolean): Node | null {
  if (dismissed.length === 0) return null;
  const list = h("ul", { class: "recurs-dismissed-list" });
  for (const name of dismissed) {
    list.append(h("li", { "data-name": name },
      h("span", { class: "recur-name" }, name),
      h("button", {
        type: "button",
        class: "quiet recur-restore",
        "aria-label": shell.t("aria_recurs_restore", { name }),
        "data-focus": `restore:${name}`,
        disabled: readOnly,
        onclick: () => void shell.reading.restore(name),
      }, shell.t("btn_restore"))));
  }
  return h("div", { class: "recurs-dismissed" }, h("p", { class: "recurs-dismissed-label" }, shell.t("lbl_recurs_dismissed")), list);
}

function sections(shell: Shell, summary: ReadingSummary, readOnly: boolean): Node[] {
  const recurs = [...recursList(shell, summary, readOnly)];
  const dismissed = dismissedList(shell, summary.dismissed, readOnly);
  if (dismissed) recurs.push(dismissed);
  return [
    section("length", shell.t("book_length_title"), h("p", { class: "reading-length" }, lengthText(shell, summary.length))),
    section("contents", shell.t("book_contents_title"), contentsList(shell, summary.contents)),
    section("recurs", shell.t("book_recurs_title"), ...recurs),
  ];
}

// Redrawing keeps the keyboard on the same control when it is still there,
// else on the section it was in.
function redraw(article: HTMLElement, children: Node[]): void {
  const focused = document.activeElement instanceof HTMLElement && article.contains(document.activeElement)
    ? document.activeElement
    : null;
  const key = focused?.dataset.focus;
  const sectionName = focused?.closest<HTMLElement>(".reading-section")?.dataset.section;
  article.replaceChildren(...children);
  if (!focused) return;
  const again = key ? article.querySelector<HTMLElement>(`[data-focus="${CSS.escape(key)}"]`) : null;
  const fallback = sectionName ? article.querySelector<HTMLElement>(`[data-section="${sectionName}"] h2`) : null;
  if (again && !(again as HTMLButtonElement).disabled) again.focus();
  else if (fallback) {
    fallback.tabIndex = -1;
    fallback.focus();
  }
}

// The view and the stop to call when it leaves the page.
export function readingView(shell: Shell): { element: HTMLElement; stop: () => void } {
  const article = h("article", { class: "reading", "aria-busy": "true" });
  const stopDrawing = effect(() => {
    const summary = shell.reading.summary.value;
    const readOnly = shell.readOnly.value;
    if (!summary) return;
    article.removeAttribute("aria-busy");
    redraw(article, sections(shell, summary, readOnly));
  });
  const stopFollowing = shell.reading.follow();
  return {
    element: article,
    stop: () => {
      stopFollowing();
      stopDrawing();
    },
  };
}
