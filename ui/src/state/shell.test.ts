import { test } from "node:test";
import assert from "node:assert/strict";
import type { CoreCalls, SaveStatus } from "../core";
import { nodeId } from "../ids";
import { displayTitle, type Project } from "../logic/tree";
import { kNoOffers } from "../logic/binder";
import { startShell } from "./shell";

const project: Project = {
  rootId: nodeId("root"),
  inboxId: nodeId("inbox"),
  trashId: nodeId("trash"),
  nodes: {
    root: { id: nodeId("root"), kind: "folder", title: "", parent: null, children: [nodeId("c1")] },
    c1: { id: nodeId("c1"), kind: "folder", title: "Chapter 1", parent: nodeId("root"), children: [nodeId("s1")] },
    s1: { id: nodeId("s1"), kind: "doc", title: "Scene 1", parent: nodeId("c1"), content: "" },
    inbox: { id: nodeId("inbox"), kind: "folder", title: "Inbox", parent: null, children: [nodeId("n1")] },
    n1: { id: nodeId("n1"), kind: "doc", title: "", parent: nodeId("inbox"), content: "an idea" },
  },
};

// A stand-in core over a map; `unreadable` makes every read fail.
function fakeCore(stored: Record<string, string>, unreadable = false) {
  const kv = new Map(Object.entries(stored));
  const writes: Array<[string, string | null]> = [];
  const toggled: string[] = [];
  let save: SaveStatus = { state: "saved", at: 1 };
  const core: CoreCalls = {
    hello: async () => ({ name: "Velisk", version: "1.2.3" }),
    kvGet: async (key) => (unreadable ? null : kv.get(key) ?? null),
    kvSet: async (key, value) => {
      writes.push([key, value]);
      if (value === null) kv.delete(key);
      else kv.set(key, value);
      return true;
    },
    projectFull: async () => ({ project, words: 0, save }),
    setContent: async () => {
      save = { state: "saved", at: 2 };
    },
    saveStatus: async () => save,
    on: () => {},
    subscribe: async () => {},
    textSplice: async () => 1,
    textGet: async () => ({ content: "", rev: 0 }),
    textsGet: async () => ({}),
    projectOutline: async () => ({ project, words: 0, save }),
    command: async () => ({}),
    projectFile: async () => null,
    returnBanner: async () => null,
    releaseHold: async () => "",
    backupsList: async () => ({ backups: [], folder: null, folderState: "indisponible", copiedAt: null }),
    backupsNow: async () => ({ written: true }),
    backupsDownload: async (name) => ({ path: `downloads/${name}`, name }),
    backupsPickFolder: async () => null,
    reviewState: async () => ({ armed: false, missing: [] }),
    desktop: false,
    versionsList: async () => ({ versions: [], total: 0 }),
    versionsMark: async () => {},
    versionsView: async () => {},
    versionsPresent: async () => {},
    versionsCompare: async () => ({ changes: [], doc: null, runs: [] }),
    versionsRestore: async () => {},
    versionsTrigger: async () => {},
    onVersions: () => {},
    binderFollow: async () => ({ head: { title: "Book" }, manuscript: [], inbox: [], trash: [] }),
    binderView: async () => {},
    binderToggle: async (id) => {
      toggled.push(id);
      return [id];
    },
    binderReveal: async () => null,
    binderSelect: async () => null,
    binderMenu: async () => [],
    binderFilter: async () => {},
    onBinderFilter: () => {},
    onBinderRows: () => {},
    offers: async () => kNoOffers,
    passageNames: async () => [],
    readingSummary: async () => ({ length: { words: 0, minutes: 0, singleBlock: false }, contents: [], recurs: [], dismissed: [] }),
    dismissRecurrence: async () => {},
    restoreRecurrence: async () => {},
    boardCards: async () => ({ folder: { id: nodeId("root"), title: "", parent: null }, fields: ["title"], cards: [] }),
    boardToggleField: async () => ["title"],
  };
  return { core, kv, writes, toggled, setSave: (s: SaveStatus) => (save = s) };
}
const page = (search: string) => ({ search, reload: () => {} });

test("the address's language is stored when nothing is, and a stored one wins", async () => {
  const first = fakeCore({});
  const shell = await startShell(first.core, page("?token=t&lang=FR!"));
  assert.equal(shell.language, "fr");
  assert.equal(first.kv.get("zv:velisk:lang"), "fr");
  assert.notEqual(shell.t("btn_write"), "write");
  assert.equal(shell.t("no_such_key"), "no_such_key");

  const later = fakeCore({ "zv:velisk:lang": "xx" });
  assert.equal((await startShell(later.core, page("?lang=de"))).language, "en");
  assert.deepEqual(later.writes, []);

  const unreadable = fakeCore({ "zv:velisk:lang": "it" }, true);
  assert.equal((await startShell(unreadable.core, page("?lang=pt"))).language, "pt");
});

test("preferences read from the store and write their keys", async () => {
  const fake = fakeCore({ "tavlo.theme": "dark", "tavlo.textsize": "l", "tavlo.view": "carte", "tavlo.sel": "gone" });
  const shell = await startShell(fake.core, page(""));
  assert.equal(shell.theme.peek(), "dark");
  assert.equal(shell.textSize.peek(), "l");
  assert.equal(shell.view.peek(), "reading");
  assert.equal(shell.selection.peek(), "s1");
  shell.setTheme("light");
  shell.setTextSize("m");
  shell.setView("reading");
  shell.setView("board");
  shell.toggleInspector(); // outside write: a message, nothing stored
  assert.deepEqual(shell.message.peek(), { key: "st_inspector_in_write" });
  shell.chooseVerb("write");
  shell.toggleInspector();
  await shell.binder.toggle(nodeId("c1")); // the core keeps the collapsed folders
  await Promise.resolve();
  assert.deepEqual(fake.writes, [
    ["tavlo.theme", "light"],
    ["tavlo.textsize", null],
    ["tavlo.view", "board"],
    ["tavlo.shape", "board"],
    ["tavlo.view", "write"],
    ["tavlo.inspector", "1"],
  ]);
  assert.deepEqual(fake.toggled, ["c1"]);
});

test("the save badge follows the save status, and hides while read-only", async () => {
  const fake = fakeCore({});
  const shell = await startShell(fake.core, page(""));
  assert.equal(shell.badge(), "lbl_saved_badge");
  fake.setSave({ state: "error", at: 1 });
  await shell.refreshSave();
  assert.equal(shell.badge(), "lbl_save_failed_badge");
  await shell.setContent(nodeId("s1"), "x");
  assert.equal(shell.badge(), "lbl_saved_badge");
  assert.equal(shell.savedAt.peek(), 2);
  shell.readOnly.value = true;
  assert.equal(shell.badge(), null);
});

test("selecting records the place; back and forward return to it", async () => {
  const fake = fakeCore({});
  const shell = await startShell(fake.core, page(""));
  assert.equal(shell.selection.peek(), "s1");
  assert.equal(shell.canNavigate(-1), false);
  shell.select(nodeId("c1"));
  shell.select(nodeId("nowhere")); // not in the box: nothing happens
  shell.navigate(-1);
  assert.equal(shell.selection.peek(), "s1");
  assert.equal(shell.canNavigate(1), true);
  shell.navigate(1);
  assert.equal(shell.selection.peek(), "c1");
  assert.equal(fake.kv.get("tavlo.sel"), "c1");
});

test("the legacy view continuous opens the whole book; on the phone a chapter opens at its first scene", async () => {
  const legacy = await startShell(fakeCore({ "tavlo.view": "continuous", "tavlo.sel": "s1" }).core, page(""));
  assert.equal(legacy.view.peek(), "write");
  assert.equal(legacy.selection.peek(), "root");
  const phone = await startShell(fakeCore({}).core, { ...page(""), isPhone: () => true });
  phone.select(nodeId("c1"));
  assert.equal(phone.selection.peek(), "s1");
  phone.select(nodeId("root"));
  assert.equal(phone.selection.peek(), "root");
});

test("the place to slip a note in is the caret's last place in the Manuscript, not in a note", async () => {
  const shell = await startShell(fakeCore({ "tavlo.caret": JSON.stringify({ id: "n1", offset: 1 }) }).core, page(""));
  assert.equal(shell.insertPlace.peek(), null);
  shell.noteCaret(nodeId("s1"), 3);
  shell.noteCaret(nodeId("s1"), 5); // typed on, then straight into the note
  shell.noteCaret(nodeId("n1"), 2); // typing in the note
  assert.equal(shell.caret.peek()?.id, "n1");
  assert.deepEqual(shell.insertPlace.peek(), { id: "s1", offset: 5 });
  await new Promise((resolve) => setTimeout(resolve, 600));
  assert.deepEqual(shell.caret.peek(), { id: "n1", offset: 2 });
  assert.deepEqual(shell.insertPlace.peek(), { id: "s1", offset: 5 });
});

test("a box opened without its texts gives a doc an editor only once its text has come, then its splices", async () => {
  const outline: Project = {
    ...project,
    nodes: {
      root: { id: nodeId("root"), kind: "folder", title: "", parent: null, children: [nodeId("c1")] },
      c1: { id: nodeId("c1"), kind: "folder", title: "Chapter 1", parent: nodeId("root"), children: [nodeId("s1"), nodeId("s2"), nodeId("s3")] },
      s1: { id: nodeId("s1"), kind: "doc", title: "Scene 1", parent: nodeId("c1"), length: 40_000, lines: 1 },
      s3: { id: nodeId("s3"), kind: "doc", title: "Scene 3", parent: nodeId("c1"), length: 6, lines: 1 },
      s2: { id: nodeId("s2"), kind: "doc", title: "", parent: nodeId("c1"), length: 4, lines: 1, lead: "Deux" },
      inbox: { id: nodeId("inbox"), kind: "folder", title: "Inbox", parent: null, children: [] },
    },
  };
  const held: Record<string, { content: string; rev: number }> = {
    s1: { content: "Un.", rev: 3 },
    s2: { content: "Deux", rev: 0 },
    s3: { content: "Trois.", rev: 0 },
  };
  const asked: string[][] = [];
  const listeners = new Map<string, (payload: unknown) => void>();
  const fake = fakeCore({});
  const core: CoreCalls = {
    ...fake.core,
    projectOutline: async () => ({ project: outline, words: 2, save: { state: "saved", at: 1 }, revs: { s1: 3 } }),
    textsGet: async (docs) => {
      asked.push([...docs]);
      return Object.fromEntries(docs.map((d) => [d, held[d]]));
    },
    on: (name, listener) => void listeners.set(name, listener as (payload: unknown) => void),
  };
  const algebra = { transform: () => [], compose: () => [] };
  const shell = await startShell(core, page(""));
  assert.deepEqual(asked, [["s1"]], "the selected scene first; the Manuscript's first is long enough");
  assert.equal(shell.project.peek().nodes.s1.content, "Un.");
  assert.equal(shell.openText(nodeId("s1"), algebra)?.text, "Un.");
  assert.equal(shell.openText(nodeId("s2"), algebra), null, "no editor on a text not yet here");
  assert.equal(displayTitle(shell.project.peek().nodes.s2), "Deux");

  // A change of a text not here is left to its text, asked at once.
  held.s2 = { content: "Deux!", rev: 1 };
  const splices = listeners.get("text.splices")!;
  splices({ doc: "s2", rev: 1, splices: [{ at: 4, del: 0, ins: "!" }], client: "" });
  assert.equal(shell.project.peek().nodes.s2.content, undefined);
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(asked[1], ["s2"]);
  assert.equal(shell.project.peek().nodes.s2.content, "Deux!");
  splices({ doc: "s2", rev: 2, splices: [{ at: 5, del: 0, ins: "?" }], client: "" });
  assert.equal(shell.project.peek().nodes.s2.content, "Deux!?");
  assert.equal(shell.openText(nodeId("s2"), algebra)?.text, "Deux!?");

  // Opened in the editor before its text came: the caret goes to its end once it has.
  shell.openInEditor(nodeId("s3"));
  assert.equal(shell.caretRequest.peek(), null);
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(shell.caretRequest.peek(), { doc: "s3", offset: 6 });
  assert.equal(shell.bookTexts.complete.peek(), true);
});
