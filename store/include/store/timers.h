// Timers: the clock and the delayed calls the box store runs on (the 80 ms text
// flush, the compaction 5 s after the last save), behind an interface so that
// tests move time by hand instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace velisk::store {

using TimerId = std::uint64_t;

// Wall-clock time and one-shot delayed calls, on the core thread. A call runs
// from the owner's event loop, never from inside `schedule` or `cancel`.
class Timers {
 public:
  Timers() = default;
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;
  virtual ~Timers() = default;

  // Milliseconds since the epoch.
  virtual double nowMs() const = 0;
  // Runs `task` once, `delayMs` from now. Returns an id for `cancel` (never 0).
  virtual TimerId schedule(double delayMs, std::function<void()> task) = 0;
  // Forgets a call not yet run; nothing happens for an id already run or unknown.
  virtual void cancel(TimerId id) = 0;
};

// Timers kept in a queue and run by `runDue`, which the event loop calls (or a
// test, after moving its clock). The time source is passed in: the system
// clock by default.
class TimerQueue final : public Timers {
 public:
  explicit TimerQueue(std::function<double()> now = systemNowMs);

  // The system's wall clock in milliseconds since the epoch.
  static double systemNowMs();

  double nowMs() const override { return now_(); }
  TimerId schedule(double delayMs, std::function<void()> task) override;
  void cancel(TimerId id) override;

  // Runs every call due at the current time, earliest first, including those
  // that running calls schedule when they are due too. Returns how many ran.
  int runDue();
  // When the earliest call is due (ms since the epoch), or a negative number
  // when none waits.
  double nextDueMs() const;
  std::size_t pending() const { return tasks_.size(); }

 private:
  std::function<double()> now_;
  TimerId nextId_ = 1;
  // By (due time, id): the id keeps calls due at the same time in order.
  std::map<std::pair<double, TimerId>, std::function<void()>> tasks_;
};

// A clock that stands still until moved, with its queue: for tests.
class ManualTimers final : public Timers {
 public:
  explicit ManualTimers(double startMs) : nowMs_(startMs), queue_([this] { return nowMs_; }) {}

  double nowMs() const override { return nowMs_; }
  TimerId schedule(double delayMs, std::function<void()> task) override {
    return queue_.schedule(delayMs, std::move(task));
  }
  void cancel(TimerId id) override { queue_.cancel(id); }

  // Moves the clock by `ms`, running every call that falls due on the way at
  // its own time.
  void advance(double ms);
  std::size_t pending() const { return queue_.pending(); }

 private:
  double nowMs_;
  TimerQueue queue_;
};

}  // namespace velisk::store
