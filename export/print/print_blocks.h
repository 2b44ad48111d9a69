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
  std::string markup;         // Pango markup: <i>, <sup>, <span>, line feeds
  bool first = false;         // a text paragraph opening its chapter, scene or section
  bool opensChapter = false;  // the text paragraph right after a chapter's or part's title
};

// How many of a paragraph's `left` lines go on the page that has room for
// `room` more: all that fit, but never one line alone at the page's foot
// (orphan) nor at the next page's head (widow); a page with nothing on it
// yet takes what fits, so a page too short for two lines still moves on.
int linesOnThisPage(int room, int left, bool freshPage);

// The blocks of one chapter fragment (renderChapter's output); a fragment
// that does not parse gives its text as one paragraph.
std::vector<PrintBlock> printBlocks(const std::string& fragment);

}  // namespace velisk::exporter::print
