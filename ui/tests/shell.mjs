// End-to-end tests of the window's frame on `velisk serve` with a fresh data
// folder, in Debian's chromium. One case per run, named on the command line.
// Exits 77 (skipped) when chromium is not installed. With VELISK_ARTIFACTS
// set, the preferences case saves the window in its light and dark themes.
// usage: node shell.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, fill, messages, ready, runCase } from "./page_helpers.mjs";

const cases = {
  // The binder lists the seeded box; the verbs switch the view.
  async SeededBox(page, address) {
    await page.goto(address);
    await ready(page);
    const chapter = page.locator('#binder li[data-kind="folder"] > .row').first();
    const scene = page.locator('#binder li[data-kind="doc"] > .row').first();
    const titleOf = (row) => row.locator(".title").textContent();
    expect((await titleOf(chapter)) === "Chapter 1", `chapter row: ${await titleOf(chapter)}`);
    expect((await titleOf(scene)) === "Scene 1", `scene row: ${await titleOf(scene)}`);
    expect((await scene.getAttribute("aria-current")) === "true", "the first scene is selected at start");
    const verbs = await page.locator(".verbs button").allTextContents();
    expect(JSON.stringify(verbs) === JSON.stringify([en.btn_write, en.btn_shape, en.btn_read]), `verbs: ${verbs}`);
    await page.click('[data-verb="shape"]');
    await page.waitForSelector('.view[data-view="board"]');
    await page.waitForSelector(".board:not([aria-busy]) .board-card");
    const cards = await page.locator(".board-card .card-title").allTextContents();
    expect(JSON.stringify(cards) === JSON.stringify(["Scene 1"]), `the board's cards: ${cards}`);
    await page.click('[data-verb="read"]');
    await page.waitForSelector('.lenses:not([hidden]) [data-lens="reading"][aria-pressed="true"]');
    await page.keyboard.press("Control+1");
    await page.waitForSelector('[data-verb="write"][aria-pressed="true"]');
    // Back returns to the scene after the chapter was selected.
    await chapter.click();
    await page.waitForSelector('#binder li[data-kind="folder"] > .row[aria-current="true"]');
    await page.click(`button[aria-label="${en.tt_nav_back}"]`);
    await page.waitForSelector('#binder li[data-kind="doc"] > .row[aria-current="true"]');
    // Focus mode leaves the text alone; Escape brings the frame back.
    await page.click(`button[aria-label="${en.tt_focus}"]`);
    await page.waitForSelector(".binder", { state: "hidden" });
    await page.keyboard.press("Escape");
    await page.waitForSelector(".binder", { state: "visible" });
  },

  // The settings end with a link to the open-source licences, which the core
  // serves as plain text.
  async NoticesLink(page, address) {
    await page.goto(address);
    await ready(page);
    await page.click(`button[aria-label="${en.menu_more}"]`);
    await page.click('[data-command="settings"]');
    const link = await page.waitForSelector('[data-setting="notices"] a');
    expect((await link.textContent()) === en.notices_link, "the link's text");
    expect((await link.getAttribute("href")) === "/NOTICES.txt", "the link's address");
    const notices = await page.evaluate(async () => {
      const r = await fetch("/NOTICES.txt");
      return { status: r.status, type: r.headers.get("content-type"), text: await r.text() };
    });
    expect(notices.status === 200, `served: ${notices.status}`);
    expect(notices.type.startsWith("text/plain"), `as text: ${notices.type}`);
    expect(notices.text.includes("libdeflate") && notices.text.includes("JSON for Modern C++"), "the components");
  },

  // Dark theme, large text and the board view are kept across a reload.
  async PreferencesSurviveReload(page, address) {
    const artifacts = process.env.VELISK_ARTIFACTS;
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(address);
    await ready(page);
    expect((await page.getAttribute("html", "data-theme")) === "light", "light by default");
    if (artifacts) await page.screenshot({ path: join(artifacts, "window-light.png") });
    await page.click(`button[aria-label="${en.menu_more}"]`);
    await page.click('[data-command="settings"]');
    await page.click('[data-setting="theme"] [data-value="dark"]');
    await page.click('[data-setting="textsize"] [data-value="l"]');
    await page.keyboard.press("Escape");
    await page.click('#binder li[data-kind="folder"] > .chevron');
    await page.waitForSelector('#binder li[data-kind="doc"]', { state: "detached" });
    await page.click('[data-verb="shape"]');
    expect((await page.getAttribute("html", "data-theme")) === "dark", "dark at once");
    const stored = await call(page, "kv.get", { key: "tavlo.theme" });
    expect(stored.value === "dark", `tavlo.theme stored as ${stored.value}`);
    await page.reload();
    await ready(page);
    expect((await page.getAttribute("html", "data-theme")) === "dark", "still dark after a reload");
    const size = await page.$eval(".view", (e) => getComputedStyle(e).fontSize);
    expect(size === "21px", `large text after a reload: ${size}`);
    expect((await page.getAttribute(".view", "data-view")) === "board", "the board reopens");
    expect((await page.$('#binder li[data-kind="doc"]')) === null, "Chapter 1 stays collapsed");
    await page.click('#binder li[data-kind="folder"] > .chevron');
    await page.waitForSelector('#binder li[data-kind="doc"]');
    if (artifacts) {
      await page.click('[data-verb="write"]');
      await page.screenshot({ path: join(artifacts, "window-dark.png") });
    }
  },

  // A change made through the protocol shows "✓ saved" once it is saved.
  async SaveBadge(page, address) {
    await page.goto(address);
    await ready(page);
    const id = await page.getAttribute('#binder li[data-kind="doc"]', "data-id");
    // The fresh box was saved as it opened: the badge says so and when.
    const before = await page.getAttribute("#save-badge", "data-saved-at");
    expect(before !== null, "the opening save is shown");
    await call(page, "project.setContent", { id, content: "It was a quiet morning." });
    // The badge follows the save of the change: "✓ saved" with a later time.
    const badge = await page.waitForSelector(
      `#save-badge[data-badge="saved"]:not([data-saved-at="${before}"])`,
      { timeout: 30000 },
    );
    expect((await badge.textContent()) === en.lbl_saved_badge, `badge: ${await badge.textContent()}`);
    const after = await badge.getAttribute("data-saved-at");
    expect(Number(after) > Number(before), `saved at ${after}, after ${before}`);
    expect((await call(page, "save.status")).state === "saved", "the core says saved");
    const full = await call(page, "project.full");
    expect(full.project.nodes[id].content === "It was a quiet morning.", "the change is in the box");
  },

  // ⌘/ opens the shortcuts help over settings; Escape closes the help first,
  // then settings, then leaves focus mode.
  async ShortcutsAndEscape(page, address) {
    await page.goto(address);
    await ready(page);
    await page.click(`button[aria-label="${en.menu_more}"]`);
    await page.click('[data-command="settings"]');
    await page.waitForSelector("#settings:not([hidden])");
    await page.keyboard.press("Control+/");
    await page.waitForSelector("#help:not([hidden])");
    expect((await page.textContent("#help-title")) === en.help_title, "the help's title");
    const meanings = await page.locator("#help .keys td").allTextContents();
    expect(meanings.includes(en.k_undo) && meanings.includes(en.k_escape), `help rows: ${meanings}`);
    await page.keyboard.press("Escape");
    await page.waitForSelector("#help", { state: "hidden" });
    expect(await page.isVisible("#settings"), "settings stay open after the first Escape");
    await page.keyboard.press("Escape");
    await page.waitForSelector("#settings", { state: "hidden" });
    await page.click(`button[aria-label="${en.tt_focus}"]`);
    await page.waitForSelector(".binder", { state: "hidden" });
    await page.keyboard.press("Escape");
    await page.waitForSelector(".binder", { state: "visible" });
  },

  // On a window as narrow as a phone ⌘3 opens write, and the stored view stays.
  async PhoneKeepsToWrite(page, address) {
    await page.setViewportSize({ width: 650, height: 800 });
    await page.goto(address);
    await ready(page);
    await call(page, "kv.set", { key: "tavlo.view", value: "outline" });
    await page.keyboard.press("Control+3");
    // The help opening after it shows the page has handled ⌘3.
    await page.keyboard.press("Control+/");
    await page.waitForSelector("#help:not([hidden])");
    expect((await page.getAttribute(".view", "data-view")) === "write", "the read verb opens write");
    const stored = await call(page, "kv.get", { key: "tavlo.view" });
    expect(stored.value === "outline", `the stored view is kept: ${stored.value}`);
    expect(!(await page.isVisible(`button[aria-label="${en.tt_nav_back}"]`)), "no navigation arrows");
  },

  // Coming back after ten days away: the manuscript as it was left.
  async ReturnBanner(page, address) {
    await page.goto(address);
    await ready(page);
    const full = await call(page, "project.full");
    const root = full.project.nodes[full.project.rootId];
    const scene = full.project.nodes[root.children[0]].children[0];
    await call(page, "project.setContent", { id: scene, content: "Four words written here." });
    await call(page, "versions.save");  // the words are counted and saved
    const away = Date.now() - 11 * 24 * 60 * 60 * 1000;
    await call(page, "kv.set", { key: "tavlo.lastopen", value: String(away) });
    await page.reload();
    await ready(page);
    const banner = await page.waitForSelector(".return-banner");
    const text = await banner.textContent();
    expect(text.includes("4"), `the words: ${text}`);
    await page.click(`.return-banner button:has-text("${en.help_close}")`);
    await page.waitForSelector(".return-banner", { state: "detached" });
    await page.reload();
    await ready(page);
    expect((await page.$(".return-banner")) === null, "shown once");
  },

  // ?lang=FR! gives French and stores "fr"; the address loses lang; a later
  // address asking for German still gives French.
  async LanguageFromAddress(page, address) {
    const fr = messages("fr");
    await page.goto(`${address}&lang=FR!`);
    await ready(page);
    expect((await page.getAttribute("html", "lang")) === "fr", "the document is French");
    const verbs = await page.locator(".verbs button").allTextContents();
    expect(JSON.stringify(verbs) === JSON.stringify([fr.btn_write, fr.btn_shape, fr.btn_read]), `verbs: ${verbs}`);
    const placeholder = await page.getAttribute(".write .surface", "data-placeholder");
    expect(placeholder === fr.editor_placeholder, `the empty scene's placeholder in French: ${placeholder}`);
    expect(!new URL(page.url()).searchParams.has("lang"), `the address keeps lang: ${page.url()}`);
    expect(new URL(page.url()).searchParams.has("token"), "the address keeps its token");
    expect((await call(page, "kv.get", { key: "zv:velisk:lang" })).value === "fr", "fr is stored");
    await page.goto(`${address}&lang=de`);
    await ready(page);
    expect((await page.getAttribute("html", "lang")) === "fr", "a stored language wins");
  },

  // A scene inside a chapter shows the book and the chapter; the chapter's
  // crumb selects the chapter.
  async Breadcrumb(page, address) {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(address);
    await ready(page);
    await page.click('#binder li[data-kind="doc"] > .row');
    const book = await page.textContent(".book-title");
    const crumbs = await page.waitForSelector('.crumbs:has(.crumb[aria-current="location"])');
    expect((await crumbs.textContent()) === `${book} › Chapter 1`, `crumbs: ${await crumbs.textContent()}`);
    await page.click('.crumbs .crumb[aria-current="location"]');
    await page.waitForSelector('#binder li[data-kind="folder"] > .row[aria-current="true"]');
  },

  // On the phone one button names the book and the place and opens the
  // drawer; dragging the drawer down 100 px closes it.
  async PhoneWhereYouAre(page, address) {
    await page.setViewportSize({ width: 390, height: 800 });
    await page.goto(address);
    await ready(page);
    expect(!(await page.isVisible(".crumbs")), "no breadcrumb on the phone");
    const book = await page.textContent(".book-title");
    const wanted = fill(en.phone_where, { book, place: "Scene 1" });
    await page.waitForSelector(`.where-button:text-is("${wanted}")`);
    await page.click(".where-button");
    // Pressed on the drawer's own margin, once it has slid in (hovering waits
    // for it to stand still).
    const drawer = page.locator(".drawer-open .binder");
    const { width, height } = await drawer.boundingBox();
    const [x, y] = [width - 10, height - 10];
    await drawer.hover({ position: { x, y } });
    await page.mouse.down();
    await page.mouse.move(x, y + 50);
    await page.mouse.move(x, y + 100);
    await page.mouse.up();
    await page.waitForSelector(".shell:not(.drawer-open)");
  },
};

runCase("ui shell", cases);
