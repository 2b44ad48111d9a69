// End-to-end tests of what a writer met using the application: keys in a
// text, clicks under typewriter scrolling, the binder from the keyboard,
// undo of a typed run, the trash, a note's place, offers that follow the
// book, right-to-left lines, long titles, the page's name and icon.
// usage: node mends.mjs VELISK_EXECUTABLE CASE
import { Failure, call, en, expect, ready, runCase } from "./page_helpers.mjs";

async function until(probe, what, tries = 200) {
  for (let i = 0; i < tries; i++) {
    if (await probe()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Failure(`never: ${what}`);
}

const surface = (doc) => `.surface[data-doc="${doc}"]`;
const rowOf = (id) => `.binder li[data-id="${id}"] > .row`;
const box = async (page) => (await call(page, "project.full")).project;
const savedText = async (page, doc) => (await call(page, "text.get", { doc })).content;
const waitSaved = (page, doc, text) =>
  until(async () => (await savedText(page, doc)) === text, `saved ${JSON.stringify(text)}`);
const focusedDoc = (page) => page.evaluate(() => document.activeElement?.closest?.(".surface")?.dataset.doc ?? null);

// Opens the page; resolves with the seeded chapter and its first scene.
async function open(page, address) {
  await page.goto(address);
  await ready(page);
  const project = await box(page);
  const chapter = project.nodes[project.rootId].children[0];
  const scene = project.nodes[chapter].children[0];
  await page.waitForSelector(surface(scene));
  return { project, chapter, scene };
}

// Puts the caret at the end of a scene's text, as a click there would.
async function caretAtEnd(page, doc) {
  await page.$eval(surface(doc), (el) => {
    el.focus();
    const s = document.getSelection();
    s.selectAllChildren(el);
    s.collapseToEnd();
  });
}

const cases = {
  // Ctrl+Backspace in a text deletes a word, as the platform does; from a
  // binder row it moves the scene to the trash. ⌘P never prints; the help
  // shows the keys as the platform names them.
  async KeysInAText(page, address) {
    const { scene } = await open(page, address);
    await call(page, "project.setContent", { id: scene, content: "one two three" });
    await until(async () => (await page.textContent(surface(scene))) === "one two three", "the text shown");
    await caretAtEnd(page, scene);
    await page.keyboard.press("Control+Backspace");
    await waitSaved(page, scene, "one two ");
    expect(!(await box(page)).nodes[scene].parent.startsWith("trash"), "the scene stays");
    const printed = await page.evaluate(() => {
      let prevented = null;
      window.addEventListener("keydown", (e) => (prevented = e.defaultPrevented), { once: true });
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "p", ctrlKey: true, bubbles: true, cancelable: true }));
      return prevented;
    });
    expect(printed === true, "Ctrl+P's default (print) is prevented");
    await page.keyboard.press("Escape"); // Ctrl+P opened quick open
    await page.keyboard.press("Control+/");
    await page.waitForSelector("#help:not([hidden])");
    const keys = await page.locator("#help .keys kbd").allTextContents();
    expect(keys.includes("Ctrl+Z / Ctrl+Shift+Z") && !keys.join(" ").includes("⌘"), `help keys: ${keys}`);
    await page.keyboard.press("Escape");
    await page.click(rowOf(scene));
    await page.keyboard.press("Control+Backspace");
    const project = await box(page);
    await until(async () => (await box(page)).nodes[scene].parent === project.trashId, "trashed from the binder");
  },

  // With typewriter scrolling on, a double-click selects the word under the
  // pointer and scrolls nothing; a key moving the caret still scrolls.
  async TypewriterLeavesClicks(page, address) {
    await page.setViewportSize({ width: 1200, height: 700 });
    const { chapter, scene } = await open(page, address);
    const lines = Array.from({ length: 40 }, (_, i) => `Line ${i} holds the word marker${i} and more.`);
    await call(page, "project.setContent", { id: scene, content: lines.join("\n") });
    await page.click(rowOf(chapter));
    await page.waitForSelector(`.flow ${surface(scene)}`);
    await until(async () => (await page.$$eval(`${surface(scene)} p`, (ps) => ps.length)) === 40, "40 lines");
    const scroller = () =>
      page.$eval(surface(scene), (el) => {
        let at = el.parentElement;
        while (at && !(at.scrollHeight > at.clientHeight && getComputedStyle(at).overflowY !== "visible")) at = at.parentElement;
        return at ? at.scrollTop : -1;
      });
    // A line low in the view, well away from the typewriter's third.
    const wordBox = await page.$eval(surface(scene), (el) => {
      const p = Array.from(el.children).find((c) => c.getBoundingClientRect().top > window.innerHeight * 0.6);
      const range = document.createRange();
      const text = p.firstChild;
      const at = text.textContent.indexOf("marker");
      range.setStart(text, at);
      range.setEnd(text, at + 3);
      const r = range.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, word: text.textContent.match(/marker\d+/)[0] };
    });
    const before = await scroller();
    await page.mouse.dblclick(wordBox.x, wordBox.y);
    const selected = await page.evaluate(() => document.getSelection().toString().trim());
    expect(selected === wordBox.word, `the word under the pointer: ${JSON.stringify(selected)}`);
    expect((await scroller()) === before, `no scroll on a click: ${before} then ${await scroller()}`);
    await page.keyboard.press("ArrowDown");
    await until(async () => (await scroller()) !== before, "a key moving the caret scrolls");
  },

  // The binder answers the keyboard: Down selects the next scene, Left goes
  // to its chapter and then folds it, Right unfolds it, Enter opens a scene
  // with the caret where it was, and a letter typed on a row is written there.
  async BinderKeyboardTree(page, address) {
    const { chapter, scene } = await open(page, address);
    const second = (await call(page, "cmd.newScene", { selection: scene })).select;
    await call(page, "project.setContent", { id: scene, content: "First." });
    await call(page, "project.setContent", { id: second, content: "Second." });
    await page.waitForSelector(rowOf(second));
    await page.click(rowOf(scene));
    await page.keyboard.press("ArrowDown");
    await until(async () => (await call(page, "kv.get", { key: "tavlo.sel" })).value === second, "Down selects the next scene");
    // The binder draws its rows again after the selection; the focus stays on the row.
    await until(() => page.$eval(rowOf(second), (b) => b === document.activeElement), "its row has the focus");
    await page.keyboard.type("!");
    await waitSaved(page, second, "Second.!");
    expect((await focusedDoc(page)) === second, "writing goes on in the scene");
    await page.click(rowOf(second));
    await page.keyboard.press("ArrowLeft");
    const focusedRow = () => page.evaluate(() => document.activeElement?.closest("li[data-id]")?.dataset.id ?? document.activeElement?.className);
    await until(async () => (await focusedRow()) === chapter, `Left goes to the chapter: ${await focusedRow()}`);
    await page.keyboard.press("ArrowLeft");
    await page.waitForSelector(rowOf(second), { state: "detached" });
    await page.keyboard.press("ArrowRight");
    await page.waitForSelector(rowOf(second));
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await until(async () => (await focusedDoc(page)) === scene, "Enter opens the scene in the editor");
    await page.keyboard.type(" Yes");
    await waitSaved(page, scene, "First. Yes");
    // "New chapter" puts the caret in its first scene, as "New scene" does.
    await page.click('[data-command="new-chapter"]');
    await until(async () => (await focusedDoc(page)) !== null && (await focusedDoc(page)) !== scene, "the caret in the new scene");
    const made = await focusedDoc(page);
    await page.keyboard.type("Begin");
    await waitSaved(page, made, "Begin");
  },

  // Typing that runs on undoes as one step.
  async TypingUndoesAsOneStep(page, address) {
    const { scene } = await open(page, address);
    await call(page, "project.setContent", { id: scene, content: "Hello." });
    await until(async () => (await page.textContent(surface(scene))) === "Hello.", "the text shown");
    await caretAtEnd(page, scene);
    await page.keyboard.type(" Undo me.", { delay: 30 });
    await waitSaved(page, scene, "Hello. Undo me.");
    await page.keyboard.press("Control+z");
    await waitSaved(page, scene, "Hello.");
  },

  // A scene opened from the trash says so; its restore puts it back in its chapter.
  async TrashNoteRestores(page, address) {
    const { project, chapter, scene } = await open(page, address);
    await call(page, "cmd.newScene", { selection: scene });
    await call(page, "cmd.trash", { id: scene, selection: scene });
    await page.waitForSelector("section.trash:not([hidden])");
    // Opened once the list shows its rows (the section is drawn again as they come).
    await until(async () => {
      if ((await page.getAttribute('[data-section="trash"]', "aria-expanded")) !== "true") await page.click('[data-section="trash"]');
      return (await page.$(rowOf(scene))) !== null;
    }, "the trash open with the scene");
    await page.click(rowOf(scene));
    await page.waitForSelector(`.trash-note:not([hidden])`);
    expect((await page.textContent(".trash-note p")) === en.trash_opened, "it says it is in the trash");
    await page.click(".trash-note .restore");
    await until(async () => (await box(page)).nodes[chapter].children[0] === scene, "back first in its chapter");
    await page.waitForSelector(".trash-note", { state: "hidden" });
    expect((await box(page)).nodes[project.inboxId].children.length === 0, "nothing in the inbox");
  },

  // Typing in a note does not move the place where it can be slipped in.
  async NotePlaceFromTheManuscript(page, address) {
    const { scene } = await open(page, address);
    await call(page, "project.setContent", { id: scene, content: "Before after." });
    await until(async () => (await page.textContent(surface(scene))) === "Before after.", "the text shown");
    await page.$eval(surface(scene), (el) => {
      el.focus();
      const text = el.querySelector("p").firstChild;
      document.getSelection().setBaseAndExtent(text, 7, text, 7);
    });
    await page.waitForTimeout(700); // the caret rests, and is stored
    await page.click(`.inbox .capture`);
    const note = await until(async () => (await focusedDoc(page)) !== null && (await focusedDoc(page)) !== scene, "the caret in the note")
      .then(() => focusedDoc(page));
    await page.keyboard.type("an idea ");
    await waitSaved(page, note, "an idea ");
    await page.waitForTimeout(700);
    await page.waitForSelector('[data-command="insert-at-caret"]');
    await page.click('[data-command="insert-at-caret"]');
    await waitSaved(page, scene, "Before an idea after.");
  },

  // What the writer says they are writing changes the binder's words and
  // the file menu at once; the scope hint follows a rename and goes when
  // another scope opens.
  async OffersFollowTheMode(page, address) {
    const { chapter, scene } = await open(page, address);
    await page.click(rowOf(chapter));
    const hint = await page.waitForSelector(".scope-hint:not([hidden])");
    await call(page, "cmd.rename", { id: chapter, title: "Arrival" });
    await until(async () => (await hint.textContent()).includes("“Arrival”"), "the hint follows the rename");
    await page.click(rowOf(scene));
    await page.waitForSelector(".scope-hint", { state: "hidden" });
    await page.click(`button[aria-label="${en.menu_more}"]`);
    await page.click('[data-command="settings"]');
    await page.click('[data-setting="mode"] button[data-value="script"]');
    await page.keyboard.press("Escape");
    await until(async () => (await page.textContent('[data-command="new-chapter"]')).includes(en.vocab_script_new_group), "new sequence");
    await page.click(`button[aria-label="${en.menu_more}"]`);
    await page.waitForSelector('[data-command="number-scenes"]:not([hidden])');
  },

  // A Hebrew line reads right to left, an English one left to right; ⌘S says it saved.
  async RightToLeftLines(page, address) {
    const { scene } = await open(page, address);
    await call(page, "project.setContent", { id: scene, content: "שלום עולם\nHello world" });
    await until(async () => (await page.$$(`${surface(scene)} p`)).length === 2, "two lines");
    const directions = await page.$$eval(`${surface(scene)} p`, (ps) => ps.map((p) => getComputedStyle(p).direction));
    expect(JSON.stringify(directions) === '["rtl","ltr"]', `directions: ${directions}`);
    await caretAtEnd(page, scene);
    await page.keyboard.press("Control+s");
    await until(async () => [en.st_saved_now, en.st_checkpoint_made].includes(await page.textContent(".status-line .message")), "⌘S says so");
  },

  // A 5,000-character title leaves the inspector's fields in view.
  async LongTitleWraps(page, address) {
    await page.setViewportSize({ width: 1300, height: 800 });
    const { scene } = await open(page, address);
    await call(page, "cmd.rename", { id: scene, title: "Long ".repeat(1000) });
    await page.click(`button[aria-label="${en.tt_inspector}"]`);
    await page.waitForSelector(".inspector textarea");
    const bottom = await page.$eval(".inspector textarea", (t) => t.getBoundingClientRect().bottom);
    expect(bottom < 800, `the synopsis field in view: ${bottom}`);
  },

  // The tab is named after the book, following its renames; the page has an
  // icon; the licences link takes the theme's colour.
  async BookTitleAndIcon(page, address) {
    const { project } = await open(page, address);
    await call(page, "cmd.rename", { id: project.rootId, title: "The Lighthouse" });
    await until(async () => (await page.title()) === "The Lighthouse — Velisk", "the title");
    const icon = await page.evaluate(async () => {
      const answer = await fetch("/favicon.ico");
      return { status: answer.status, type: answer.headers.get("content-type"), size: (await answer.arrayBuffer()).byteLength };
    });
    expect(icon.status === 200 && icon.type === "image/x-icon" && icon.size > 1000, `favicon: ${JSON.stringify(icon)}`);
    await call(page, "kv.set", { key: "tavlo.theme", value: "dark" });
    await page.reload();
    await ready(page);
    await page.click(`button[aria-label="${en.menu_more}"]`);
    await page.click('[data-command="settings"]');
    const colours = await page.$eval('[data-setting="notices"] a', (a) => [getComputedStyle(a).color, getComputedStyle(document.documentElement).getPropertyValue("--accent")]);
    expect(colours[0] !== "rgb(0, 0, 238)" && colours[0] !== "rgb(85, 26, 139)", `the link's colour: ${colours}`);
  },
};

runCase("ui mends", cases);
