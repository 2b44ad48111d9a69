// The open box inside the core session: the desktop box store and its
// ActiveBox, run by the core thread with timers on the core loop, and the
// protocol methods that read and change it.
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "host/event_loop.h"
#include "host/protocol.h"
#include "model/project.h"
#include "store/active_box.h"
#include "store/box_store.h"
#include "store/file_system.h"
#include "store/local_storage.h"
#include "store/save_status.h"

namespace velisk::host {

// Timers that run on the core loop (the box store's 80 ms flush, compaction).
// Core thread only; the loop must outlive it.
class LoopTimers final : public store::Timers {
 public:
  explicit LoopTimers(EventLoop* loop);
  ~LoopTimers() override;
  double nowMs() const override;
  store::TimerId schedule(double delayMs, std::function<void()> task) override;
  void cancel(store::TimerId id) override;

 private:
  struct Shared;
  EventLoop* loop_;
  std::shared_ptr<Shared> shared_;  // outlives the timers for calls still queued
};

// The default box of a data folder, opened on the core thread. Core thread only.
class OpenBox {
 public:
  // Opens (or creates) "<dataFolder>/tavlo/project.tavlo". `fs`, `storage` and
  // `loop` must outlive it.
  static Result<std::unique_ptr<OpenBox>> open(store::FileSystem* fs, store::LocalStorage* storage,
                                               const std::string& dataFolder, EventLoop* loop);
  ~OpenBox();
  OpenBox(const OpenBox&) = delete;
  OpenBox& operator=(const OpenBox&) = delete;

  store::ActiveBox& box() { return *box_; }
  const store::SaveStatus& saveStatus() const { return status_.current(); }
  // Flushes, stores what is pending and compacts the box file.
  Status close();

 private:
  OpenBox() = default;
  LoopTimers* timers_ = nullptr;
  std::unique_ptr<LoopTimers> ownedTimers_;
  store::SaveStatusBoard status_;
  std::unique_ptr<store::DesktopBoxStore> store_;
  std::unique_ptr<store::ActiveBox> box_;
};

// The Project view as the interface receives it: {rootId, inboxId, trashId,
// nodes: {id: {id, kind, title, parent, children | content, meta?, goal?}}}.
Json projectToJson(const model::Project& project);

// "project.full" (the view, the words and the save status), "project.setContent"
// {id, content} (a text replaced by a minimal edit, flushed 80 ms later) and
// "save.status". `box` must outlive the dispatcher's use.
void addBoxMethods(Dispatcher& dispatcher, OpenBox* box);

}  // namespace velisk::host
