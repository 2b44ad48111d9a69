// The DOCX reader: a Word document's text, styles, notes and comments turned
// into import Markdown, with chapter headings from heading styles and outline
// levels (or, without them, short bold lines, chapter lines or page breaks),
// italic and bold from direct and inherited formatting, tracked changes
// accepted, and counts of what was carried for the preview and the report.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::import {

// The message of an archive without its main part; the pipeline shows it as
// "not a valid .docx:".
inline constexpr std::string_view kNotADocx = "not a docx (word/document.xml missing)";

// The parts the reader uses, as UTF-8 XML texts; a part the archive lacks is
// nothing.
struct DocxParts {
  std::optional<std::string> document;   // "word/document.xml", required
  std::optional<std::string> styles;     // "word/styles.xml"
  std::optional<std::string> numbering;  // "word/numbering.xml": list numbers
  std::optional<std::string> footnotes;
  std::optional<std::string> endnotes;
  std::optional<std::string> comments;
  std::optional<std::string> core;  // "docProps/core.xml"
};

// The parts of the .docx in `bytes` (entries found by exact name, only those
// decompressed). Fails with the ZIP reader's error for bytes that are no
// readable archive.
Result<DocxParts> docxPartsFromZip(std::string_view bytes);

struct DocxOptions {
  bool boldAsHeadings = true;  // false: keep the text in one piece
  std::string frontMatterTitle = "Front matter";
};

struct DocxOutline {
  std::string md;  // import Markdown
  int plainHeadings = 0;
  int plainHeadingsUsed = 0;
  int pageBreakPieces = 1;
};

struct DocxImportCounts {
  int footnotesCarried = 0;
  int endnotesCarried = 0;  // written as footnotes numbered after them
  int commentsCarried = 0;
  int boldLooksLikeHeading = 0;
  int headingsFound = 0;
  int revisionsInserted = 0;
  int revisionsDeleted = 0;
  int revisionsMoved = 0;
  int images = 0;
  int tables = 0;
  bool operator==(const DocxImportCounts&) const = default;
};

// A document read once: every part parsed a single time and its paragraphs
// read, so the preview, the placing and the report ask it again for nothing.
// Owned by its caller; immutable, so any thread may read it.
class DocxDocument {
 public:
  ~DocxDocument();
  DocxDocument(DocxDocument&&) noexcept;
  DocxDocument& operator=(DocxDocument&&) noexcept;

  // Fails (kInvalidArgument) with kNotADocx without a document part, and with
  // the XML reader's errors when the document, footnotes, endnotes or comments
  // part is unreadable; an unreadable styles or numbering part only loses the
  // styles or the list numbers.
  static Result<DocxDocument> read(const DocxParts& parts);

  DocxOutline outline(const DocxOptions& options) const;
  // The bold heading lines the document would use: 0 when it has heading
  // paragraphs or fewer than 3 such lines.
  int boldHeadings() const;
  const DocxImportCounts& counts() const;
  // The trimmed text of the first "dc:title" of the core part, or nothing.
  // Fails with the XML reader's errors for an unreadable core part.
  Result<std::optional<std::string>> title() const;

 private:
  struct State;
  explicit DocxDocument(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The same over the bytes of a .docx file.
Result<DocxDocument> readDocx(std::string_view bytes);
Result<DocxOutline> docxOutline(std::string_view bytes, const DocxOptions& options);
Result<std::string> docxToMarkdown(std::string_view bytes, const DocxOptions& options);
Result<int> docxBoldHeadings(std::string_view bytes);
// All zero when the archive has no document part.
Result<DocxImportCounts> docxImportCounts(std::string_view bytes);
// Nothing when the archive cannot be opened or has no title.
Result<std::optional<std::string>> docxTitle(std::string_view bytes);

}  // namespace velisk::import
