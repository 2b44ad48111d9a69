// The return banner: when the writer comes back after ten days or more
// without opening the application, the window says the manuscript is as they
// left it, with its words and the last day words were written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/project_model.h"

namespace velisk::shell {

inline constexpr double kReturnAfterMs = 10.0 * 24 * 60 * 60 * 1000;

struct ReturnBanner {
  std::int64_t words = 0;  // the Manuscript's and the Inbox's
  std::string latestDay;   // YYYY-MM-DD, the last day with daily words; may be empty
  bool operator==(const ReturnBanner&) const = default;
};

// The banner to show at an opening at `nowMs`, the previous one having been
// at `lastOpenedMs` (std::nullopt: never, so nothing to come back to).
std::optional<ReturnBanner> returnBanner(std::optional<double> lastOpenedMs, double nowMs,
                                         std::int64_t words,
                                         const std::vector<model::DayWords>& dailyWords);

}  // namespace velisk::shell
