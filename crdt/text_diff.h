// The smallest edit that turns one text into another, for Text::update: the
// common prefix and suffix are kept, the middle is compared line by line and
// then character by character (Myers' O(ND) algorithm). The work is bounded: a
// middle too different to compare within the bound is replaced whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velisk::crdt {

// Replace `remove` units at `pos` of the old text by `insert`.
struct TextEdit {
  std::uint32_t pos = 0;
  std::uint32_t remove = 0;
  std::u16string insert;
  bool operator==(const TextEdit&) const = default;
};

// The work bound: about this many comparison steps per level.
inline constexpr std::size_t kDefaultDiffBudget = std::size_t{1} << 23;

// Edits in increasing `pos`, positions in the OLD text, non-overlapping.
std::vector<TextEdit> diffText(std::u16string_view before, std::u16string_view after,
                               std::size_t budget = kDefaultDiffBudget);

}  // namespace velisk::crdt
