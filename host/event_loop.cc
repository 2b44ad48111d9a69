// The task queue and the core thread that runs it.
#include "host/event_loop.h"

#include <utility>

namespace velisk::host {

// Runs posted tasks one after another on a single thread. Posts enter an immediate list or a map
// ordered by due time, both under one mutex; the loop sleeps in wait and then runs what is due.
// Tasks are called with the mutex released, so they may post more. Stopping closes the queue,
// after which the thread drops its timers, drains the immediate tasks and is joined.
bool TaskQueue::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    // After the close only the owner thread may still post, so tasks run by the drain can queue
    // follow-ups while other threads get false.
    if (closed_ && std::this_thread::get_id() != owner_) return false;
    immediate_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool TaskQueue::postAt(LoopClock::time_point due, Task task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    delayed_.emplace(due, std::move(task));  // after equal keys: posting order
  }
  wake_.notify_one();
  return true;
}

Task TaskQueue::take(LoopClock::time_point now) {
  std::lock_guard lock(mutex_);
  // Immediate tasks go first on each take, so what a timer posts runs before the next timer, even
  // one already due.
  if (!immediate_.empty()) {
    Task task = std::move(immediate_.front());
    immediate_.pop_front();
    return task;
  }
  if (!delayed_.empty() && delayed_.begin()->first <= now) {
    Task task = std::move(delayed_.begin()->second);
    delayed_.erase(delayed_.begin());
    return task;
  }
  return {};
}

std::size_t TaskQueue::runDue(LoopClock::time_point now) {
  std::size_t ran = 0;
  // The time stays fixed for the pass; timers that fall due meanwhile wait for the next one.
  while (Task task = take(now)) {
    task();
    ++ran;
  }
  return ran;
}

std::optional<LoopClock::time_point> TaskQueue::nextDue() const {
  std::lock_guard lock(mutex_);
  if (delayed_.empty()) return std::nullopt;
  return delayed_.begin()->first;
}

bool TaskQueue::hasImmediate() const {
  std::lock_guard lock(mutex_);
  return !immediate_.empty();
}

void TaskQueue::close(std::thread::id owner) {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    owner_ = owner;
  }
  wake_.notify_all();
}

bool TaskQueue::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t TaskQueue::dropDelayed() {
  std::multimap<LoopClock::time_point, Task> dropped;
  {
    std::lock_guard lock(mutex_);
    // Destroying a task may run code that posts to this queue, which would deadlock if the mutex
    // were held.
    dropped.swap(delayed_);
  }
  return dropped.size();  // destroyed outside the lock
}

void TaskQueue::wait() const {
  std::unique_lock lock(mutex_);
  while (immediate_.empty() && !closed_) {
    if (delayed_.empty()) {
      wake_.wait(lock);
    } else {
      // Copied, since the map may change while the wait releases the lock. Each wake-up looks
      // again, so an earlier timer shortens the sleep.
      auto due = delayed_.begin()->first;
      if (LoopClock::now() >= due) return;
      wake_.wait_until(lock, due);
    }
  }
}

EventLoop::EventLoop() : thread_([this] { run(); }) {}

EventLoop::~EventLoop() { stop(); }

bool EventLoop::post(Task task) { return queue_.post(std::move(task)); }

bool EventLoop::postDelayed(std::chrono::milliseconds delay, Task task) {
  return queue_.postAt(LoopClock::now() + delay, std::move(task));
}

void EventLoop::run() {
  while (!queue_.isClosed()) {
    queue_.wait();
    if (queue_.isClosed()) break;
    queue_.runDue(LoopClock::now());
  }
  // Draining: what was queued before the close, and what it posts itself.
  queue_.dropDelayed();
  // No timers are left and a closed queue takes no new ones, so the time passed does not matter.
  queue_.runDue(LoopClock::time_point::min());
}

void EventLoop::stop() {
  std::lock_guard lock(stopMutex_);
  // Makes a second stop do nothing, such as the destructor's after an explicit one.
  if (!thread_.joinable()) return;
  // The id must be read before the join, which clears it.
  queue_.close(thread_.get_id());
  thread_.join();
}

}  // namespace velisk::host
