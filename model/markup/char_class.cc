// Look-ups in the generated character class and lower-case tables.
#include "markup/char_class.h"

#include <algorithm>

namespace velisk::model::markup_internal {

// Both look-ups binary-search runs that must be sorted by first code point: upper_bound finds the
// first run starting after the character, so the run before it is the only candidate.
unsigned charClassSlow(char32_t c) {
  const std::uint32_t* end = kClassRuns + kClassRunCount;
  const std::uint32_t* next = std::upper_bound(
      kClassRuns, end, c, [](char32_t v, std::uint32_t run) { return v < (run >> 8); });
  return next == kClassRuns ? 0 : (next[-1] & 0xFF);
}

char32_t toLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  const LowerRun* end = kLowerRuns + kLowerRunCount;
  const LowerRun* next = std::upper_bound(
      kLowerRuns, end, c, [](char32_t v, const LowerRun& r) { return v < r.first; });
  if (next == kLowerRuns) return c;
  const LowerRun& run = next[-1];
  // With stride 2 and first 0x100, 0x102 is mapped but 0x101 is returned unchanged.
  if (c > run.last || (c - run.first) % run.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

}  // namespace velisk::model::markup_internal
