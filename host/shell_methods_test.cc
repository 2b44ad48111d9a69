/*
 * Checks the return banner against a clock the test moves by hand, using a second dispatcher on
 * the session's own box and preferences.
 */
#include "host/shell_methods.h"

#include <gtest/gtest.h>

#include <string>

#include "session_test_util.h"

namespace velisk::host {
namespace {

constexpr double kDayMs = 24 * 60 * 60 * 1000.0;

TEST_F(SessionTest, TheReturnBannerComesAfterTenDaysAwayAndOnlyOnce) {
  double now = 1'800'000'000'000;
  Dispatcher clocked;
  onCore([&] {
    addShellMethods(clocked, session_->openBox(), &session_->preferences(), [&] { return now; });
  });
  EXPECT_TRUE(call("shell.return", Json::object(), kNoPeer, &clocked).is_null())
      << "a first opening";
  now += 9 * kDayMs;
  EXPECT_TRUE(call("shell.return", Json::object(), kNoPeer, &clocked).is_null())
      << "nine days away";
  // The previous call stored its own time, so this counts as twelve days away, not twenty-one. Had
  // that call stored nothing, the test could not tell the difference.
  now += 12 * kDayMs;
  Json banner = call("shell.return", Json::object(), kNoPeer, &clocked);
  EXPECT_EQ(banner["words"], 0) << banner.dump();
  EXPECT_TRUE(banner.contains("latestDay"));
  EXPECT_TRUE(call("shell.return", Json::object(), kNoPeer, &clocked).is_null()) << "said once";
}

}  // namespace
}  // namespace velisk::host
