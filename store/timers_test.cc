// The timer queue: calls run when due, in due order, once; cancelled ones never.
#include "store/timers.h"

#include <gtest/gtest.h>

#include <string>

namespace velisk::store {
namespace {

TEST(ManualTimers, RunsDueCallsInOrderAtTheirOwnTimeAndNeverCancelledOnes) {
  ManualTimers timers(1000);
  std::string ran;
  auto note = [&](char c) {
    return [&ran, &timers, c] {
      ran += c + std::to_string(static_cast<int>(timers.nowMs()) - 1000) + " ";
    };
  };
  timers.schedule(80, note('a'));
  TimerId cancelled = timers.schedule(50, note('x'));
  timers.schedule(20, [&] {
    ran += "b20 ";
    timers.schedule(10, note('c'));  // scheduled by a running call: due at 30
  });
  timers.schedule(80, note('d'));  // same time as 'a': after it
  timers.cancel(cancelled);
  timers.advance(79);
  EXPECT_EQ(ran, "b20 c30 ");
  timers.advance(1);
  EXPECT_EQ(ran, "b20 c30 a80 d80 ");
  EXPECT_EQ(timers.pending(), 0u);
  timers.advance(1000);
  EXPECT_EQ(ran, "b20 c30 a80 d80 ");
}

TEST(TimerQueue, RunDueRunsOnlyWhatTheClockMadeDue) {
  double now = 0;
  TimerQueue queue([&] { return now; });
  int ran = 0;
  queue.schedule(10, [&] { ++ran; });
  EXPECT_EQ(queue.nextDueMs(), 10);
  EXPECT_EQ(queue.runDue(), 0);
  now = 10;
  EXPECT_EQ(queue.runDue(), 1);
  EXPECT_EQ(ran, 1);
  EXPECT_LT(queue.nextDueMs(), 0);
}

}  // namespace
}  // namespace velisk::store
