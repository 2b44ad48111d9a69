// The timer queue and the hand-moved clock of tests.
#include "store/timers.h"

#include <chrono>

namespace velisk::store {

TimerQueue::TimerQueue(std::function<double()> now) : now_(std::move(now)) {}

double TimerQueue::systemNowMs() {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

TimerId TimerQueue::schedule(double delayMs, std::function<void()> task) {
  TimerId id = nextId_++;
  // A negative delay counts as 0. At time 1000, a delay of 80 with id 3 gives the key (1080, 3).
  tasks_.emplace(std::make_pair(now_() + (delayMs > 0 ? delayMs : 0), id), std::move(task));
  return id;
}

void TimerQueue::cancel(TimerId id) {
  // The map is ordered by due time first, so an id can be found only by walking it.
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->first.second == id) {
      tasks_.erase(it);
      return;
    }
  }
}

int TimerQueue::runDue() {
  int ran = 0;
  while (!tasks_.empty() && tasks_.begin()->first.first <= now_()) {
    // The task leaves the map before it runs, so it may itself call `schedule` or `cancel` without
    // disturbing this loop, which looks up the first entry afresh each turn.
    std::function<void()> task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    task();
    ++ran;
  }
  return ran;
}

double TimerQueue::nextDueMs() const { return tasks_.empty() ? -1 : tasks_.begin()->first.first; }

void ManualTimers::advance(double ms) {
  const double end = nowMs_ + ms;
  for (double due = queue_.nextDueMs(); due >= 0 && due <= end; due = queue_.nextDueMs()) {
    // An overdue call must not turn the clock back.
    if (due > nowMs_) nowMs_ = due;
    queue_.runDue();
  }
  nowMs_ = end;
  queue_.runDue();
}

}  // namespace velisk::store
