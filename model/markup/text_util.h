// Small text helpers the markup files share: trimming by the Unicode whitespace
// class, blank tests, line walking and the notes scanner used by every rule that
// protects or removes notes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/markup.h"

namespace velisk::model::markup_internal {

std::u16string_view trim(std::u16string_view text);
std::u16string_view trimStart(std::u16string_view text);
std::u16string_view trimEnd(std::u16string_view text);
bool isBlank(std::u16string_view text);
inline bool isSpaceOrTab(char16_t c) { return c == u' ' || c == u'\t'; }
inline bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number of pieces of `text` split on whitespace (empty pieces not counted).
std::size_t countWhitespaceSeparated(std::u16string_view text);

// Appends `c` to `out` as one or two UTF-16 code units.
void appendCodePoint(std::u16string& out, char32_t c);

// The lines of `text` split on line feeds (n line feeds give n + 1 lines).
std::vector<std::u16string_view> splitLines(std::u16string_view text);
std::u16string joinLines(const std::vector<std::u16string_view>& lines);

// [start, end) of the line holding `position` (REQUIRES: position <= size).
Utf16Range lineAround(std::u16string_view text, std::size_t position);

// Every "%%" ... "%%" (shortest, line feeds allowed), in order; the unmatched
// last "%%" is left out.
std::vector<Utf16Range> noteMatches(std::u16string_view text);

// Whether the line (without its line feed) is a break line.
bool lineIsBreak(std::u16string_view line);

// Whether `text` holds `needle`.
inline bool contains(std::u16string_view text, std::u16string_view needle) {
  return text.find(needle) != std::u16string_view::npos;
}

// A leading "#" to "######" and the whitespace after it removed (at least one
// whitespace must follow), else the line unchanged.
std::u16string_view stripHeadingMark(std::u16string_view line);

}  // namespace velisk::model::markup_internal

namespace velisk::model::markup_internal {

// One "[[" target ("|" alias)? "]]" as written (untrimmed); target holds no "]"
// or "|", alias no "]".
struct LinkMatch {
  Utf16Range range;
  std::u16string_view target;
  std::u16string_view alias;
  bool hasAlias = false;
};
std::vector<LinkMatch> linkMatches(std::u16string_view text);

// Start positions of the "**" pairs that summaries and publications remove: not
// after a backslash, and not on a break line when `keepOnBreakLines`.
std::vector<std::size_t> boldPairs(std::u16string_view text, bool keepOnBreakLines);

}  // namespace velisk::model::markup_internal
