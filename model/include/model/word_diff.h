// The word-by-word comparison of two versions of a scene's text.
#pragma once

#include <string>
#include <vector>

namespace velisk::model {

enum class DiffKind { kSame, kAdded, kRemoved };

struct DiffRun {
  DiffKind kind = DiffKind::kSame;
  std::u16string text;
  bool operator==(const DiffRun&) const = default;
};

// Above this many cells the middle is shown as one removal and one addition.
inline constexpr std::size_t kMaxDiffCells = 1'000'000;

// Splits a text into runs of white space, words (letters, digits and marks,
// joined by inner apostrophes ' or ’) and single other characters.
std::vector<std::u16string> diffTokens(std::u16string_view text);

// The runs that turn `past` into `present`: common prefix and suffix as
// "same", the middle by a longest common subsequence of tokens (or wholesale
// beyond kMaxDiffCells), consecutive runs of one kind merged.
std::vector<DiffRun> wordDiff(std::u16string_view past, std::u16string_view present);

}  // namespace velisk::model
