// End-to-end tests of search, replace and quick open on `velisk serve` with a
// fresh data folder, in Debian's chromium. One case per run, named on the
// command line; each is checked again after a reload. Exits 77 (skipped)
// when chromium is not installed. With VELISK_ARTIFACTS set, the cases save
// the results, the find panel and quick open in the light and dark themes.
// usage: node search.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const kSearch = "input.search-field";
const kFind = "input.find-field";
const surface = (doc) => `.surface[data-doc="${doc}"]`;
const rowOf = (id) => `.binder li[data-id="${id}"] > .row`;

// The seeded chapter with its scene and a second scene, their texts set;
// resolves with the chapter's and the scenes' ids.
async function twoScenes(page, address, texts) {
  await page.goto(address);
  await ready(page);
  const { project } = await call(page, "project.full");
  const chapter = project.nodes[project.rootId].children[0];
  const first = project.nodes[chapter].children[0];
  const second = (await call(page, "cmd.newScene", { selection: first })).select;
  await call(page, "project.setContent", { id: first, content: texts[0] });
  await call(page, "project.setContent", { id: second, content: texts[1] });
  return { chapter, scenes: [first, second] };
}

// Waits until `check` (run in the page with `arg`) holds; the page's content
// policy forbids the evaluated strings of waitForFunction.
async function until(page, check, arg, what = "a condition") {
  for (let tries = 0; tries < 200; ++tries) {
    if (await page.evaluate(check, arg)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  expect(false, `timed out waiting for ${what}`);
}

const text = async (page, id) => (await call(page, "text.get", { doc: id })).content;

async function search(page, query) {
  await page.keyboard.press("Control+k");
  await until(page, (selector) => document.activeElement?.matches(selector), kSearch, "the search field's focus");
  await page.fill(kSearch, query);
}

async function shoot(page, name) {
  const artifacts = process.env.VELISK_ARTIFACTS;
  if (!artifacts) return;
  await page.screenshot({ path: join(artifacts, `${name}-light.png`) });
  await page.evaluate(() => (document.documentElement.dataset.theme = "dark"));
  await page.screenshot({ path: join(artifacts, `${name}-dark.png`) });
  await page.evaluate(() => (document.documentElement.dataset.theme = "light"));
}

// The text selected in the page, once it is `wanted`.
async function selectedText(page, wanted) {
  for (let tries = 0; tries < 100; ++tries) {
    const selected = await page.evaluate(() => document.getSelection()?.toString());
    if (selected === wanted) return selected;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return page.evaluate(() => document.getSelection()?.toString());
}

const cases = {
  // ⌘K, a query without its accent and ligature finds the scene; opening the
  // hit selects the match in the scene's text and offers the way back.
  async SearchAndOpenHit(page, address) {
    await page.setViewportSize({ width: 1280, height: 820 });
    const { scenes } = await twoScenes(page, address, [
      "Il pleuvait. Au village, l’été finissait ; son cœur battait encore.",
      "Rien à signaler %%penser au cœur%% ici.",
    ]);
    await call(page, "passage.label", { doc: scenes[0], start: 0, end: 12, name: "retour" });
    for (const pass of ["first", "after a reload"]) {
      await page.click(rowOf(scenes[1]));
      await search(page, "ete coeur");
      const hit = `.search-hit[data-id="${scenes[0]}"]`;
      await page.waitForSelector(hit);
      expect((await page.locator(".search-hit").count()) === 1, `${pass}: one hit (both words in the first scene)`);
      const marked = await page.locator(`${hit} mark`).allTextContents();
      expect(JSON.stringify(marked) === JSON.stringify(["été", "cœur"]), `${pass}: marks ${marked}`);
      await page.fill(kSearch, "coeur");
      await page.waitForSelector(`.search-hit[data-id="${scenes[1]}"][data-where="note"]`);
      expect((await page.textContent(`.search-hit[data-id="${scenes[1]}"] .hit-where`)) === en.found_in_note, `${pass}: in a note`);
      if (pass === "first") await shoot(page, "search-results");
      await page.click(hit);
      await page.waitForSelector(`${surface(scenes[0])}:focus`);
      const chosen = await selectedText(page, "cœur");
      expect(chosen === "cœur", `${pass}: the match is selected in the text: ${chosen}`);
      const back = page.locator(".crumb-back");
      const wantBack = fill(en.crumb_back, { name: "Scene 2" });
      // The crumb is drawn a moment after the scene opens (a busy machine is slow).
      await page
        .waitForFunction((want) => document.querySelector(".crumb-back")?.textContent === want, wantBack, { timeout: 5000 })
        .catch(() => undefined);
      expect((await back.textContent()) === wantBack, `${pass}: the way back: ${await back.textContent()}`);
      await back.click();
      await page.waitForSelector(`.view ${surface(scenes[1])}`);
      expect((await page.locator(".crumb-back").count()) === 0, `${pass}: the way back is taken`);
      // A query naming a passage label lists its passages.
      await search(page, "retour");
      const heading = fill(en.aria_passages_labeled, { name: "retour" });
      await page.waitForSelector(`.passages ul[aria-label="${heading}"] .search-hit`);
      await page.click(".passages .search-hit");
      const passage = await selectedText(page, "Il pleuvait.");
      expect(passage === "Il pleuvait.", `${pass}: the passage is selected: ${passage}`);
      await page.reload();
      await ready(page);
    }
  },

  // Replace-all of a whole word: chaton untouched, Chat keeps its capital;
  // one undo brings everything back, and the checkpoint is named for it.
  async ReplaceAllAndUndo(page, address) {
    const { scenes } = await twoScenes(page, address, ["Le chat dort. Chat noir, chaton. %%un chat%%", "Un chat passe."]);
    await search(page, "chat");
    const button = "button.replace-all";
    await page.waitForSelector(`${button}:text-is("${fill(en.btn_replace_n, { n: 3 })}")`);
    await page.fill("input.replace-field", "chien");
    await page.click(button);
    await page.waitForSelector(`.status-line .message:text-is("${fill(en.st_replaced_many, { n: 3, scenes: 2 })}")`);
    expect((await text(page, scenes[0])) === "Le chien dort. Chien noir, chaton. %%un chat%%", "the first scene's words replaced");
    expect((await text(page, scenes[1])) === "Un chien passe.", "and the second's");
    await page.waitForSelector(`${button}:text-is("${fill(en.btn_replace_n, { n: 0 })}")`);
    await page.reload();
    await ready(page);
    expect((await text(page, scenes[0])) === "Le chien dort. Chien noir, chaton. %%un chat%%", "replaced after a reload");
    await page.keyboard.press("Control+z");
    for (let i = 0; i < 50 && (await text(page, scenes[1])) !== "Un chat passe."; ++i) await page.waitForTimeout(100);
    expect((await text(page, scenes[0])) === "Le chat dort. Chat noir, chaton. %%un chat%%", "one undo takes the first back");
    expect((await text(page, scenes[1])) === "Un chat passe.", "and the second");
    await page.reload();
    await ready(page);
    expect((await text(page, scenes[1])) === "Un chat passe.", "undone after a reload");
    const { versions } = await call(page, "versions.list");
    const label = fill(en.cp_before_replace, { query: "chat", replacement: "chien" });
    expect(versions.some((v) => v.label === label), `the checkpoint "${label}"`);
  },

  // The review lists each occurrence with its excerpt; "seen" counts; replacing
  // one changes that one only.
  async ReviewOneByOne(page, address) {
    const { scenes } = await twoScenes(page, address, ["Un chat ici. Un chat là.", "Le chat du voisin."]);
    await search(page, "chat");
    await page.click("button.review-open");
    await page.waitForSelector(".occurrence:nth-child(3)");
    const count = () => page.textContent(".review-count");
    expect((await count()) === fill(en.lbl_occurrences_seen, { seen: 0, total: 3 }), "0 of 3 seen");
    await page.check(".occurrence:nth-child(1) input[type=checkbox]");
    await until(page, (w) => document.querySelector(".review-count")?.textContent === w,
      fill(en.lbl_occurrences_seen, { seen: 1, total: 3 }), "1 of 3 seen");
    await page.fill("input.replace-field", "chien");
    await page.click(".occurrence:nth-child(2) .replace-one");
    await until(page, () => document.querySelectorAll(".occurrence").length === 2, null, "two occurrences left");
    expect((await text(page, scenes[0])) === "Un chat ici. Un chien là.", "that occurrence only");
    await page.click(".occurrence:nth-child(2) .occurrence-row");
    const chosen = await selectedText(page, "chat");
    expect(chosen === "chat", `the occurrence is selected in its scene: ${chosen}`);
    expect(await page.$eval(surface(scenes[1]), (e) => e === document.activeElement), "in the second scene, focused");
    await page.reload();
    await ready(page);
    expect((await text(page, scenes[0])) === "Un chat ici. Un chien là.", "kept after a reload");
    await search(page, "chat");
    await page.click("button.review-open");
    await page.waitForSelector(".occurrence:nth-child(2)");
    expect((await page.locator(".occurrence").count()) === 2, "two left after a reload");
  },

  // ⌘F over the open chapter: the count, Enter through the matches of both
  // scenes with the highlight, wrapping; ⇧⌘F keeps the query; Esc closes.
  async FindAcrossScenes(page, address) {
    await page.setViewportSize({ width: 1280, height: 820 });
    const { chapter, scenes } = await twoScenes(page, address, ["Une ombre passa. L’Ombre revint.", "Pas d’ombre ici, sauf une pénombre."]);
    for (const pass of ["first", "after a reload"]) {
      await page.click(rowOf(chapter));
      await page.waitForSelector(`.flow ${surface(scenes[1])}`);
      await page.keyboard.press("Control+f");
      await until(page, (selector) => document.activeElement?.matches(selector), kFind, "the find field's focus");
      const placeholder = await page.getAttribute(kFind, "placeholder");
      expect(placeholder === fill(en.find_in, { name: "Chapter 1" }), `${pass}: placeholder ${placeholder}`);
      await page.fill(kFind, "ombre");
      const status = (wanted) => page.waitForSelector(`.find-status:text-is("${wanted}")`);
      await status(fill(en.find_found, { n: 4 }));
      await page.keyboard.press("Enter");
      await status(fill(en.find_count, { n: 1, total: 4 }));
      const painted = () => page.evaluate(() => (globalThis.CSS.highlights?.has("velisk-find") ? String(globalThis.CSS.highlights.get("velisk-find").values().next().value) : null));
      expect((await painted()) === "ombre", `${pass}: the first match painted`);
      expect(await page.$eval(kFind, (e) => e === document.activeElement), `${pass}: the focus stays in the field`);
      for (let i = 0; i < 3; ++i) await page.keyboard.press("Enter");
      await status(fill(en.find_count, { n: 4, total: 4 }));
      expect((await painted()) === "ombre", `${pass}: pénombre's part painted`);
      if (pass === "first") await shoot(page, "find-panel");
      await page.keyboard.press("Enter");
      await status(fill(en.find_count, { n: 1, total: 4 }));
      await page.keyboard.press("Shift+Enter");
      await status(fill(en.find_count, { n: 4, total: 4 }));
      await page.keyboard.press("Control+Shift+F");
      await page.waitForSelector(`${kFind}[placeholder="${en.find_in_book}"]`);
      expect((await page.inputValue(kFind)) === "ombre", `${pass}: the query is kept`);
      await page.keyboard.press("Escape");
      await page.waitForSelector(".find-panel", { state: "hidden" });
      expect((await painted()) === null, `${pass}: the highlight is gone`);
      if (pass === "first") {
        await page.reload();
        await ready(page);
      }
    }
  },

  // Under a blank field, the chips of the tags and linked names: one sets the
  // binder's filter, pressing it again clears it.
  async ChipsSetTheFilter(page, address) {
    await page.setViewportSize({ width: 1280, height: 820 });
    await twoScenes(page, address, ["La guerre #war, et [[Anna]] aussi.", "[[Anna]] revient. [[Boris]] non."]);
    for (const pass of ["first", "after a reload"]) {
      await page.waitForSelector('.search-chips .chip:text-is("#war")');
      const labels = await page.locator(".search-chips .chip").allTextContents();
      expect(JSON.stringify(labels) === JSON.stringify([en.q_untagged, "#war", "Anna", "Boris"]), `${pass}: chips ${labels}`);
      await page.click('.search-chips .chip:text-is("#war")');
      await page.waitForSelector('.filtered:not([hidden]) .filtered-rows li');
      expect((await page.locator(".filtered-rows li").count()) === 1, `${pass}: one scene tagged`);
      expect((await page.getAttribute('.search-chips .chip:text-is("#war")', "aria-pressed")) === "true", `${pass}: the chip is pressed`);
      await page.click('.search-chips .chip:text-is("#war")');
      await page.waitForSelector(".filtered", { state: "hidden" });
      await search(page, "anna");
      await page.waitForSelector(".search-chips", { state: "hidden" });
      if (pass === "first") {
        await page.reload();
        await ready(page);
      }
    }
  },

  // The inspector's "move to…" filters the folders by the fuzzy score; Enter
  // moves the scene to the best one.
  async MoveToPicker(page, address) {
    await page.setViewportSize({ width: 1280, height: 820 });
    const { scenes } = await twoScenes(page, address, ["Un.", "Deux."]);
    const other = (await call(page, "cmd.newChapter")).select;
    await call(page, "cmd.rename", { id: other, title: "Chapter 2" });
    for (const pass of ["first", "after a reload"]) {
      await page.click(rowOf(scenes[pass === "first" ? 0 : 1]));
      if (!(await page.isVisible('[data-command="move-to"]'))) await page.keyboard.press("Control+Shift+I");
      await page.click('[data-command="move-to"]');
      await page.fill(".move-field", "zzz");
      await page.waitForSelector(`.move-targets .empty:text-is("${en.move_target_empty}")`);
      await page.fill(".move-field", "ch2");
      await page.waitForSelector(`.move-targets button[data-id="${other}"]`);
      const first = await page.getAttribute(".move-targets li:first-child button", "data-id");
      expect(first === other, `${pass}: Chapter 2 comes first`);
      await page.keyboard.press("Enter");
      await page.waitForSelector(`.status-line .message:text-is("${en.st_moved}")`);
      const { project } = await call(page, "project.full");
      expect(project.nodes[other].children.includes(scenes[pass === "first" ? 0 : 1]), `${pass}: the scene is in Chapter 2`);
      if (pass === "first") {
        await page.reload();
        await ready(page);
      }
    }
  },

  // ⌘P: the scenes visited last first; typing a few letters ranks by title;
  // Enter opens the highlighted one.
  async QuickOpen(page, address) {
    await page.setViewportSize({ width: 1280, height: 820 });
    const { scenes } = await twoScenes(page, address, ["", ""]);
    await call(page, "cmd.rename", { id: scenes[1], title: "Arrival" });
    const third = (await call(page, "cmd.newScene", { selection: scenes[1] })).select;
    await call(page, "cmd.rename", { id: third, title: "Chapter 2 notes" });
    for (const pass of ["first", "after a reload"]) {
      await page.click(rowOf(third));
      await page.click(rowOf(scenes[1]));
      await page.click(rowOf(scenes[0]));
      await page.keyboard.press("Control+p");
      await page.waitForSelector(".quick-open .quick-field:focus");
      await until(page, (n) => document.querySelectorAll(".quick-list li").length === n, 3, "three docs");
      const order = await page.$$eval(".quick-list li", (rows) => rows.map((r) => r.dataset.id));
      expect(JSON.stringify(order) === JSON.stringify([scenes[1], third, scenes[0]]), `${pass}: recent first: ${order}`);
      await page.fill(".quick-field", "ch2");
      await until(page, () => document.querySelectorAll(".quick-list li").length === 1, null, "one doc");
      expect((await page.textContent(".quick-list li .quick-context")) === "Chapter 1", `${pass}: the context`);
      if (pass === "first") await shoot(page, "quick-open");
      await page.keyboard.press("Enter");
      await page.waitForSelector(".quick-open", { state: "hidden" });
      await page.waitForSelector(`${rowOf(third)}[aria-current="true"]`);
      await page.keyboard.press("Control+p");
      await page.fill(".quick-field", "zzz");
      await page.waitForSelector(`.quick-open .nothing-found:text-is("${en.nothing_found}")`);
      await page.keyboard.press("Escape");
      await page.waitForSelector(".quick-open", { state: "hidden" });
      if (pass === "first") {
        await page.reload();
        await ready(page);
      }
    }
  },
};

runCase("search", cases);
