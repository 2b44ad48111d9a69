// The return banner's rule.
#include "shell/return_banner.h"

namespace velisk::shell {

std::optional<ReturnBanner> returnBanner(std::optional<double> lastOpenedMs, double nowMs,
                                         std::int64_t words,
                                         const std::vector<model::DayWords>& dailyWords) {
  // An absence of exactly kReturnAfterMs already shows the banner.
  if (!lastOpenedMs || nowMs - *lastOpenedMs < kReturnAfterMs) return std::nullopt;
  ReturnBanner banner{words, {}};
  for (const model::DayWords& day : dailyWords) {
    // The days may come in any order. Days without words are passed over, so latestDay stays empty
    // when nothing was written.
    if (day.words > 0 && day.day > banner.latestDay) banner.latestDay = day.day;
  }
  return banner;
}

}  // namespace velisk::shell
