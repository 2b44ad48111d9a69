/*
 * Checks returnBanner on both sides of its threshold, where exactly ten days away is enough, and
 * with unsorted days, so that the latest date must be found by comparison.
 */
#include "shell/return_banner.h"

#include <gtest/gtest.h>

namespace velisk::shell {
namespace {

constexpr double kDay = 24 * 60 * 60 * 1000.0;

TEST(ReturnBanner, ShownAfterTenDaysAwayWithTheLastWrittenDay) {
  const std::vector<model::DayWords> days = {
      {"2026-11-02", 300}, {"2026-11-30", 120}, {"2026-11-12", 40}};
  struct Case {
    const char* what;
    std::optional<double> last;
    double now;
    std::optional<ReturnBanner> expected;
  } cases[] = {
      {"a first opening", std::nullopt, 100 * kDay, std::nullopt},
      {"nine days away", 10 * kDay, 19 * kDay, std::nullopt},
      {"ten days away", 10 * kDay, 20 * kDay, ReturnBanner{5400, "2026-11-30"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(returnBanner(c.last, c.now, 5400, days), c.expected) << c.what;
  }
  // A last opening at time 0 is a real time, unlike an absent one.
  EXPECT_EQ(returnBanner(0, 30 * kDay, 0, {}), (ReturnBanner{0, ""}));
}

}  // namespace
}  // namespace velisk::shell
