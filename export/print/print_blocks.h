// The print layout's view of a rendered chapter: each element of
// renderChapter's fragment as a block of Pango markup, so the pages hold the
// very text the EPUB does.
#pragma once

#include <string>
#include <vector>

namespace velisk::exporter::print {

enum class PrintKind { kPart, kChapter, kHeading, kText, kBreak, kSynopsis, kNote };

struct PrintBlock {
  PrintKind kind = PrintKind::kText;
  std::string markup;  // Pango markup: <i>, <sup>, <span>, line feeds
  bool first = false;  // a text paragraph opening its chapter, scene or section
};

// The blocks of one chapter fragment (renderChapter's output); a fragment
// that does not parse gives its text as one paragraph.
std::vector<PrintBlock> printBlocks(const std::string& fragment);

}  // namespace velisk::exporter::print
