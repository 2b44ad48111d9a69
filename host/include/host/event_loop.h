// The core thread's event loop: a queue of tasks and timers that one thread
// runs in order. Every box, model and timer lives on it, so the logic needs no
// locks; other threads (the transports, the window) only post to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace velisk::host {

using Task = std::function<void()>;
using LoopClock = std::chrono::steady_clock;

// Tasks waiting to run: immediate ones in posting order, delayed ones by due
// time. Any thread may post; the thread that calls `runDue` runs the tasks,
// outside the lock, so a task may post more. Time is passed in, so the timer
// logic is tested without a clock.
//
// Invariants:
// (1) A task runs at most once, on the thread calling `runDue`.
// (2) Immediate tasks run in posting order; delayed tasks run in due-time
//     order, ties in posting order, each only once `now >= due`.
// (3) After `close(owner)`, immediate posts are accepted only from `owner`
//     and delayed posts from nobody; a refused task is dropped unrun.
class TaskQueue {
 public:
  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Queues `task` to run next. False when refused by (3).
  bool post(Task task);
  // Queues `task` to run once the time reaches `due`. False when closed.
  bool postAt(LoopClock::time_point due, Task task);

  // Runs the immediate tasks (and the ones they post), then each delayed task
  // due at `now` followed by the immediate tasks it posted. Returns how many ran.
  std::size_t runDue(LoopClock::time_point now);

  // The due time of the earliest delayed task; std::nullopt when none.
  std::optional<LoopClock::time_point> nextDue() const;
  bool hasImmediate() const;

  // Refuses further posts as (3) says and wakes `wait`.
  void close(std::thread::id owner);
  bool isClosed() const;
  // Drops every delayed task. Returns how many were dropped.
  std::size_t dropDelayed();

  // Blocks until an immediate task waits, the earliest delayed task is due by
  // the steady clock, or the queue is closed.
  void wait() const;

 private:
  // Takes the next task to run at `now`, or an empty Task.
  Task take(LoopClock::time_point now);

  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  std::deque<Task> immediate_;
  std::multimap<LoopClock::time_point, Task> delayed_;  // ties keep posting order
  bool closed_ = false;
  std::thread::id owner_;
};

// The core thread: a thread running a TaskQueue by the steady clock.
//
//   running --stop()--> draining --(no immediate task left)--> stopped
//
// - running (constructor): runs each task when it is due.
// - draining (`stop`): posts from other threads are refused, delayed tasks are
//   dropped, and every immediate task already queued runs, with the immediate
//   tasks they post themselves (a flush that answers still answers).
// - stopped: the thread has ended; `stop` returns. Later calls do nothing.
class EventLoop {
 public:
  EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  ~EventLoop();  // stops, with the drain, if still running

  // Runs `task` on the loop's thread after the tasks posted before it. False
  // once stopping (the task is dropped). Any thread.
  bool post(Task task);
  // Runs `task` on the loop's thread once `delay` has passed. Any thread.
  bool postDelayed(std::chrono::milliseconds delay, Task task);

  // Drains and ends the thread. Any thread but the loop's own.
  void stop();

  // Whether the calling thread is the loop's thread.
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void run();

  TaskQueue queue_;
  std::mutex stopMutex_;
  std::thread thread_;
};

}  // namespace velisk::host
