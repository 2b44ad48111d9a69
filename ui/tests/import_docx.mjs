// End-to-end test of a Word document imported through the window: the
// preview's DOCX lines (pieces cut at page breaks, tracked changes), the
// "keep it in one piece" box recomputing the preview, and the report. The
// .docx is made here. With VELISK_ARTIFACTS set, the dialogs are saved as
// screenshots.
// usage: node import_docx.mjs VELISK_EXECUTABLE CASE
import { join } from "node:path";
import { deflateRawSync } from "node:zlib";
import { en, expect, fill, ready, runCase } from "./page_helpers.mjs";

const artifacts = process.env.VELISK_ARTIFACTS;
async function shot(page, name) {
  if (artifacts) await page.screenshot({ path: join(artifacts, `import-docx-${name}.png`) });
}

const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A ZIP archive of deflated entries ({name: text}).
function zip(entries) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, text] of Object.entries(entries)) {
    const data = Buffer.from(text, "utf8");
    const packed = deflateRawSync(data);
    const nameBytes = Buffer.from(name, "utf8");
    const header = (isCentral) => {
      const b = Buffer.alloc(isCentral ? 46 : 30);
      let at = 0;
      const put = (value, width) => {
        b.writeUIntLE(value, at, width);
        at += width;
      };
      put(isCentral ? 0x02014b50 : 0x04034b50, 4);
      if (isCentral) put(20, 2);
      put(20, 2);
      put(0x0800, 2);
      put(8, 2);
      put(0, 4);
      put(crc32(data), 4);
      put(packed.length, 4);
      put(data.length, 4);
      put(nameBytes.length, 2);
      put(0, 2);
      if (isCentral) {
        put(0, 2);
        put(0, 2);
        put(0, 2);
        put(0, 4);
        put(offset, 4);
      }
      return Buffer.concat([b, nameBytes]);
    };
    central.push(header(true));
    const local = Buffer.concat([header(false), packed]);
    locals.push(local);
    offset += local.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(central.length, 8);
  end.writeUInt16LE(central.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const run = (text, rPr = "") => `<w:r><w:rPr>${rPr}</w:rPr><w:t xml:space="preserve">${text}</w:t></w:r>`;
const pageBreak = '<w:p><w:r><w:br w:type="page"/></w:r></w:p>';

// No heading style: two page breaks cut three pieces; two insertions, one
// deletion and one move; a footnote and an endnote.
function draftDocx() {
  const body = [
    `<w:p><w:ins w:id="1">${run("The storm ")}</w:ins><w:ins w:id="2">${run("came")}</w:ins>`
      + `<w:del w:id="3"><w:r><w:delText> slowly</w:delText></w:r></w:del>${run(" at ")}${run("night", "<w:i/>")}${run(".")}`
      + '<w:r><w:footnoteReference w:id="1"/></w:r></w:p>',
    pageBreak,
    `<w:p><w:moveToRangeStart w:id="4" w:name="move1"/><w:moveTo w:id="5">${run("Morning came.")}</w:moveTo></w:p>`,
    pageBreak,
    `<w:p>${run("The end.")}<w:r><w:endnoteReference w:id="1"/></w:r></w:p>`,
  ].join("");
  return zip({
    "word/document.xml": `<w:document ${w}><w:body>${body}</w:body></w:document>`,
    "word/footnotes.xml": `<w:footnotes ${w}><w:footnote w:id="1"><w:p>${run("A note.")}</w:p></w:footnote></w:footnotes>`,
    "word/endnotes.xml": `<w:endnotes ${w}><w:endnote w:id="1"><w:p>${run("An end note.")}</w:p></w:endnote></w:endnotes>`,
  });
}

const cases = {
  async PreviewOnePieceReport(page, address) {
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.goto(address);
    await ready(page);
    await page.click('.binder-head [aria-haspopup="menu"]');
    await page.click('[data-command="import"]');
    await page.waitForSelector("#import-dialog:not([hidden])");
    await page.setInputFiles('#import-dialog input[data-picker="file"]',
      { name: "storm_draft.docx", mimeType: "application/octet-stream", buffer: draftDocx() });
    await page.waitForSelector("#import-preview:not([hidden])");
    const pieces = fill(en.import_preview_page_breaks, { n: 3 });
    const revisions = fill(en.import_preview_revisions, { ins: 2, del: 1, moves: 1 });
    let preview = await page.textContent("#import-preview");
    expect(preview.includes(pieces), `the pieces line: ${preview}`);
    expect(preview.includes(revisions), `the tracked changes line: ${preview}`);
    const summary = await page.textContent("#import-preview .summary");
    const words = Number(summary.replace(/\D+/g, " ").trim().split(" ")[1]);
    expect(summary === fill(en.import_preview_summary, { docs: 3, words }), `summary: ${summary}`);
    const box = "#import-preview .one-piece input";
    expect(await page.isVisible(box), "the one-piece box is offered");
    await shot(page, "preview");

    await page.check(box);
    for (let i = 0; i < 100 && (await page.textContent("#import-preview")).includes(pieces); i++) {
      await page.waitForTimeout(50);
    }
    preview = await page.textContent("#import-preview");
    expect(!preview.includes(pieces), `no pieces in one piece: ${preview}`);
    const again = await page.textContent("#import-preview .summary");
    expect(again === fill(en.import_preview_summary, { docs: 1, words }), `summary in one piece: ${again}`);
    expect(await page.isVisible(box) && await page.isChecked(box), "the box stays, ticked");
    await shot(page, "one-piece");

    await page.click('#import-preview [data-action="confirm"]');
    await page.waitForSelector("#import-report:not([hidden])");
    const report = await page.textContent("#import-report");
    for (const line of [`${en.import_report_revisions_inserted}: 2`, `${en.import_report_footnotes_carried}: 1`,
      `${en.import_report_endnotes_carried}: 1`, en.import_report_no_headings_found]) {
      expect(report.includes(line), `report has "${line}": ${report}`);
    }
    await shot(page, "report");
  },
};

runCase("ui import docx", cases);
