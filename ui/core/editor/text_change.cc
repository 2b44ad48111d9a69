// The common prefix and suffix of two texts, and the selection mapped across.
#include "editor/text_change.h"

#include <algorithm>

namespace velisk::editor {
namespace {

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// Returns the start shared by both texts and the end of the change in each. "one two three" to
// "one 2 three" shares 4 units in front and 6 behind, giving {4, 7, 5}.
TextChange textChange(std::u16string_view before, std::u16string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  const bool equal = prefix == before.size() && prefix == after.size();
  // The texts part inside a surrogate pair, so its first half joins the change.
  if (prefix > 0 && !equal && isHighSurrogate(before[prefix - 1])) --prefix;
  std::size_t suffix = 0;
  // The limit keeps the suffix from overlapping the prefix where letters repeat.
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  if (suffix > 0 && isLowSurrogate(before[before.size() - suffix]) &&
      (before.size() - suffix > prefix || after.size() - suffix > prefix)) {
    --suffix;
  }
  return {prefix, before.size() - suffix, after.size() - suffix};
}

// Offsets inside the replaced stretch go to the end of its replacement; with {4, 7, 5}, 5 gives 5
// and 13 gives 11.
std::size_t mapOffset(const TextChange& change, std::size_t offset) {
  if (offset <= change.start) return offset;
  if (offset >= change.oldEnd) return offset - change.oldEnd + change.newEnd;
  return change.newEnd;
}

Selection selectionAfterChange(std::u16string_view before, std::u16string_view after,
                               Selection selection, bool keepPlace) {
  if (!keepPlace) return {after.size(), after.size()};
  const TextChange change = textChange(before, after);
  const auto mapped = [&](std::size_t offset) {
    // Clamped before mapping and after, so the result never passes the new text's end.
    return std::min(mapOffset(change, std::min(offset, before.size())), after.size());
  };
  return {mapped(selection.start), mapped(selection.end)};
}

}  // namespace velisk::editor
