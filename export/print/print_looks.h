// How the print sets each kind of block and its pages, from the book style
// and the preset: fonts, sizes, spacing, alignment, paper, margins and the
// running head.
#pragma once

#include <string>
#include <string_view>

#include "export/book_style.h"
#include "export/compile.h"
#include "print_blocks.h"

namespace velisk::exporter::print {

inline constexpr double kPointsPerCm = 72 / 2.54;
inline constexpr double kMargin = 2.2 * kPointsPerCm;

// How one kind of block is set.
struct BlockLook {
  std::string family;
  double size = 12;  // points
  bool bold = false;
  bool italic = false;
  bool smallCaps = false;
  std::string align = "left";
  double indent = 0;             // points, first line
  double lineHeight = 1.4;       // times the size
  double before = 0, after = 0;  // points
  double grey = 0;               // 0 black
  std::string opening;           // a chapter's first paragraph: "smallcaps", "dropcap" or ""
};

struct PageSetup {
  double width = 0, height = 0;
  double left = kMargin, right = kMargin, top = kMargin, bottom = kMargin;
  bool letter = false;      // US letter, else A4
  std::string runningHead;  // empty: page numbers at the foot
  bool titlePage = false;
};

struct Looks {
  BlockLook text, first, opening, chapter, part, heading, sep, synopsis, note, title, head;
};

// The looks of the style with the preset's line spacing.
Looks looksOf(const BookStyle& style, const Preset& preset);

// The look of one block.
const BlockLook& lookOf(const Looks& looks, const PrintBlock& block);

// The paper (letter for English books, A4 otherwise), the preset's right
// margin, and for the standard manuscript the running head and title page.
PageSetup pageSetup(const CompiledBook& book, const Preset& preset, bool standard);

// Plain text as Pango markup, control characters left out.
std::string escapedMarkup(std::string_view text);

std::string trimmed(std::string_view text);

}  // namespace velisk::exporter::print
