// End-to-end tests of the writing editor on `velisk serve` with a fresh data
// folder, in Debian's chromium. One case per run, named on the command line.
// Exits 77 (skipped) when chromium is not installed.
// usage: node editor.mjs VELISK_EXECUTABLE CASE
import { Failure, call, en, expect, ready, runCase } from "./page_helpers.mjs";

// Waits until `probe` resolves to true (a wait, not a timing check).
async function until(probe, what, tries = 200) {
  for (let i = 0; i < tries; i++) {
    if (await probe()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Failure(`never: ${what}`);
}

const surface = (doc) => `.surface[data-doc="${doc}"]`;

// The text a surface shows: its paragraphs joined by line feeds.
const shownText = (page, doc) =>
  page.$eval(surface(doc), (el) => Array.from(el.children, (p) => p.textContent).join("\n"));

const savedText = async (page, doc) => (await call(page, "text.get", { doc })).content;

// Focuses a surface and puts the caret (or a selection) at text offsets.
function select(page, doc, start, end = start) {
  return page.$eval(
    surface(doc),
    (el, [start, end]) => {
      const point = (offset) => {
        let left = offset;
        for (const p of el.children) {
          const length = p.textContent.length;
          if (left <= length) {
            const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
            for (let t = walker.nextNode(); t; t = walker.nextNode()) {
              if (left <= t.length) return [t, left];
              left -= t.length;
            }
            return [p, 0];
          }
          left -= length + 1;
        }
        return [el, el.childNodes.length];
      };
      el.focus();
      const [a, ao] = point(start);
      const [b, bo] = point(end);
      document.getSelection().setBaseAndExtent(a, ao, b, bo);
    },
    [start, end],
  );
}

// The selection in the focused surface as {doc, start, end} offsets.
function caret(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const s = document.getSelection();
    if (!el?.classList.contains("surface") || !s.rangeCount) return null;
    const offset = (node, at) => {
      const range = document.createRange();
      range.setStart(el, 0);
      range.setEnd(node, at);
      const fragment = range.cloneContents();
      const paragraphs = fragment.querySelectorAll("p").length;
      return fragment.textContent.length + Math.max(0, paragraphs - 1);
    };
    const a = offset(s.anchorNode, s.anchorOffset);
    const f = offset(s.focusNode, s.focusOffset);
    return { doc: el.dataset.doc, start: Math.min(a, f), end: Math.max(a, f) };
  });
}

// Opens the served page with the writer already welcomed; resolves with the
// first scene's id once its surface is shown.
async function open(page, address, { welcomed = true } = {}) {
  await page.goto(address);
  await ready(page);
  if (welcomed) {
    await call(page, "kv.set", { key: "tavlo.welcomed", value: "1" });
    await page.reload();
    await ready(page);
  }
  const doc = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
  await page.waitForSelector(surface(doc));
  return doc;
}

// Replaces a scene's text from another connection and waits for the page to show it.
async function setText(page, doc, text) {
  await call(page, "project.setContent", { id: doc, content: text });
  await until(async () => (await page.$(surface(doc))) === null || (await shownText(page, doc)) === text, `the page shows ${JSON.stringify(text)}`);
}

async function waitSaved(page, doc, text) {
  await until(async () => (await savedText(page, doc)) === text, `saved ${JSON.stringify(text)}`);
}

// A chapter of two scenes, "Chapter 1" selected: resolves with the scene ids.
async function twoSceneChapter(page, first, texts) {
  const made = await call(page, "cmd.newScene", { selection: first });
  const second = made.select;
  await call(page, "project.setContent", { id: first, content: texts[0] });
  await call(page, "project.setContent", { id: second, content: texts[1] });
  await page.click('#binder li[data-kind="folder"] > .row');
  await page.waitForSelector(surface(second));
  await until(async () => (await shownText(page, second)) !== "", "the second scene's text");
  return second;
}

// Texts long enough for the book language to be guessed from them.
const kSamples = {
  fr:
    "Il était une fois une femme qui vivait dans une maison au bord de la mer. Elle avait un chien et un chat, " +
    "et tous les jours elle marchait sur la plage avec eux. Le matin, elle buvait son café et regardait les bateaux " +
    "qui passaient au loin. Elle ne savait pas encore que ce jour allait changer sa vie pour toujours, mais elle le " +
    "sentait dans le vent et dans la lumière de la mer.",
  de:
    "Es war einmal eine Frau, die in einem Haus am Meer lebte. Sie hatte einen Hund und eine Katze, und jeden Tag " +
    "ging sie mit ihnen am Strand spazieren. Am Morgen trank sie ihren Kaffee und sah die Schiffe, die in der Ferne " +
    "vorbeifuhren. Sie wusste noch nicht, dass dieser Tag ihr Leben für immer verändern würde, aber sie spürte es " +
    "im Wind und in der Luft, und das war nicht wenig für sie.",
  en: "",
};

const cases = {
  // Enter in the middle of a line adds one line feed at the caret and puts
  // the caret at the start of the new line.
  async EnterSplitsLine(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "It was a quiet morning.");
    await select(page, doc, 8);
    await page.keyboard.press("Enter");
    await waitSaved(page, doc, "It was a\n quiet morning.");
    expect((await shownText(page, doc)) === "It was a\n quiet morning.", "two paragraphs shown");
    const at = await caret(page);
    expect(at?.start === 9 && at.end === 9, `caret after the split: ${JSON.stringify(at)}`);
  },

  // A surface says what it is to assistive technology, shows the placeholder
  // when empty, and follows the autocorrect preference.
  async SurfaceAttributes(page, address) {
    const doc = await open(page, address);
    const attrs = await page.$eval(surface(doc), (el) => ({
      role: el.getAttribute("role"),
      multiline: el.getAttribute("aria-multiline"),
      readonly: el.getAttribute("aria-readonly"),
      label: el.getAttribute("aria-label"),
      placeholder: el.getAttribute("aria-placeholder"),
      shown: getComputedStyle(el, "::before").content,
      editable: el.contentEditable,
      spellcheck: el.spellcheck,
    }));
    const expected = {
      role: "textbox",
      multiline: "true",
      readonly: "false",
      label: "Scene 1",
      placeholder: en.editor_placeholder,
      shown: JSON.stringify(en.editor_placeholder),
      editable: "plaintext-only",
      spellcheck: true,
    };
    expect(JSON.stringify(attrs) === JSON.stringify(expected), `attributes: ${JSON.stringify(attrs)}`);
    await call(page, "kv.set", { key: "tavlo.autocorrect", value: "0" });
    await page.reload();
    await ready(page);
    const off = await page.$eval(surface(doc), (el) => [el.spellcheck, el.getAttribute("autocorrect"), el.getAttribute("autocapitalize")]);
    expect(JSON.stringify(off) === JSON.stringify([false, "off", "off"]), `autocorrect off: ${off}`);
  },

  // Typing in one paragraph leaves the others' elements untouched; a remote
  // change to another paragraph redraws only that one.
  async TypingRedrawsOneParagraph(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "One.\nTwo.\nThree.");
    await page.$$eval(`${surface(doc)} p`, (ps) => ps.forEach((p, i) => (p.dataset.mark = String(i))));
    await select(page, doc, "One.\nTwo".length);
    await page.keyboard.type(" more");
    await waitSaved(page, doc, "One.\nTwo more.\nThree.");
    const marks = () => page.$$eval(`${surface(doc)} p`, (ps) => ps.map((p) => p.dataset.mark ?? "new"));
    let kept = await marks();
    expect(kept[0] === "0" && kept[2] === "2", `paragraphs kept while typing: ${kept}`);
    await call(page, "text.splice", { doc, rev: (await call(page, "text.get", { doc })).rev, client: "other", splices: [{ at: 0, del: 4, ins: "First." }] });
    await until(async () => (await shownText(page, doc)) === "First.\nTwo more.\nThree.", "the remote change shown");
    kept = await marks();
    expect(kept[1] === "1" && kept[2] === "2", `paragraphs kept on a remote change: ${kept}`);
  },

  // Two paragraphs pasted from a word processor: their plain text with one
  // line feed between them, no formatting.
  async PasteTwoParagraphs(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "Before. After.");
    await select(page, doc, 8);
    await page.$eval(surface(doc), (el) => {
      const data = new DataTransfer();
      data.setData("text/plain", "First paragraph.\r\nSecond paragraph. ");
      data.setData("text/html", "<p><b>First</b> paragraph.</p><p><i>Second</i> paragraph. </p>");
      el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    const expected = "Before. First paragraph.\nSecond paragraph. After.";
    await waitSaved(page, doc, expected);
    expect((await page.$$(`${surface(doc)} b, ${surface(doc)} i`)).length === 0, "no formatting pasted");
    const at = await caret(page);
    expect(at?.start === expected.indexOf("After."), `caret after the paste: ${JSON.stringify(at)}`);
  },

  // Dashes and quotes as typed, in the book's language: English by default
  // (the interface's), French guessed from the text, German declared.
  async TypographyByLanguage(page, address) {
    const table = [
      ["en", "a-- b", "a\u2014 b"],
      ["en", "a--- b", "a--- b"],
      ["en", "\"Hi\" she said", "\u201cHi\u201d she said"],
      ["en", "it's", "it\u2019s"],
      ["fr", "\"Bonjour\"", "\u00ab\u00a0Bonjour\u00a0\u00bb"],
      ["fr", "\"Oui \"", "\u00ab\u00a0Oui\u00a0\u00bb"],
      ["fr", "a-- b", "a\u2014 b"],
      ["de", "a-- b", "a\u2013 b"],
      ["de", "\"Hallo\"", "\u201eHallo\u201c"],
    ];
    const doc = await open(page, address);
    const { rootId } = (await call(page, "project.full")).project;
    const books = {
      en: async () => "",
      fr: async () => {
        await call(page, "project.setContent", { id: doc, content: kSamples.fr });
        await page.reload();
        await ready(page);
        return `${kSamples.fr}\n`;
      },
      de: async () => {
        await call(page, "node.setMeta", { id: rootId, meta: { language: "de" } });
        return "";
      },
    };
    let prefix = null;
    let language = null;
    for (const [lang, typed, expected] of table) {
      if (lang !== language) {
        prefix = await books[lang]();
        await page.waitForSelector(`.write[lang="${lang}"] ${surface(doc)}`);
        language = lang;
      }
      await setText(page, doc, prefix);
      await select(page, doc, prefix.length);
      await page.keyboard.type(typed);
      await waitSaved(page, doc, prefix + expected).catch(async () => {
        throw new Failure(`${lang} ${JSON.stringify(typed)} gave ${JSON.stringify((await savedText(page, doc)).slice(prefix.length))}`);
      });
    }
  },

  // Backspace at the start of the second scene of a chapter moves to the end
  // of the first; no text changes.
  async BackspaceBetweenScenes(page, address) {
    const first = await open(page, address);
    const second = await twoSceneChapter(page, first, ["The first scene.", "The second scene."]);
    await select(page, second, 0);
    await page.keyboard.press("Backspace");
    const at = await caret(page);
    expect(at?.doc === first && at.start === "The first scene.".length, `caret: ${JSON.stringify(at)}`);
    await page.keyboard.type("!");
    await waitSaved(page, first, "The first scene.!");
    expect((await savedText(page, second)) === "The second scene.", "the second scene is unchanged");
  },

  // ⌘I outside emphasis gives "**" with the caret between; inside a span it
  // removes the span's markers.
  async ItalicToggle(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "A word");
    await select(page, doc, 2);
    await page.keyboard.press("Control+i");
    await waitSaved(page, doc, "A **word");
    await page.keyboard.type("bold");
    await waitSaved(page, doc, "A *bold*word");
    const italic = await page.$eval(`${surface(doc)} em`, (e) => e.textContent);
    expect(italic === "bold", `the italic run: ${italic}`);
    const markers = await page.$$eval(`${surface(doc)} .mk`, (els) => els.map((e) => e.textContent).join(""));
    expect(markers === "**", `dimmed markers: ${markers}`);
    await page.keyboard.press("Control+i");
    await waitSaved(page, doc, "A boldword");
    const at = await caret(page);
    expect(at?.start === 6, `the caret stays on the same character: ${JSON.stringify(at)}`);
    expect((await page.$(`${surface(doc)} em`)) === null, "no italic left");
  },

  // In a French book, a scene without the focus shows a narrow no-break space
  // before "?"; the stored text keeps what was typed; focusing shows it raw.
  async FrenchDisplaySpacing(page, address) {
    const first = await open(page, address);
    const second = await twoSceneChapter(page, first, [kSamples.fr, "Vraiment ? Oui."]);
    await page.reload();
    await ready(page);
    await page.waitForSelector(surface(second));
    await until(async () => (await shownText(page, second)) === "Vraiment\u202f? Oui.", "the spaced display");
    expect((await savedText(page, second)) === "Vraiment ? Oui.", "the stored text is as typed");
    await page.click(surface(second));
    await until(async () => (await shownText(page, second)) === "Vraiment ? Oui.", "the raw text once focused");
  },

  // A new scene made from the binder opens with the caret in it, ready to type.
  async NewSceneTakesTheCaret(page, address) {
    const first = await open(page, address);
    await page.click('[data-command="new-scene"]');
    await until(async () => {
      const at = await caret(page);
      return at !== null && at.doc !== first && at.start === 0;
    }, "the caret in the new scene");
    const doc = (await caret(page)).doc;
    await page.keyboard.type("It rained.");
    await waitSaved(page, doc, "It rained.");
  },

  // ⌥⌘↓ moves to the next scene of the flow; ⌥⇧⌘↓ opens the caret's scene
  // alone; ⌥⇧⌘↑ opens its chapter again, the caret kept.
  async ScopeKeys(page, address) {
    const first = await open(page, address);
    const second = await twoSceneChapter(page, first, ["The first scene.", "The second scene."]);
    await select(page, first, 3);
    await page.keyboard.press("Control+Alt+ArrowDown");
    const moved = await caret(page);
    expect(moved?.doc === second && moved.start === 0, `the next scene's start: ${JSON.stringify(moved)}`);
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Control+Alt+Shift+ArrowDown");
    await page.waitForSelector(`#binder li[data-id="${second}"] > .row[aria-current="true"]`);
    await page.waitForSelector(`.page.single ${surface(second)}`);
    await page.keyboard.press("Control+Alt+Shift+ArrowUp");
    await page.waitForSelector('#binder li[data-kind="folder"] > .row[aria-current="true"]');
    await page.waitForSelector(`.flow ${surface(first)}`);
    await until(async () => {
      const at = await caret(page);
      return at?.doc === second && at.start === 1;
    }, `the caret kept in the second scene: ${JSON.stringify(await caret(page))}`);
    // One scene open: ⌥⌘↑ opens the previous one, still writing.
    await page.click(`#binder li[data-id="${second}"] > .row`);
    await select(page, second, 2);
    await page.keyboard.press("Control+Alt+ArrowUp");
    await page.waitForSelector(`#binder li[data-id="${first}"] > .row[aria-current="true"]`);
    await until(async () => (await caret(page))?.doc === first, "writing in the previous scene");
  },

  // Above a single scene: its tags, and the scenes citing it (choosing one
  // selects it).
  async LinksBar(page, address) {
    const first = await open(page, address);
    const made = await call(page, "cmd.newScene", { selection: first });
    await call(page, "project.setContent", { id: made.select, content: "Back at the harbour #harbour #night, as in [[Scene 1]]." });
    await page.click(`#binder li[data-id="${first}"] > .row`);
    const citation = await page.waitForSelector(".links-bar:not([hidden]) .citation");
    const cited = await page.textContent(".links-bar");
    expect(cited === `${en.lbl_cited_by}Scene 2`, `the links bar of Scene 1: ${cited}`);
    await citation.click();
    await page.waitForSelector(`${surface(made.select)}`);
    const tags = await page.$$eval(".links-bar .tag", (els) => els.map((e) => e.textContent));
    expect(JSON.stringify(tags) === JSON.stringify(["#harbour", "#night"]), `tags: ${tags}`);
  },

  // With nothing selected, a narrow window offers to open the manuscript.
  async NothingSelectedOnPhone(page, address) {
    await page.setViewportSize({ width: 390, height: 760 });
    await open(page, address);
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("Control+Backspace"); // the selected scene goes to the trash
    await page.waitForSelector(`.write .empty-state:text-is("${en.empty_editor}")`);
    await page.click(`.write .empty-open:text-is("${en.empty_editor_open}")`);
    await page.waitForSelector(".shell.drawer-open");
  },

  // A passage selected in a single scene is labelled from the status line.
  async LabelPassage(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "The rain fell. Anna came home.");
    await select(page, doc, 15, 29);
    await page.click('[data-command="label-passage"]');
    await page.fill(`.passage-field[aria-label="${en.aria_passage_label}"]`, "return");
    await page.keyboard.press("Enter");
    await page.waitForSelector(`.status-line .message:text-is("${en.st_passage_labeled.replace("{name}", "return")}")`);
    expect(JSON.stringify((await call(page, "passage.names")).names) === '["return"]', "the label is in the box");
    expect((await savedText(page, doc)) === "The rain fell. Anna came home.", "the text is unchanged");
  },

  // On a phone, the row above the keyboard toggles italics without taking
  // the focus, and hides the keyboard.
  async PhoneKeyboardRow(page, address) {
    await page.setViewportSize({ width: 390, height: 760 });
    const doc = await open(page, address);
    await setText(page, doc, "A word");
    // No keyboard before a text has the focus: no row either.
    const rowSelector = `.keyboard-row[aria-label="${en.aria_kbrow}"]`;
    await page.waitForSelector(rowSelector, { state: "hidden" });
    await select(page, doc, 2);
    const row = await page.waitForSelector(rowSelector, { state: "visible" });
    await page.click('.keyboard-row [data-key="italic"]');
    await waitSaved(page, doc, "A **word");
    expect((await caret(page))?.start === 3, "the caret between the markers, still in the text");
    await page.click('.keyboard-row [data-key="hide"]');
    expect((await caret(page)) === null, "the text no longer has the focus");
    // Without a keyboard the row goes, and leaves the status line in view.
    await row.waitForElementState("hidden");
    await page.click(`.surface[data-doc="${doc}"]`);
    await row.waitForElementState("visible");
  },

  // An input method's composition is left alone while it runs, even when a
  // change from elsewhere arrives meanwhile; both end in the text.
  async CompositionWithRemoteChange(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "Tokyo");
    await select(page, doc, 5);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: " to", selectionStart: 3, selectionEnd: 3 });
    await cdp.send("Input.imeSetComposition", { text: " tou", selectionStart: 4, selectionEnd: 4 });
    await call(page, "text.splice", { doc, rev: (await call(page, "text.get", { doc })).rev, client: "other", splices: [{ at: 0, del: 0, ins: "In " }] });
    await cdp.send("Input.imeSetComposition", { text: " touk", selectionStart: 5, selectionEnd: 5 });
    await cdp.send("Input.insertText", { text: " 東京" });
    await waitSaved(page, doc, "In Tokyo 東京");
    await until(async () => (await shownText(page, doc)) === "In Tokyo 東京", "the page shows both");
    await page.keyboard.type("!");
    await waitSaved(page, doc, "In Tokyo 東京!");
  },

  // Scenes chosen with ⌘ in the binder open as one flow, each under its chapter.
  async SelectedScenesFlow(page, address) {
    const first = await open(page, address);
    const chapter = await call(page, "cmd.newChapter");
    const { project } = await call(page, "project.full");
    const third = project.nodes[chapter.select].children[0];
    await page.click(`#binder li[data-id="${first}"] > .row`);
    await page.click(`#binder li[data-id="${third}"] > .row`, { modifiers: ["Control"] });
    await page.waitForSelector(`.flow ${surface(third)}`);
    const headings = await page.$$eval(".flow .chapter-title", (els) => els.map((e) => e.textContent));
    expect(JSON.stringify(headings) === JSON.stringify(["Chapter 1", "Chapter 2"]), `chapter rows: ${headings}`);
    expect((await page.$$(".flow .surface")).length === 2, "two scenes in the flow");
  },

  // The first chapter opened says how to open more or less, once.
  async ScopeHintOnce(page, address) {
    await open(page, address);
    await page.click('#binder li[data-kind="folder"] > .row');
    const hint = await page.waitForSelector(".scope-hint:not([hidden])");
    const text = await hint.$eval("p", (p) => p.textContent);
    expect(text === en.scope_hint.replace("{name}", "Chapter 1"), `the hint: ${text}`);
    await page.click(`.scope-hint button[aria-label="${en.help_close}"]`);
    await page.waitForSelector(".scope-hint", { state: "hidden" });
    await page.reload();
    await ready(page);
    await page.waitForSelector(".flow .surface");
    expect(await page.$eval(".scope-hint", (e) => e.hidden), "never shown again");
  },

  // 200 characters typed in one burst are all saved, in order.
  async BurstSurvivesReload(page, address) {
    const doc = await open(page, address);
    await select(page, doc, 0);
    const burst = Array.from({ length: 200 }, (_, i) => "abcdefghij klmnopqrstuvwxyz"[i % 27]).join("");
    await page.keyboard.type(burst);
    await waitSaved(page, doc, burst);
    await page.reload();
    await ready(page);
    await page.waitForSelector(surface(doc));
    expect((await shownText(page, doc)) === burst, "the burst after a reload");
  },

  // A book opened whole: the texts come after the tree. While the last
  // scene's text is held back on its way, that scene has no editor and what
  // is typed goes nowhere; once it comes, the scene shows its own text and a
  // letter typed at its end lands there, nowhere else.
  async LongBookTexts(page, address) {
    const first = await open(page, address);
    // Longer than what a launch asks first: the others come afterwards.
    const long = Array.from({ length: 800 }, (_, i) => `Line ${i} of the long first scene, written out.`).join("\n");
    await call(page, "project.setContent", { id: first, content: long });
    const scenes = [first];
    for (let i = 1; i <= 12; i++) {
      scenes.push((await call(page, "cmd.newScene", { selection: scenes.at(-1) })).select);
      await call(page, "project.setContent", { id: scenes.at(-1), content: `Scene ${i + 1} text.` });
    }
    const last = scenes.at(-1);
    const { project } = await call(page, "project.full", { texts: false });
    expect(project.nodes[last].content === undefined && project.nodes[last].length === "Scene 13 text.".length, "the outline");
    await call(page, "kv.set", { key: "tavlo.sel", value: project.rootId });
    // The answers bringing the last scene's text wait until released.
    const waiting = [];
    let release = null;
    const released = new Promise((resolve) => (release = resolve));
    await page.routeWebSocket(/\/ws(\?|$)/, (ws) => {
      const server = ws.connectToServer();
      const held = new Set();
      ws.onMessage((text) => {
        const message = JSON.parse(text);
        if (message.m === "text.get" && message.p?.docs?.includes(last)) held.add(message.id);
        server.send(text);
      });
      server.onMessage((text) => {
        const id = JSON.parse(text).id;
        if (!held.has(id)) return ws.send(text);
        waiting.push(id);
        void released.then(() => ws.send(text));
      });
    });
    await page.reload();
    await ready(page);
    await page.waitForSelector(`.flow ${surface(first)}`);
    expect((await shownText(page, first)) === long, "the first scene's text, whole");
    await page.$eval("section.view", (view) => (view.scrollTop = view.scrollHeight));
    await until(async () => waiting.length > 0, "the last scene's text asked");
    const holder = `.flow [data-scene="${last}"]`;
    await page.click(holder);
    await page.keyboard.type("x");
    expect((await page.$(surface(last))) === null, "no editor before its text");
    release();
    await page.waitForSelector(`.flow ${surface(last)}`);
    await until(async () => (await shownText(page, last)) === "Scene 13 text.", "the last scene's own text");
    await select(page, last, "Scene 13 text.".length);
    await page.keyboard.type("!");
    await waitSaved(page, last, "Scene 13 text.!");
    expect((await savedText(page, first)) === long, "the first scene untouched");
    expect((await savedText(page, scenes[6])) === "Scene 7 text.", "a scene between untouched");
  },

  // Keys typed at full speed and a reload at once, twenty times: every
  // character reaches the core, in order (the last ones as the page goes).
  async KeysJustBeforeAReload(page, address) {
    const doc = await open(page, address);
    let expected = "";
    for (let round = 0; round < 20; round++) {
      await select(page, doc, expected.length);
      const burst = Array.from({ length: 50 }, (_, i) => "abcdefghijklmnopqrstuvwxyz"[(i + round) % 26]).join("");
      await page.keyboard.type(burst);
      expected += burst;
      await page.reload();
      await ready(page);
      await page.waitForSelector(surface(doc));
      await until(async () => (await savedText(page, doc)) === expected, `round ${round}: all ${expected.length} characters kept`, 60);
      await until(async () => (await shownText(page, doc)) === expected, `round ${round}: the page shows them`, 60);
    }
  },

  // Another device types in the same scene while the writer types: both
  // pages end with the same text, holding both edits.
  async RemoteChangeWhileTyping(page, address, browser) {
    const doc = await open(page, address);
    await setText(page, doc, "middle");
    const other = await browser.newPage();
    await other.goto(address);
    await ready(other);
    await other.waitForSelector(surface(doc));
    await select(page, doc, "middle".length);
    await select(other, doc, 0);
    await Promise.all([page.keyboard.type(" and the end"), other.keyboard.type("the start and ")]);
    const expected = "the start and middle and the end";
    await waitSaved(page, doc, expected);
    await until(async () => (await shownText(page, doc)) === expected, `this page shows ${expected}`);
    await until(async () => (await shownText(other, doc)) === expected, `the other page shows ${expected}`);
    await other.close();
  },

  // A first launch, then the letter a typed anywhere: the first scene holds
  // "a" with the caret after it.
  async FirstLetterStartsWriting(page, address) {
    const doc = await open(page, address, { welcomed: false });
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("a");
    await waitSaved(page, doc, "a");
    const at = await caret(page);
    expect(at?.doc === doc && at.start === 1, `caret: ${JSON.stringify(at)}`);
    expect((await call(page, "kv.get", { key: "tavlo.welcomed" })).value === "1", "the writer is welcomed");
  },

  // ⌘Z runs the model's undo: a deleted word comes back and the caret goes
  // back where it was.
  async UndoPutsCaretBack(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "One big day");
    await select(page, doc, 4, 8);
    await page.keyboard.press("Backspace");
    await waitSaved(page, doc, "One day");
    await page.keyboard.press("Control+z");
    await waitSaved(page, doc, "One big day");
    await until(async () => (await shownText(page, doc)) === "One big day", "the word shown again");
    await until(async () => (await caret(page))?.start === 8, "the caret after the word");
    // The platform's edit menu asks for its own undo: the model's runs instead.
    await page.keyboard.type("!");
    await waitSaved(page, doc, "One big !day");
    const refused = await page.$eval(surface(doc), (el) =>
      !el.dispatchEvent(new InputEvent("beforeinput", { inputType: "historyUndo", bubbles: true, cancelable: true })));
    expect(refused, "the platform's undo is refused");
    await waitSaved(page, doc, "One big day");
  },

  // While a past version is shown the surface takes no edit; copying works.
  async ReadOnlyRefusesEdits(page, address) {
    const doc = await open(page, address);
    await setText(page, doc, "Then.");
    const { id } = await call(page, "versions.mark", { label: "draft" });
    await setText(page, doc, "Now.");
    await call(page, "versions.view", { id });
    await page.waitForSelector(`${surface(doc)}[aria-readonly="true"]`);
    await until(async () => (await shownText(page, doc)) === "Then.", "the past text shown");
    await select(page, doc, 0, 4);
    await page.keyboard.type("x");
    await page.keyboard.press("Enter");
    const copied = await page.$eval(surface(doc), (el) => {
      const data = new DataTransfer();
      el.dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }));
      return data.getData("text/plain");
    });
    expect(copied === "Then", `copied: ${copied}`);
    expect((await shownText(page, doc)) === "Then.", `the past text is unchanged: ${await shownText(page, doc)}`);
    await call(page, "versions.present");
    await until(async () => (await shownText(page, doc)) === "Now.", "the present text again");
    expect((await savedText(page, doc)) === "Now.", "nothing was written");
  },
};

runCase("ui editor", cases, { firstLaunch: true });
