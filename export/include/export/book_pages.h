// Book pages: one chapter rendered as XHTML (titles, scene breaks in the
// style's sign, synopsis asides, note references and the chapter's
// footnotes) and the style sheet of the book style, shared by the EPUB
// package, the print layout and the export panel's preview.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/book_style.h"
#include "export/compile.h"

namespace velisk::exporter {

// The fragment of one chapter: its part titles, title, body and notes,
// elements separated by line feeds. Well-formed XML whatever the text.
std::string renderChapter(const Chapter& chapter, const BookStyle& style);

// One embedded font face of an EPUB: its family, weight and file.
struct EmbeddedFace {
  std::string family;  // "EB Garamond"
  int weight = 400;
  std::string path;  // relative to the style sheet: "fonts/eb-garamond/latin-400-normal.ttf"
};

struct BookCssOptions {
  std::vector<EmbeddedFace> embedded;  // epub: the fonts embedded (none: generic families)
  const Preset* preset = nullptr;      // print: line spacing, right margin, page numbers
  std::string pageSize;                // print: "letter", "A4" (empty: none)
  std::string runningHead;             // print: "Author / Title" (empty: none)
  bool titlePage = false;              // print
};

// The style sheet for `target` "epub" or "print".
std::string bookCss(const BookStyle& style, std::string_view target, const BookCssOptions& options);

}  // namespace velisk::exporter
