// End-to-end tests of the export view on `velisk serve` with a fresh data
// folder, in Debian's chromium. One case per run, named on the command line.
// Exits 77 (skipped) when chromium is not installed. With VELISK_ARTIFACTS
// set, the first case saves the view in its light and dark themes.
// usage: node export.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { call, en, expect, ready, runCase } from "./page_helpers.mjs";

// The seeded chapter gets a title and a text, and a second, empty chapter
// follows it; the page then opens the export view.
async function openExport(page, address) {
  await page.goto(address);
  await ready(page);
  const { project } = await call(page, "project.full");
  const chapter = project.rootId && project.nodes[project.rootId].children[0];
  const scene = project.nodes[chapter].children[0];
  await call(page, "cmd.rename", { id: chapter, title: "Arrival" });
  await call(page, "project.setContent", {
    id: scene,
    content: "The rain had not stopped for three days when *Anna* came down to the river.\n\nShe waited.",
  });
  const empty = (await call(page, "cmd.newChapter", { selection: scene })).select;
  await page.click(".export-button");
  await page.waitForSelector('.view[data-view="export"] .export-frame');
  return { chapter, scene, empty };
}

// The preview's style sheet once its page holds `text`.
async function previewHolding(page, text) {
  const frame = page.frameLocator(".export-frame");
  await frame.locator(`text=${text}`).first().waitFor({ timeout: 10000 });
  return previewCss(page);
}

// The style sheet the preview frame's page adopted.
function previewCss(page) {
  return page.frameLocator(".export-frame").locator("body").evaluate((body) =>
    [...body.ownerDocument.adoptedStyleSheets].map((s) => [...s.cssRules].map((r) => r.cssText).join("\n")).join("\n"));
}

const cases = {
  // Pick the e-book preset, see the chapter in the preview; switch the
  // template from classic to legible and see the preview's style change;
  // the empty chapter is listed as an issue.
  async PresetTemplatePreviewIssue(page, address) {
    await openExport(page, address);
    await page.click(`.export-more`);
    await page.click('.export-preset[data-preset="book-epub"]');
    await page.waitForSelector('.export-preset[data-preset="book-epub"][aria-checked="true"]');
    expect((await page.textContent(".export-loss-note")) === en.export_loss_note_literal_markup, "the preset's loss note");
    const before = await previewHolding(page, "The rain had not stopped");
    expect(before.includes("EB Garamond"), `the classic template sets the book in EB Garamond: ${before.slice(0, 300)}`);
    await page.click(".export-style-toggle");
    await page.click('.style-template input[value="legible"]');
    let after = "";
    for (let i = 0; i < 50 && !after.includes("Atkinson Hyperlegible Next"); ++i) {
      await page.waitForTimeout(100);
      after = await previewCss(page);
    }
    expect(after.includes("Atkinson Hyperlegible Next") && !after.includes('"EB Garamond"'), "the legible template replaced the book font");
    await page.waitForSelector('.export-issue[data-code="empty_section"]');
    const issue = await page.textContent('.export-issue[data-code="empty_section"]');
    expect(issue.includes("has no text under its title yet"), `the empty chapter is an issue: ${issue}`);
    if (process.env.VELISK_ARTIFACTS) {
      await page.screenshot({ path: join(process.env.VELISK_ARTIFACTS, "export-light.png") });
      await call(page, "kv.set", { key: "tavlo.theme", value: "dark" });
      await page.evaluate(() => (document.documentElement.dataset.theme = "dark"));
      await page.screenshot({ path: join(process.env.VELISK_ARTIFACTS, "export-dark.png") });
    }
  },

  // An element override marks the template "*" and reverts; the preset
  // chosen for the box survives a reload.
  async ElementOverrideAndPresetKept(page, address) {
    await openExport(page, address);
    await page.click('.export-preset[data-preset="manuscript-standard-docx"]');
    await page.click(".export-style-toggle");
    await page.click(".style-customize");
    await page.click('.style-element[data-element="paragraph"] .style-element-name');
    await page.selectOption('.style-element[data-element="paragraph"] select[aria-label="Indent"]', "1.5");
    await page.waitForSelector('.style-element[data-element="paragraph"] .modified');
    const style = await call(page, "export.style");
    expect(style.modified && style.elements.find((e) => e.name === "paragraph").overrides.indent === 1.5, "the override is stored");
    await page.click('.style-element[data-element="paragraph"] .style-revert');
    await page.waitForSelector('.style-element[data-element="paragraph"] .modified', { state: "detached" });
    await page.reload();
    await ready(page);
    await page.click(".export-button");
    await page.waitForSelector('.export-preset[data-preset="manuscript-standard-docx"][aria-checked="true"]');
  },

  // The writing screen's fonts are served: choosing Literata loads it.
  async WritingFontIsShipped(page, address) {
    await page.goto(address);
    await ready(page);
    const loaded = await page.evaluate(async () => {
      const faces = await document.fonts.load('16px "Literata"', "Anna");
      const sans = await document.fonts.load('16px "Atkinson Hyperlegible Next"', "Anna");
      return faces.length > 0 && sans.length > 0;
    });
    expect(loaded, "Literata and Atkinson Hyperlegible Next load from /fonts/");
    const response = await page.evaluate(async () => (await fetch("/fonts/literata/latin-400-normal.ttf")).status);
    expect(response === 200, "the TrueType file for embedding is served");
  },
};

runCase("ui export", cases);
