// The protection review's measures and arming.
#include "store/protection_review.h"

#include <charconv>

namespace velisk::store {

std::vector<std::string> missingMeasures(const ReviewFacts& facts) {
  std::vector<std::string> missing;
  // A copy dated after `nowMs`, as when the clock was set back, does not count as recent; nor does
  // one exactly kCopyOutsideFreshMs old.
  bool recentCopy = facts.copyOutsideAtMs && facts.nowMs >= *facts.copyOutsideAtMs &&
                    facts.nowMs - *facts.copyOutsideAtMs < kCopyOutsideFreshMs;
  bool copyOutside = facts.relayCopy || facts.paired || recentCopy;
  if (!facts.desktop && facts.persistentStorage == false) missing.push_back("stockage");
  if (!copyOutside) missing.push_back("copie");
  // A relay copy already satisfies `copyOutside`, so "code" and "copie" are never both in the
  // list.
  if (!facts.desktop && facts.relayCopy && !facts.codeNoted) missing.push_back("code");
  return missing;
}

bool reviewArmsNow(bool armed, std::int64_t wordsAddedSinceOpening) {
  return !armed && wordsAddedSinceOpening >= kReviewArmingWords;
}

std::optional<std::int64_t> parseCopyOutside(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  std::int64_t ms = 0;
  auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), ms);
  // The whole text must be one number: "12x" stops before the end and "" was refused above, while
  // a value too large for 64 bits sets `error`.
  if (error != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return ms;
}

}  // namespace velisk::store
