// End-to-end tests of the versions view on `velisk serve` with a fresh data
// folder, in Debian's chromium: marking, viewing a past version read-only,
// comparing word by word, back to the present, restoring the text. One case
// per run, named on the command line; exits 77 when chromium is missing.
// With VELISK_ARTIFACTS set, the comparison case saves the list and the
// comparison in the light and dark themes.
// usage: node versions.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const sceneId = (page) => page.getAttribute('#binder li[data-kind="doc"]', "data-id");
const surface = (id) => `.surface[data-doc="${id}"]`;
const text = async (page, id) => (await call(page, "text.get", { doc: id })).content;

async function openVersions(page) {
  await page.click('[data-command="versions"]');
  await page.waitForSelector('.versions[data-pane="list"]');
}

// The row of the version labelled `label`.
const row = (label) => `.version:has(.version-label:text-is("${label}"))`;

async function waitForText(page, id, wanted) {
  await page.waitForFunction(
    ({ selector, wanted }) => document.querySelector(selector)?.textContent === wanted,
    { selector: surface(id), wanted },
  );
}

const cases = {
  // "mark this version" names the present; the row opens it read-only with
  // the banner, the past text and an editor that refuses typing; Escape
  // brings the present back, writable.
  async MarkViewAndEscape(page, address) {
    await page.goto(address);
    await ready(page);
    const id = await sceneId(page);
    await call(page, "project.setContent", { id, content: "The lamp was lit." });
    expect((await page.textContent('[data-command="versions"]')).includes(en.btn_versions), "no version yet");
    await openVersions(page);
    expect((await page.textContent(".versions-empty")) === en.versions_empty, "the empty list says how to start");
    await page.click('[data-action="mark"]');
    await page.fill("#version-name", "  First light ");
    await page.keyboard.press("Enter");
    await page.waitForSelector(row("First light"));
    expect((await page.textContent(".status-line .message")) === en.st_version_marked, "marked, says the status line");
    await page.waitForSelector(`[data-command="versions"]:has-text("${fill(en.history_badge_one, { n: 1 })}")`);

    await call(page, "project.setContent", { id, content: "The lamp was out." });
    await page.click(`${row("First light")} .version-open`);
    await page.waitForSelector(".past-banner:not([hidden])");
    expect((await page.textContent(".past-banner-lead")) === en.banner_past, "the banner's lead");
    expect((await page.textContent(".past-banner-hint")) === en.hint_copy_past_version, "the banner's hint");
    await page.waitForSelector(`.view[data-view="write"] ${surface(id)}[aria-readonly="true"]`);
    await waitForText(page, id, "The lamp was lit.");
    await page.click(surface(id));
    await page.keyboard.type("Nevertheless ");
    await page.keyboard.press("Backspace");
    expect((await page.textContent(surface(id))) === "The lamp was lit.", "typing changes nothing on the page");
    expect((await text(page, id)) === "The lamp was lit.", "nor in the box");
    const refused = await call(page, "project.setContent", { id, content: "x" }).catch((e) => e.message);
    expect(String(refused).includes("Busy"), `the core refuses changes: ${refused}`);

    await page.keyboard.press("Escape");
    await page.waitForSelector(".past-banner", { state: "hidden" });
    await page.waitForSelector(`${surface(id)}[aria-readonly="false"]`);
    await waitForText(page, id, "The lamp was out.");
    expect((await page.textContent(".status-line .message")) === en.st_back_to_present, "back, says the status line");
    await call(page, "project.setContent", { id, content: "The lamp was out again." });
    expect((await text(page, id)) === "The lamp was out again.", "writing again");
  },

  // "diff" lists the changed scene and shows its words added and removed.
  async CompareWordByWord(page, address) {
    const artifacts = process.env.VELISK_ARTIFACTS;
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(address);
    await ready(page);
    const id = await sceneId(page);
    await call(page, "project.setContent", { id, content: "The rain had stopped when Anna reached the harbour." });
    await call(page, "versions.mark", { label: "Harbour, first pass" });
    await call(page, "project.setContent", { id, content: "The rain had not stopped when Anna reached the old harbour." });
    await call(page, "versions.mark", { label: "" });
    await call(page, "project.setContent", { id, content: "The rain had not stopped when Mara reached the old harbour at dusk." });
    await openVersions(page);
    if (artifacts) await page.screenshot({ path: join(artifacts, "versions-light.png") });
    await page.click(`${row("Harbour, first pass")} [data-action="diff"]`);
    await page.waitForSelector('.versions[data-pane="diff"]');
    const heading = await page.textContent(".versions-head h1");
    expect(heading === fill(en.lbl_diff_vs_present, { n: "Harbour, first pass" }), `heading: ${heading}`);
    expect((await page.textContent('[data-change="modified"][aria-current]')).includes("Scene 1"), "the changed scene is shown");
    const added = (await page.locator(".diff-text ins").allTextContents()).join("|");
    const removed = (await page.locator(".diff-text del").allTextContents()).join("|");
    const a = en.aria_diff_added;
    const r = en.aria_diff_removed;
    expect(added === `${a}: not |${a}: Mara|${a}: old |${a}:  at dusk`, `added: ${added}`);
    expect(removed === `${r}: Anna`, `removed: ${removed}`);
    const plain = await page.$eval(".diff-text", (e) => {
      const copy = e.cloneNode(true);
      copy.querySelectorAll("del, .sr-only").forEach((n) => n.remove());
      return copy.textContent;
    });
    expect(plain === "The rain had not stopped when Mara reached the old harbour at dusk.", `the present reads whole: ${plain}`);
    if (artifacts) {
      await page.screenshot({ path: join(artifacts, "versions-diff-light.png") });
      await call(page, "kv.set", { key: "tavlo.theme", value: "dark" });
      await page.reload();
      await ready(page);
      await openVersions(page);
      await page.screenshot({ path: join(artifacts, "versions-dark.png") });
      await page.click(`${row("Harbour, first pass")} [data-action="diff"]`);
      await page.waitForSelector('.versions[data-pane="diff"]');
      await page.screenshot({ path: join(artifacts, "versions-diff-dark.png") });
    }
    await page.click('[data-action="versions"]');
    await page.waitForSelector('.versions[data-pane="list"]');
  },

  // "text" asks first, then brings the past text back as one change that
  // ⌘Z takes away again, behind a "before restoring" version.
  async RestoreText(page, address) {
    await page.goto(address);
    await ready(page);
    const id = await sceneId(page);
    await call(page, "project.setContent", { id, content: "First draft." });
    await call(page, "versions.mark", { label: "draft one" });
    await call(page, "project.setContent", { id, content: "Second draft." });
    await openVersions(page);
    await page.click(`${row("draft one")} [data-action="text"]`);
    const asked = await page.textContent(".version-confirm p");
    expect(asked === en.cf_restore_text, `the confirmation: ${asked}`);
    await page.click('.version-confirm [data-action="confirm"]');
    await page.waitForSelector('.view[data-view="write"]');
    expect((await text(page, id)) === "First draft.", "the past text is back");
    await waitForText(page, id, "First draft.");
    expect((await page.textContent(".status-line .message")) === en.st_text_restored, "restored, says the status line");
    await page.waitForSelector(`[data-command="versions"]:has-text("${fill(en.history_badge_many, { n: 2 })}")`);
    await openVersions(page);
    const first = await page.textContent(".version .version-label");
    expect(first === en.lbl_before_restore, `the newest version: ${first}`);
    await call(page, "edit.undo");
    expect((await text(page, id)) === "Second draft.", "one undo takes the restore away");
  },

  // "all" asks first, then sends the present chapters to the trash and
  // brings the version's back.
  async RestoreEverything(page, address) {
    await page.goto(address);
    await ready(page);
    await call(page, "versions.mark", { label: "one chapter" });
    await call(page, "cmd.newChapter");
    await openVersions(page);
    await page.click(`${row("one chapter")} [data-action="all"]`);
    await page.waitForSelector(".version-confirm");
    await page.keyboard.press("Escape"); // Escape cancels
    await page.waitForSelector(".version-confirm", { state: "detached" });
    await page.click(`${row("one chapter")} [data-action="all"]`);
    const asked = await page.textContent(".version-confirm p");
    expect(asked === en.cf_restore_all, `the confirmation: ${asked}`);
    await page.click('.version-confirm [data-action="confirm"]');
    await page.waitForSelector('.view[data-view="write"]');
    expect((await page.textContent(".status-line .message")) === en.st_version_restored, "restored, says the status line");
    const { project } = await call(page, "project.full");
    const chapters = project.nodes[project.rootId].children;
    expect(chapters.length === 1 && project.nodes[chapters[0]].title === "Chapter 1", "the version's one chapter");
    expect(project.nodes[project.trashId].children.length === 2, "the present's two chapters are in the trash");
  },

  // The list shows 50 versions, then the older ones on demand.
  async OlderVersions(page, address) {
    await page.goto(address);
    await ready(page);
    for (let i = 1; i <= 52; i++) await call(page, "versions.mark", { label: `take ${i}` });
    await openVersions(page);
    await page.waitForSelector(row("take 3"));
    expect((await page.locator(".version").count()) === 50, "50 at first");
    expect((await page.textContent(".version .version-label")) === "take 52", "the newest first");
    await page.click(`.versions-more:text-is("${fill(en.btn_older_versions, { n: 2 })}")`);
    await page.waitForSelector(row("take 1"));
    expect((await page.locator(".version").count()) === 52, "all of them");
    expect((await page.$(".versions-more")) === null, "nothing more to show");
  },
};

runCase("ui versions", cases);
