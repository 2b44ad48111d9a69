// The protection review: what still puts the book at risk (no copy outside
// the device, storage the browser may clear, a recovery code not noted), and
// when the review arms. Pure functions of the facts the host gathers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velisk::store {

inline constexpr std::string_view kReviewArmedKey = "tavlo.bilanarme";
inline constexpr std::string_view kCodeNotedKey = "tavlo.codenote";
// Words added since the box was opened that arm the review.
inline constexpr std::int64_t kReviewArmingWords = 150;
// How recent a copy outside the device must be to count.
inline constexpr std::int64_t kCopyOutsideFreshMs = 24LL * 60 * 60 * 1000;

// The facts the review is computed from.
struct ReviewFacts {
  bool desktop = true;
  bool relayCopy = false;
  bool paired = false;
  // The browser's answer about persistent storage; std::nullopt when it gave none.
  std::optional<bool> persistentStorage;
  // When a copy of the book last left the device ("tavlo.copiehors").
  std::optional<std::int64_t> copyOutsideAtMs;
  bool codeNoted = false;
  std::int64_t nowMs = 0;
};

// The missing measures in the card's order: "stockage", "copie", "code". A
// folder copy (or a download or share) within the last day counts as a copy
// outside the device on both roads.
std::vector<std::string> missingMeasures(const ReviewFacts& facts);

// Whether the review arms now: not armed yet and at least 150 words added.
bool reviewArmsNow(bool armed, std::int64_t wordsAddedSinceOpening);

// The millisecond count stored under "tavlo.copiehors", or std::nullopt when
// the value is absent or not a number.
std::optional<std::int64_t> parseCopyOutside(const std::optional<std::string>& value);

}  // namespace velisk::store
