// The task queue (driven with explicit times) and the core thread.
#include "host/event_loop.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace velisk::host {
namespace {

using std::chrono::milliseconds;

// Tests the queue by itself and then the loop with its thread. The queue tests pass made-up times
// to runDue, so they check order and due times without sleeping. The loop tests use real threads
// and wait on a promise or on stop before reading results. Where tasks append to a trace string,
// one comparison shows both what ran and in which order.
TEST(TaskQueue, RunsImmediateTasksInOrderThenDelayedOnesWhenDue) {
  TaskQueue queue;
  std::string trace;
  const LoopClock::time_point t0{};
  queue.postAt(t0 + milliseconds(20), [&] { trace += "c"; });
  queue.postAt(t0 + milliseconds(10), [&] { trace += "b"; });
  queue.postAt(t0 + milliseconds(10), [&] { trace += "B"; });  // tie: posting order
  queue.post([&] { trace += "a"; });
  EXPECT_EQ(queue.runDue(t0), 1u);
  EXPECT_EQ(trace, "a");
  EXPECT_EQ(queue.nextDue(), t0 + milliseconds(10));
  EXPECT_EQ(queue.runDue(t0 + milliseconds(15)), 2u);
  EXPECT_EQ(trace, "abB");
  EXPECT_EQ(queue.runDue(t0 + milliseconds(20)), 1u);
  EXPECT_EQ(trace, "abBc");
  EXPECT_FALSE(queue.nextDue());
}

TEST(TaskQueue, TasksPostedByATaskRunInTheSamePassBeforeLaterTimers) {
  TaskQueue queue;
  std::string trace;
  const LoopClock::time_point t0{};
  queue.postAt(t0 + milliseconds(1), [&] {
    trace += "t1";
    queue.post([&] { trace += ",follow"; });
  });
  queue.postAt(t0 + milliseconds(2), [&] { trace += ",t2"; });
  queue.postAt(t0 + milliseconds(9), [&] { trace += ",late"; });
  // At 5 ms both t1 and t2 are due. The follow-up posted by t1 is immediate and goes ahead of t2,
  // while the timer at 9 ms stays queued, which makes three tasks.
  EXPECT_EQ(queue.runDue(t0 + milliseconds(5)), 3u);
  EXPECT_EQ(trace, "t1,follow,t2");
}

TEST(TaskQueue, ClosedQueueAcceptsImmediatePostsFromItsOwnerOnly) {
  TaskQueue queue;
  // The test's own thread plays the owner, so no loop is needed.
  queue.close(std::this_thread::get_id());
  EXPECT_TRUE(queue.post([] {}));
  EXPECT_FALSE(queue.postAt(LoopClock::time_point{}, [] {}));
  bool accepted = true;
  // Joined at once, so the result is written before it is read.
  std::thread([&] { accepted = queue.post([] {}); }).join();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(queue.runDue(LoopClock::time_point{}), 1u);
}

TEST(EventLoop, RunsPostsFromManyThreadsOnItsOwnThread) {
  EventLoop loop;
  std::vector<int> seen;  // touched on the loop's thread only
  bool allOnLoop = true;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        loop.post([&, t, i] {
          allOnLoop = allOnLoop && loop.isCurrent();
          // The value holds poster and index: poster 2 with index 37 gives 2037, split again below
          // by / and %.
          seen.push_back(t * 1000 + i);
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  // Posting has ended, and stop drains the queue and joins the thread, so the results can be read
  // here without a lock.
  loop.stop();
  EXPECT_TRUE(allOnLoop);
  ASSERT_EQ(seen.size(), 400u);
  // Each poster's tasks keep their order.
  std::vector<int> last(4, -1);
  for (int v : seen) {
    EXPECT_GT(v % 1000, last[v / 1000]);
    last[v / 1000] = v % 1000;
  }
}

TEST(EventLoop, StopDrainsQueuedTasksAndTheirFollowUpsButDropsTimers) {
  EventLoop loop;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::string trace;
  loop.post([gate] { gate.wait(); });  // holds the loop until stop has begun
  loop.post([&] {
    trace += "queued";
    loop.post([&] { trace += ",follow-up"; });
  });
  // A minute is far longer than the test should take, so this timer is still waiting when the loop
  // stops.
  loop.postDelayed(milliseconds(60'000), [&] { trace += ",timer"; });
  std::thread stopper([&] { loop.stop(); });
  // Stop closes the queue before it joins; wait for posts to be refused.
  while (loop.post([] {})) {
  }
  // Opened only after a post was refused, so the queue is already closed when the second task
  // runs. Its follow-up is accepted because it comes from the loop's own thread.
  release.set_value();
  stopper.join();
  EXPECT_EQ(trace, "queued,follow-up");
  EXPECT_FALSE(loop.post([] {}));
}

TEST(EventLoop, DelayedTaskRuns) {
  EventLoop loop;
  std::promise<bool> ran;
  // The promise carries the answer across threads, and get blocks until the timer has run.
  loop.postDelayed(milliseconds(1), [&] { ran.set_value(loop.isCurrent()); });
  EXPECT_TRUE(ran.get_future().get());
}

}  // namespace
}  // namespace velisk::host
