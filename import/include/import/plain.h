// Plain text with chapter lines ("CHAPTER IV", "Part Two", "XII") and plain
// screenplays ("INT. KITCHEN - DAY") turned into import Markdown. Pure
// functions on UTF-8 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/tree.h"

namespace velisk::import {

// One paragraph of the plain text.
struct PlainUnit {
  std::string text;  // its lines joined with line feeds
  bool pageBreakBefore = false;
};
std::vector<PlainUnit> plainUnits(std::string_view text);

struct PlainHeadings {
  std::vector<int> levels;  // per unit: 1, 2, or 0 for none
  std::vector<std::string> titles;
  int parts = 0;
  int chapters = 0;
};
PlainHeadings plainHeadings(const std::vector<PlainUnit>& units);

struct GutenbergStrip {
  std::string text;
  bool stripped = false;
  std::optional<std::string> title;
};
GutenbergStrip stripGutenberg(std::string_view text);

struct PlainMarkdown {
  std::string md;
  int headings = 0;
  bool gutenberg = false;
  std::optional<std::string> title;
};
PlainMarkdown plainTextToMarkdown(std::string_view text,
                                  std::string_view frontMatterTitle = "Front matter");

struct ScreenplayScene {
  std::string title;
  std::optional<std::string> number;
  std::optional<std::string> synopsis;
  std::string text;
  std::string before;
};
std::vector<ScreenplayScene> splitFountain(std::string_view text);
// The Markdown of a screenplay, or nothing when the text is not one.
std::optional<std::string> fountainToMarkdown(std::string_view text);
// Its tree with scene numbers and synopses in the meta.
std::optional<ImportTree> fountainToTree(std::string_view text);

// "\r\n" and lone "\r" to "\n".
std::string normalizeNewlines(std::string_view text);

}  // namespace velisk::import
