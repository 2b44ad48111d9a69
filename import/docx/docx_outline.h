// From the records of a read document to import Markdown: the choice of
// structure (heading styles, bold lines, chapter lines, page breaks or one
// piece), the headings, scene breaks, note definitions and the comments section.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "docx_paragraph.h"
#include "import/docx.h"

namespace velisk::import::docx {

struct Comment {
  std::string author;  // empty when the comment names none
  std::u16string text;
};

struct DocumentRecords {
  std::vector<ParagraphRecord> paragraphs;
  std::map<std::string, std::u16string> footnotes;  // by id
  std::map<std::string, std::u16string> endnotes;   // by id
  std::map<std::string, Comment> comments;          // by id
  std::vector<std::string> endnoteOrder;            // by first reference
  long long endnoteBase = 0;                        // endnote n is written [^base+n]
};

// The number of bold heading lines, when no paragraph is a heading and there
// are at least 3 of them; else 0.
int boldHeadingCount(const std::vector<ParagraphRecord>& paragraphs);

DocxOutline writeOutline(const DocumentRecords& records, int boldHeadings,
                         const DocxOptions& options);

}  // namespace velisk::import::docx
