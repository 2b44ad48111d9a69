// End-to-end tests of the export view's writer buttons on `velisk serve`,
// delivering into a download folder of the test's own, in Debian's chromium.
// One case per run, named on the command line; exits 77 without chromium.
// usage: node export_writers.mjs VELISK_EXECUTABLE CASE
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { call, en, expect, ready, runCase } from "./page_helpers.mjs";

const downloads = mkdtempSync(join(tmpdir(), "velisk-downloads-"));
process.env.XDG_DOWNLOAD_DIR = downloads;
process.on("exit", () => rmSync(downloads, { recursive: true, force: true }));

async function openExport(page, address) {
  await page.goto(address);
  await ready(page);
  const { project } = await call(page, "project.full");
  const chapter = project.nodes[project.rootId].children[0];
  const scene = project.nodes[chapter].children[0];
  await call(page, "cmd.rename", { id: project.rootId, title: "My Novel" });
  await call(page, "project.setContent", { id: scene, content: "It rained. %%fix%%" });
  await page.click(".export-button");
  await page.waitForSelector('.export-writers button[data-kind="archive"]');
}

const statusText = (page) => page.textContent(".status-line .message");

// Waits until `read` (an async reading of the page) answers true; the page's
// content security policy forbids the evaluated predicates of waitForFunction.
async function until(read, what) {
  for (let i = 0; i < 100; ++i) {
    if (await read()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  expect(false, what);
}
const statusHolds = (page, text) => until(async () => ((await statusText(page)) ?? "").includes(text), `the status line shows ${text}`);

const cases = {
  // Two exports of one writer: the second gets " (1)", the status line says
  // where each went.
  async DeliversWithoutReplacing(page, address) {
    await openExport(page, address);
    await page.click('.export-writers button[data-kind="manuscript-md"]');
    await statusHolds(page, "my-novel.md");
    await page.click('.export-writers button[data-kind="manuscript-md"]');
    await statusHolds(page, "my-novel (1).md");
    expect((await statusText(page)) === `${en.st_exported_to} ${join(downloads, "my-novel (1).md")}`, "the path on the status line");
    await page.click('.export-writers button[data-kind="archive"]');
    await statusHolds(page, "my-novel.zip");
    expect((await statusText(page)).startsWith(en.st_archive_to), "the archive's own words");
    expect(readdirSync(downloads).sort().join("|") === "my-novel (1).md|my-novel.md|my-novel.zip", "three files, none replaced");
    expect(await page.isVisible(".export-open-folder"), "the folder can be opened");
  },

  // The protected file asks for its password, warns about a weak one and
  // still writes it: 44 bytes more than its text.
  async ProtectedWarnsAboutWeakPasswords(page, address) {
    await openExport(page, address);
    await page.click('.export-writers button[data-kind="protected"]');
    await page.waitForSelector(".export-alert:not([hidden])");
    expect((await page.textContent(".export-alert")) === en.missing_export_password, "the missing password is named");
    expect(readdirSync(downloads).length === 0, "nothing written without a password");
    await page.fill(".export-password", "hunter2");
    await page.waitForSelector(".export-password-warning:not([hidden])");
    expect((await page.textContent(".export-password-warning")) === en.warn_export_password_short, "a short password is warned about");
    await page.fill(".export-password", "password1234");
    await until(async () => (await page.textContent(".export-password-warning")) === en.warn_export_password_common, "a common password is warned about");
    await page.fill(".export-password", "ink and winter light");
    await page.waitForSelector(".export-password-warning", { state: "hidden" });
    await page.click('.export-writers button[data-kind="protected"]');
    await statusHolds(page, ".md.enc");
    const file = join(downloads, "my-novel.md.enc");
    expect(existsSync(file), "the protected file is in the download folder");
    const { project } = await call(page, "project.full");
    const chapter = project.nodes[project.rootId].children[0];
    const headings = `# ${project.nodes[chapter].title}\n\n## ${project.nodes[project.nodes[chapter].children[0]].title}\n\nIt rained.\n`;
    expect(statSync(file).size === Buffer.byteLength(headings) + 44, "44 bytes more than the continuous text");
  },

  // A version's row exports the box as it was then, under the version's name.
  async VersionExports(page, address) {
    await page.goto(address);
    await ready(page);
    const { project } = await call(page, "project.full");
    await call(page, "cmd.rename", { id: project.rootId, title: "My Novel" });
    await call(page, "versions.mark", { label: "First draft" });
    await page.click(".history-badge");
    await page.click('[data-action="export"]');
    await statusHolds(page, "-first-draft.md");
    const names = readdirSync(downloads);
    expect(names.length === 1 && /^my-novel-\d{4}-\d{2}-\d{2}-first-draft\.md$/.test(names[0]), `the version's file: ${names}`);
  },
};

runCase("ui export writers", cases);
