// End-to-end tests of the board ("shape", lens "board") on `velisk serve` with
// a fresh data folder, in Debian's chromium. One case per run, named on the
// command line; each checks what it did again after a reload. Exits 77
// (skipped) when chromium is not installed. With VELISK_ARTIFACTS set, the
// first case saves the board in its light and dark themes and at a phone's
// width.
// usage: node board.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const kTexts = ["Rain on the pier at dawn.", "She waits for the ferry.", "The ferry never comes, and she walks home."];

// The seeded chapter with three scenes of known text; resolves with the
// chapter's id and the scenes' ids in order.
async function seedChapter(page, address) {
  await page.goto(address);
  await ready(page);
  const { project } = await call(page, "project.full");
  const chapter = project.nodes[project.rootId].children[0];
  const scenes = [project.nodes[chapter].children[0]];
  for (let i = 1; i < kTexts.length; i++) scenes.push((await call(page, "cmd.newScene", { selection: scenes[i - 1] })).select);
  for (let i = 0; i < kTexts.length; i++) await call(page, "project.setContent", { id: scenes[i], content: kTexts[i] });
  return { chapter, scenes };
}

// Opens the board with the node `id` selected (its chapter is the board).
async function openBoard(page, id) {
  await call(page, "kv.set", { key: "tavlo.sel", value: id });
  await call(page, "kv.set", { key: "tavlo.view", value: "board" });
  await page.reload();
  await ready(page);
  await page.waitForSelector('.view[data-view="board"] .board:not([aria-busy])');
}

const cardIds = (page) => page.locator(".cards > .board-card").evaluateAll((cards) => cards.map((c) => c.dataset.id));
const sameList = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const nodeOf = async (page, id) => (await call(page, "project.full")).project.nodes[id];

async function waitFor(what, check) {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out: ${what}`);
}

const cases = {
  // The cards show their title, synopsis and words; the chips choose the
  // fields, and with only the label chosen a card shows its dot and title,
  // again after a reload.
  async CardsAndTheirFields(page, address) {
    await page.setViewportSize({ width: 1280, height: 860 });
    const { scenes } = await seedChapter(page, address);
    await call(page, "node.setMeta", { id: scenes[1], meta: { synopsis: "She waits.", status: "draft", label: "prune" } });
    await openBoard(page, scenes[0]);
    expect(sameList(await cardIds(page), scenes), "a card per scene, in order");
    const second = `.board-card[data-id="${scenes[1]}"]`;
    const shownTitle = await page.textContent(`${second} .card-title`);
    expect(shownTitle === "Scene 2", `the display title: ${shownTitle}`);
    expect((await page.inputValue(`${second} .card-synopsis`)) === "She waits.", "the synopsis");
    expect((await page.textContent(`${second} .card-words`)) === fill(en.card_words, { n: 5 }), "the words");
    expect(await page.isHidden(`${second} .card-status`), "no status by default");
    expect((await page.getAttribute(`.board-card[data-id="${scenes[0]}"] .card-synopsis`, "placeholder")) === en.synopsis_placeholder, "the placeholder");
    expect((await page.getAttribute(".card-fields", "aria-label")) === en.tt_card_fields, "the chips' group");
    expect((await page.locator(`button:text-is("${en.btn_board_free}")`).count()) === 0, "no free board chip yet");
    const artifacts = process.env.VELISK_ARTIFACTS;
    if (artifacts) {
      await page.click('.chip[data-field="status"]');
      await page.click('.chip[data-field="label"]');
      await page.waitForSelector(`${second} .card-dot:not([hidden])`);
      await page.screenshot({ path: join(artifacts, "board-light.png") });
      await page.evaluate(() => (document.documentElement.dataset.theme = "dark"));
      await page.screenshot({ path: join(artifacts, "board-dark.png") });
      await page.evaluate(() => (document.documentElement.dataset.theme = "light"));
      await page.setViewportSize({ width: 390, height: 800 });
      await page.waitForTimeout(600); // the layout settles
      await page.screenshot({ path: join(artifacts, "board-phone.png") });
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.click('.chip[data-field="status"]');
      await page.click('.chip[data-field="label"]');
    }
    for (const field of ["synopsis", "words", "label"]) await page.click(`.chip[data-field="${field}"]`);
    const onlyLabel = async () => {
      await page.waitForSelector('.chip[data-field="label"][aria-pressed="true"]');
      await page.waitForSelector('.chip[data-field="synopsis"][aria-pressed="false"]');
      const dot = page.locator(`${second} .card-dot`);
      expect(await dot.isVisible(), "the label's dot");
      const colour = await dot.evaluate((d) => getComputedStyle(d).backgroundColor);
      expect(colour === "rgb(122, 86, 112)", `the tone's light colour: ${colour}`);
      for (const part of [".card-synopsis", ".card-words", ".card-status"]) {
        expect(await page.isHidden(`${second} ${part}`), `no ${part}`);
      }
      expect(await page.isHidden(`.board-card[data-id="${scenes[0]}"] .card-dot`), "no dot without a label");
    };
    await onlyLabel();
    await page.reload();
    await ready(page);
    await page.waitForSelector('.board:not([aria-busy])');
    await onlyLabel();
  },

  // Dragging a card onto another puts it just before; onto a folder's card,
  // into it at its end; ⇧⌘↓ moves the focused card down. Every word stays and
  // the order holds after a reload.
  async DragAndMove(page, address) {
    const { chapter, scenes } = await seedChapter(page, address);
    const folder = (await call(page, "cmd.newChapter")).select;
    await call(page, "cmd.dropOnto", { id: folder, target: chapter }); // a folder inside the chapter
    await openBoard(page, scenes[0]);
    expect(sameList(await cardIds(page), [...scenes, folder]), "the scenes, then the folder");
    if (process.env.VELISK_ARTIFACTS) await page.screenshot({ path: join(process.env.VELISK_ARTIFACTS, "board-folder.png") });
    const handle = (id) => `.board-card[data-id="${id}"] .card-title`;
    await page.dragAndDrop(handle(scenes[2]), `.board-card[data-id="${scenes[0]}"]`);
    await waitFor("the drop", async () => sameList(await cardIds(page), [scenes[2], scenes[0], scenes[1], folder]));
    await page.dragAndDrop(`.board-card[data-id="${scenes[1]}"] .card-words`, `.board-card[data-id="${folder}"]`); // by its body
    await waitFor("into the folder", async () => sameList(await cardIds(page), [scenes[2], scenes[0], folder]));
    expect((await nodeOf(page, scenes[1])).parent === folder, "the scene went into the folder");
    expect((await nodeOf(page, scenes[1])).content === kTexts[1], "with every word");

    await page.focus(`.board-card[data-id="${scenes[2]}"]`);
    await page.keyboard.press("Control+Shift+ArrowDown");
    await waitFor("⇧⌘↓", async () => sameList(await cardIds(page), [scenes[0], scenes[2], folder]));
    expect(await page.evaluate((id) => document.activeElement?.closest(".board-card")?.dataset.id === id, scenes[2]), "the focus stays on the moved card");
    await page.keyboard.press("Control+Shift+ArrowUp");
    await page.keyboard.press("Control+Shift+ArrowUp"); // already first: nothing
    await waitFor("⇧⌘↑", async () => sameList(await cardIds(page), [scenes[2], scenes[0], folder]));

    await page.dragAndDrop(handle(folder), `.board-card[data-id="${scenes[2]}"]`);
    await waitFor("the folder before the first scene", async () => sameList(await cardIds(page), [folder, scenes[2], scenes[0]]));
    await page.reload();
    await ready(page);
    await page.waitForSelector('.board:not([aria-busy])');
    expect(sameList(await cardIds(page), [folder, scenes[2], scenes[0]]), "the order after a reload");
    for (const [id, text] of [[scenes[0], kTexts[0]], [scenes[2], kTexts[2]]]) {
      expect((await nodeOf(page, id)).content === text, "every word of the moved scenes");
    }

    // The folder's open button, or Enter on its card, enters it; the way up comes back.
    expect((await page.getAttribute(handle(folder), "title")) === en.tt_enter_folder, "the folder's open button");
    const inside = (await nodeOf(page, folder)).children; // its own first scene, then the one dropped
    expect(inside.length === 2 && inside[1] === scenes[1], "the folder's scenes");
    const top = [folder, scenes[2], scenes[0]];
    for (const enter of [() => page.click(handle(folder)), () => page.focus(`.board-card[data-id="${folder}"]`).then(() => page.keyboard.press("Enter"))]) {
      await enter();
      await waitFor("inside the folder", async () => sameList(await cardIds(page), inside));
      await page.click(".board-up");
      await waitFor("back up", async () => sameList(await cardIds(page), top));
    }
  },

  // A synopsis typed on a card is saved; once the scene's text changes the
  // card says "changed since", and "still true" takes the mark away, after
  // a reload too. While a past version is shown nothing can be edited.
  async SynopsisChangedAndStillTrue(page, address) {
    const { scenes } = await seedChapter(page, address);
    await openBoard(page, scenes[0]);
    const card = `.board-card[data-id="${scenes[0]}"]`;
    await page.fill(`${card} .card-synopsis`, "  Dawn at the pier. ");
    await waitFor("the synopsis saved", async () => (await nodeOf(page, scenes[0])).meta?.synopsis === "Dawn at the pier.");
    expect(await page.isHidden(`${card} .card-changed`), "up to date");
    await call(page, "project.setContent", { id: scenes[0], content: "Rain on the pier at noon." });
    await page.waitForSelector(`${card} .card-changed:not([hidden])`);
    expect((await page.textContent(`${card} .card-changed-mark`)) === en.synopsis_changed, "changed since");
    expect((await page.getAttribute(`${card} .card-changed-mark`, "title")) === en.synopsis_changed_hint, "its hint");
    await page.reload();
    await ready(page);
    await page.waitForSelector(`${card} .card-changed:not([hidden])`);
    if (process.env.VELISK_ARTIFACTS) await page.screenshot({ path: join(process.env.VELISK_ARTIFACTS, "board-changed.png") });
    await page.click(`${card} .card-still-true`);
    await page.waitForSelector(`${card} .card-changed[hidden]`, { state: "attached" });
    await page.reload();
    await ready(page);
    await page.waitForSelector('.board:not([aria-busy])');
    expect(await page.isHidden(`${card} .card-changed`), "still up to date after a reload");
    expect((await page.inputValue(`${card} .card-synopsis`)) === "Dawn at the pier.", "the synopsis after a reload");

    const version = (await call(page, "versions.mark", { label: "before" })).id;
    await call(page, "project.setContent", { id: scenes[0], content: "Rain again." });
    await call(page, "versions.view", { id: version });
    await page.reload();
    await ready(page);
    await page.waitForSelector(".board.read-only");
    if (process.env.VELISK_ARTIFACTS) await page.screenshot({ path: join(process.env.VELISK_ARTIFACTS, "board-read-only.png") });
    expect(await page.$eval(`${card} .card-synopsis`, (box) => box.readOnly), "the synopsis is read-only");
    expect((await page.getAttribute(card, "draggable")) === "false", "cards cannot be dragged");
  },
};

runCase("ui board", cases);
