// The inspector aside (write view only, not on the phone): for a scene its
// synopsis, status, reshaping commands and frozen states; for a chapter its
// title, synopsis and status; for the book its title, author, language and
// synopsis. Fields are saved as the writer pauses.
import type { NodeId } from "../ids";
import { metaOf, type NodeMetaView } from "../logic/book_settings";
import { synopsisWords } from "../logic/synopsis";
import { bookTitle, displayTitle, languageTexts } from "../logic/tree";
import { bookLanguage, writeScope } from "../editor/rules";
import { effect } from "../state/signal";
import type { InspectorSubject, SceneSnapshot } from "../state/inspector";
import type { Shell } from "../state/shell";
import { h } from "./dom";
import { movePicker } from "./move_picker";

type Stops = Array<() => void>;
type MetaField = "synopsis" | "status" | "author" | "language";

let fieldCount = 0;

// A labelled field bound to one metadata field of `id`: each keystroke is
// kept for the pause; the stored value comes back in while it is not edited.
function metaField(
  shell: Shell,
  stops: Stops,
  id: NodeId,
  field: MetaField,
  labelKey: string,
  control: HTMLInputElement | HTMLTextAreaElement,
  extra?: (value: string) => void,
): HTMLElement {
  const domId = `insp-${field}-${++fieldCount}`;
  control.id = domId;
  control.dataset.field = field;
  const read = () => (metaOf(shell.project.value.nodes[id]) as NodeMetaView)[field] ?? "";
  control.addEventListener("input", () => {
    shell.inspector.edit(id, field, control.value);
    extra?.(control.value);
  });
  control.addEventListener("blur", () => shell.inspector.flush());
  stops.push(effect(() => {
    const stored = read();
    control.disabled = shell.readOnly.value;
    if (document.activeElement === control || shell.inspector.waiting(id, field)) return;
    if (control.value !== stored) control.value = stored;
    extra?.(stored);
  }));
  return h("div", { class: "field", "data-field": field }, h("label", { for: domId }, shell.t(labelKey)), control);
}

function synopsisField(shell: Shell, stops: Stops, id: NodeId, labelKey: string, placeholderKey: string): HTMLElement {
  const area = h("textarea", { rows: "4", placeholder: shell.t(placeholderKey) });
  const count = h("p", { class: "count", "aria-live": "polite" });
  const showCount = (text: string) => {
    const n = synopsisWords(text);
    count.textContent = n === 0 ? "" : shell.t(n === 1 ? "synopsis_words_one" : "synopsis_words", { n });
  };
  const field = metaField(shell, stops, id, "synopsis", labelKey, area, showCount);
  field.append(count);
  return field;
}

function statusField(shell: Shell, stops: Stops, id: NodeId): HTMLElement {
  const input = h("input", { type: "text", placeholder: shell.t("status_placeholder") });
  return metaField(shell, stops, id, "status", "fld_status", input);
}

// A title edited in place: sent when the field is left or Enter pressed,
// Escape puts the stored one back. `stored` reads it, `rename` sends it.
function titleField(shell: Shell, stops: Stops, stored: () => string, rename: (title: string) => void): HTMLElement {
  const input = h("input", { type: "text", class: "title-field", "aria-label": shell.t("prompt_title") });
  const send = () => {
    if (input.value !== stored()) rename(input.value);
  };
  input.addEventListener("blur", send);
  input.addEventListener("keydown", (e) => {
    if (e.key === "Enter") input.blur();
    if (e.key === "Escape") {
      input.value = stored();
      input.blur();
    }
  });
  stops.push(effect(() => {
    const title = stored();
    input.disabled = shell.readOnly.value;
    input.placeholder = shell.t("untitled");
    if (document.activeElement !== input) input.value = title;
  }));
  return input;
}

function heading(text: string): HTMLElement {
  return h("h2", {}, text);
}

function sceneActions(shell: Shell, stops: Stops, id: NodeId): HTMLElement {
  const run = (name: string, params: Record<string, unknown> = {}) => void shell.runCommand(name, { id, ...params });
  const split = h("button", { type: "button", title: shell.t("tt_split"), "data-command": "split",
    onclick: () => {
      const caret = shell.caret.peek();
      run("cmd.split", caret && caret.id === id ? { at: caret.offset } : {});
    } }, shell.t("btn_split"));
  const merge = h("button", { type: "button", title: shell.t("tt_merge"), "data-command": "merge",
    onclick: () => run("cmd.mergeNext") }, shell.t("btn_merge"));
  const up = h("button", { type: "button", class: "icon", title: shell.t("tt_move_up"), "aria-label": shell.t("tt_move_up"),
    "data-command": "move-up", onclick: () => run("cmd.moveUp") }, "↑");
  const down = h("button", { type: "button", class: "icon", title: shell.t("tt_move_down"), "aria-label": shell.t("tt_move_down"),
    "data-command": "move-down", onclick: () => run("cmd.moveDown") }, "↓");
  const moveTo = movePicker(shell, (folder) => run("cmd.moveTo", { folder }));
  stops.push(effect(() => {
    const offers = shell.inspector.offers.value;
    const readOnly = shell.readOnly.value;
    merge.hidden = !offers.mergeNext;
    up.disabled = !offers.moveUp;
    down.disabled = !offers.moveDown;
    split.disabled = readOnly;
    moveTo.setDisabled(readOnly);
  }));
  return h("div", { class: "inspector-actions" }, split, merge, h("span", { class: "spacer" }), up, down, moveTo.element);
}

function snapshotEntry(shell: Shell, snapshot: SceneSnapshot): HTMLOptionElement {
  const when = new Date(snapshot.at).toLocaleString(shell.language, { dateStyle: "short", timeStyle: "short" });
  return h("option", { value: snapshot.id }, snapshot.label ? `${when} — ${snapshot.label}` : when);
}

// The freeze button opens a field for the snapshot's label (optional):
// Enter or the button again freezes, Escape or leaving it cancels.
function freezeControls(shell: Shell, stops: Stops, id: NodeId): HTMLElement {
  const label = h("input", { type: "text", class: "snapshot-label", placeholder: shell.t("prompt_snapshot_label"),
    "aria-label": shell.t("prompt_snapshot_label"), hidden: true });
  const close = () => {
    label.hidden = true;
    label.value = "";
  };
  const freeze = h("button", { type: "button", title: shell.t("tt_freeze"), "data-command": "freeze",
    onclick: () => {
      if (label.hidden) {
        label.hidden = false;
        label.focus();
        return;
      }
      void shell.inspector.freeze(id, label.value);
      close();
    } }, shell.t("btn_snapshot"));
  label.addEventListener("keydown", (e) => {
    if (e.key === "Enter") freeze.click();
    if (e.key === "Escape") {
      e.stopPropagation();
      close();
    }
  });
  label.addEventListener("blur", (e) => {
    if ((e as FocusEvent).relatedTarget !== freeze) close();
  });
  const chooser = h("select", { title: shell.t("tt_unfreeze"), "aria-label": shell.t("tt_unfreeze"), "data-command": "unfreeze" });
  chooser.addEventListener("change", () => {
    if (chooser.value) void shell.inspector.restore(chooser.value);
    chooser.value = "";
  });
  stops.push(effect(() => {
    const list = shell.inspector.snapshots.value;
    const n = list.length;
    chooser.hidden = n === 0;
    chooser.replaceChildren(h("option", { value: "" }, shell.t(n === 1 ? "lbl_frozen_one" : "lbl_frozen_many", { n })),
      ...list.map((s) => snapshotEntry(shell, s)));
    freeze.disabled = chooser.disabled = label.disabled = shell.readOnly.value;
  }));
  return h("div", { class: "inspector-freeze" }, label, freeze, chooser);
}

function sceneBody(shell: Shell, stops: Stops, id: NodeId): HTMLElement[] {
  const title = heading("");
  stops.push(effect(() => {
    const node = shell.project.value.nodes[id];
    title.textContent = (node && displayTitle(node)) || shell.t("untitled");
  }));
  return [
    title,
    synopsisField(shell, stops, id, "fld_synopsis", "synopsis_placeholder"),
    statusField(shell, stops, id),
    sceneActions(shell, stops, id),
    freezeControls(shell, stops, id),
  ];
}

function chapterBody(shell: Shell, stops: Stops, id: NodeId): HTMLElement[] {
  const project = shell.project.peek();
  const fixed = id === project.inboxId ? "lbl_feuillets" : id === project.trashId ? "lbl_trash" : null;
  return [
    fixed ? heading(shell.t(fixed))
      : titleField(shell, stops, () => shell.project.value.nodes[id]?.title ?? "", (title) => void shell.binder.rename(id, title)),
    synopsisField(shell, stops, id, "fld_synopsis", "synopsis_placeholder"),
    statusField(shell, stops, id),
  ];
}

// The book language: automatic (as detected from the text) or one of the six.
function languageField(shell: Shell, stops: Stops, id: NodeId): HTMLElement {
  const select = h("select", {});
  const auto = h("option", { value: "" });
  select.append(auto, ...shell.languages.map(({ code, name }) => h("option", { value: code }, name)));
  select.addEventListener("change", () => {
    shell.inspector.edit(id, "language", select.value || null);
    shell.inspector.flush();
  });
  // The detected language is worded when the field shows and is about to open.
  const detect = () => {
    const project = shell.project.peek();
    const first = languageTexts(project, writeScope(project, []).scenes, (doc) => shell.bookTexts.has(doc));
    const detected = bookLanguage(null, first.texts, shell.language);
    const name = shell.languages.find((l) => l.code === detected)?.name ?? detected;
    auto.textContent = shell.t("book_language_auto", { lang: name });
  };
  // (again once every text has come, when the first ones were short of some)
  stops.push(effect(() => {
    if (shell.bookTexts.complete.value) detect();
  }));
  if (!shell.bookTexts.complete.peek()) detect();
  for (const name of ["pointerdown", "focus"]) select.addEventListener(name, detect);
  stops.push(effect(() => {
    select.value = metaOf(shell.project.value.nodes[id]).language ?? "";
    select.disabled = shell.readOnly.value;
  }));
  const domId = `insp-language-${++fieldCount}`;
  select.id = domId;
  return h("div", { class: "field", "data-field": "language" }, h("label", { for: domId }, shell.t("book_style_language")), select);
}

function bookBody(shell: Shell, stops: Stops, id: NodeId): HTMLElement[] {
  return [
    // The book's title as the binder's head shows and renames it.
    titleField(shell, stops, () => bookTitle(shell.project.value), (title) => void shell.binder.renameBook(title.trim())),
    metaField(shell, stops, id, "author", "export_author_label", h("input", { type: "text" })),
    languageField(shell, stops, id),
    synopsisField(shell, stops, id, "book_synopsis_label", "book_synopsis_prompt"),
  ];
}

const kLabels: Record<InspectorSubject["kind"], string> = {
  scene: "aria_inspector",
  chapter: "aria_inspector_chapter",
  book: "aria_inspector_book",
};

export function inspectorView(shell: Shell): HTMLElement {
  const aside = h("aside", { class: "inspector", "aria-label": shell.t("aria_inspector") });
  // What is typed just before the page goes is sent, not kept for the pause.
  window.addEventListener("pagehide", () => shell.inspector.flush());
  let stopFollowing: (() => void) | null = null;
  let stops: Stops = [];
  const clear = () => {
    for (const stop of stops) stop();
    stops = [];
  };
  effect(() => {
    const shown = shell.view.value === "write" && shell.inspectorOpen.value;
    aside.hidden = !shown;
    if (shown && !stopFollowing) stopFollowing = shell.inspector.follow(writeScope);
    if (!shown && stopFollowing) {
      stopFollowing();
      stopFollowing = null;
    }
  });
  effect(() => {
    const subject = shell.inspector.subject.value;
    clear();
    aside.dataset.subject = subject?.kind ?? "";
    aside.setAttribute("aria-label", shell.t(subject ? kLabels[subject.kind] : "aria_inspector"));
    if (!subject) {
      aside.replaceChildren(h("p", { class: "empty-state" }, shell.t("empty_editor")));
      return;
    }
    const body = subject.kind === "scene" ? sceneBody : subject.kind === "chapter" ? chapterBody : bookBody;
    aside.replaceChildren(...body(shell, stops, subject.id));
  });
  return aside;
}
