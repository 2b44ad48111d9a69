// The DOCX reader over the bytes of a file: the parts taken from the archive
// (only those, by exact name), then one DocxDocument read from them.
#include <utility>

#include "import/docx.h"
#include "import/safe_input.h"

namespace velisk::import {
namespace {

// A manuscript's document part is rarely above a few tens of MiB; these caps
// stop a compressed bomb long before memory runs short.
constexpr ZipLimits kDocxLimits{.maxEntryBytes = std::uint64_t{192} << 20,
                                .maxTotalBytes = std::uint64_t{384} << 20,
                                .maxEntries = 20000};

// Keeps two outcomes apart: a part the archive does not have is a success holding nothing, while a
// part that is there but cannot be read is an error.
Result<std::optional<std::string>> readPart(ZipArchive& archive, std::string_view name) {
  if (!archive.contains(name)) return std::optional<std::string>();
  Result<std::string> bytes = archive.read(name);
  if (!bytes.isOk()) return bytes.status();
  return std::optional<std::string>(decodeText(*bytes));
}

}  // namespace

Result<DocxParts> docxPartsFromZip(std::string_view bytes) {
  Result<ZipArchive> archive = ZipArchive::open(bytes, kDocxLimits);
  if (!archive.isOk()) return archive.status();
  DocxParts parts;
  // The document part must stay first, because the loop ends as soon as it is found absent and the
  // other parts are then not unpacked.
  const std::pair<std::string_view, std::optional<std::string>*> wanted[] = {
      {"word/document.xml", &parts.document},   {"word/styles.xml", &parts.styles},
      {"word/numbering.xml", &parts.numbering}, {"word/footnotes.xml", &parts.footnotes},
      {"word/endnotes.xml", &parts.endnotes},   {"word/comments.xml", &parts.comments},
      {"docProps/core.xml", &parts.core}};
  for (const auto& [name, part] : wanted) {
    Result<std::optional<std::string>> read = readPart(*archive, name);
    // One listed part that fails to read fails the whole call, even an optional one such as the
    // comments.
    if (!read.isOk()) return read.status();
    *part = std::move(read).value();
    if (name == "word/document.xml" && !*part) break;  // not a docx: nothing else is needed
  }
  // An archive without a document part still returns success, with `document` empty, so callers
  // that care must test for it.
  return parts;
}

Result<DocxDocument> readDocx(std::string_view bytes) {
  Result<DocxParts> parts = docxPartsFromZip(bytes);
  if (!parts.isOk()) return parts.status();
  return DocxDocument::read(*parts);
}

Result<DocxOutline> docxOutline(std::string_view bytes, const DocxOptions& options) {
  Result<DocxDocument> document = readDocx(bytes);
  if (!document.isOk()) return document.status();
  return document->outline(options);
}

// The Markdown is moved out of the local outline, and the rest of the outline is dropped.
Result<std::string> docxToMarkdown(std::string_view bytes, const DocxOptions& options) {
  Result<DocxOutline> outline = docxOutline(bytes, options);
  if (!outline.isOk()) return outline.status();
  return std::move(outline->md);
}

Result<int> docxBoldHeadings(std::string_view bytes) {
  Result<DocxDocument> document = readDocx(bytes);
  if (!document.isOk()) return document.status();
  return document->boldHeadings();
}

Result<DocxImportCounts> docxImportCounts(std::string_view bytes) {
  Result<DocxParts> parts = docxPartsFromZip(bytes);
  if (!parts.isOk()) return parts.status();
  // An archive without a document part reports zero counts here instead of going on to
  // DocxDocument::read.
  if (!parts->document) return DocxImportCounts{};
  Result<DocxDocument> document = DocxDocument::read(*parts);
  if (!document.isOk()) return document.status();
  return document->counts();
}

// Unpacks the core properties alone, so a title can still be had when the document part is damaged
// or too large; the pipeline falls back on it when the full reading fails.
Result<std::optional<std::string>> docxTitle(std::string_view bytes) {
  Result<ZipArchive> archive = ZipArchive::open(bytes, kDocxLimits);
  // Bytes that do not open as an archive simply have no title, whereas a core part that fails to
  // read is an error.
  if (!archive.isOk()) return std::optional<std::string>();
  Result<std::optional<std::string>> core = readPart(*archive, "docProps/core.xml");
  if (!core.isOk()) return core.status();
  DocxParts parts;
  // An empty document element stands in for the body, so that the ordinary reader can run and
  // extract the title without the real text being unpacked.
  parts.document = std::string("<w:document/>");
  parts.core = std::move(core).value();
  Result<DocxDocument> document = DocxDocument::read(parts);
  if (!document.isOk()) return document.status();
  return document->title();
}

}  // namespace velisk::import
