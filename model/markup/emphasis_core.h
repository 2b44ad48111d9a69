// The emphasis parser and the masks built on it (protected, hidden and italic
// positions), shared by the spans, the styled runs, the summary and the
// publishable text, and by the writer of markup from runs.
//
// Invariants of a layout over a text of n code units:
// (1) protectedMask is empty (nothing protected) or has n entries.
// (2) hidden and italic have n entries; a hidden position is never italic-relevant
//     to callers, which skip hidden positions first.
// (3) spans are sorted by start, never cross a line feed, and nest or are disjoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/markup.h"

namespace velisk::model::markup_internal {

// Positions inside notes and inside "[^" ... "]" (no "]" or whitespace between),
// where "*" and "_" are never markers. Empty when nothing is protected.
std::vector<std::uint8_t> protectedMask(std::u16string_view text);

// Appends the spans of `text` to `out`, sorted by start.
void parseEmphasis(std::u16string_view text, const std::vector<std::uint8_t>& protectedMask,
                   std::vector<EmphasisSpan>& out);

struct EmphasisLayout {
  std::vector<EmphasisSpan> spans;
  std::vector<std::uint8_t> hidden;  // markers and escaping backslashes
  std::vector<std::uint8_t> italic;  // strictly between the markers of some span
};
EmphasisLayout layoutEmphasis(std::u16string_view text);

// Flanking of a delimiter run whose neighbours are `before` and `after`
// (kNoChar when at the line's edge, counted as whitespace).
inline constexpr char32_t kNoChar = 0xFFFFFFFF;
bool isLeftFlanking(char32_t before, char32_t after);
bool isRightFlanking(char32_t before, char32_t after);

}  // namespace velisk::model::markup_internal
