// End-to-end tests of the daily backups and the protection review on `velisk
// serve` with a fresh data folder, in Debian's chromium. One case per run,
// named on the command line; exits 77 (skipped) without chromium. With
// VELISK_ARTIFACTS set, the cases save screenshots there.
// usage: node backups.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, ready, runCase } from "./page_helpers.mjs";

const shot = async (page, name) => {
  const artifacts = process.env.VELISK_ARTIFACTS;
  if (artifacts) await page.screenshot({ path: join(artifacts, `${name}.png`) });
};

async function openSettings(page) {
  await page.click(`button[aria-label="${en.menu_more}"]`);
  await page.click('[data-command="settings"]');
  await page.waitForSelector('[data-setting="backups"]');
}

const cases = {
  // Opening the box wrote today's backup: the settings list it by its date,
  // "back up now" says so, and serve mode says where a folder copy is offered.
  async TodaysBackupInTheSettings(page, address) {
    await page.goto(address);
    await ready(page);
    await openSettings(page);
    const button = await page.waitForSelector('[data-setting="backups"] button[data-backup]');
    const name = await button.getAttribute("data-backup");
    expect(/^velisk-backup-\d{4}-\d\d-\d\d\.zip$/.test(name), `named by its day: ${name}`);
    const listed = await call(page, "backups.list");
    expect(listed.backups.length === 1 && listed.folderState === "indisponible", JSON.stringify(listed));
    expect(await page.isVisible(`text=${en.folder_copy_unavailable}`), "serve mode has no folder dialog");
    await page.click(`button:has-text("${en.backups_now}")`);
    await page.waitForSelector(`.status-line :text("${en.backups_done}")`);
    await shot(page, "backups-settings");
  },

  // 150 words written since opening arm the review; it asks for a copy kept
  // elsewhere, "later" sets it aside, and it is back at the next start.
  async ReviewArmsAtHundredFiftyWords(page, address) {
    await page.goto(address);
    await ready(page);
    const { project } = await call(page, "project.full");
    const chapter = project.nodes[project.nodes[project.rootId].children[0]];
    const scene = chapter.children[0];
    await call(page, "project.setContent", { id: scene, content: "word ".repeat(149).trim() });
    expect((await call(page, "review.state")).armed === false, "149 words do not arm it");
    await call(page, "project.setContent", { id: scene, content: "word ".repeat(151).trim() });
    const card = page.locator(".review-card");
    await card.waitFor({ state: "visible", timeout: 10000 });
    expect((await card.textContent()).includes(en.bilan_copie), "the missing copy");
    await shot(page, "backups-review");
    await page.click(`.review-card button:has-text("${en.bilan_plus_tard}")`);
    await card.waitFor({ state: "hidden" });
    await page.reload();
    await ready(page);
    await card.waitFor({ state: "visible", timeout: 10000 });
  },
};

runCase("backups", cases);
