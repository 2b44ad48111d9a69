// The open box inside the core session: the desktop box store and its
// ActiveBox, run by the core thread with timers on the core loop, and the
// protocol methods that read and change it.
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "host/event_loop.h"
#include "host/peers.h"
#include "host/protocol.h"
#include "host/text_channel.h"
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
  bool hasBox() const { return box_ != nullptr; }
  const store::SaveStatus& saveStatus() const { return status_.current(); }
  store::SaveStatusBoard& saveStatusBoard() { return status_; }
  // The timers of the core loop the box runs on.
  store::Timers& timers() { return *timers_; }
  // Flushes, stores what is pending and compacts the box file.
  Status close();
  // After `close`: whether what was not saved is kept in local storage.
  bool pendingKept() const { return pendingKept_; }

 private:
  OpenBox() = default;
  LoopTimers* timers_ = nullptr;
  std::unique_ptr<LoopTimers> ownedTimers_;
  store::SaveStatusBoard status_;
  std::unique_ptr<store::DesktopBoxStore> store_;
  std::unique_ptr<store::ActiveBox> box_;
  bool pendingKept_ = false;
};

// Whether the docs of a project travel with their texts, or as an outline
// (length, lines and, untitled, the first line) whose texts come later.
enum class ProjectTexts { kWhole, kOutline };

// The Project view as the interface receives it: {rootId, inboxId, trashId,
// nodes: {id: {id, kind, title, parent, children | content, meta?, goal?}}};
// as an outline, docs carry {length, lines, lead?} in place of content.
Json projectToJson(const model::Project& project, ProjectTexts texts = ProjectTexts::kWhole);

// One node as the interface receives it; docs without their text when
// `withContent` is false (texts travel as "text.splices").
Json nodeToJson(const model::Node& node, bool withContent);

// Tells the pages what changes in an open box: "project.patch" with the
// nodes whose value changed since the last one (without their texts, which
// go as "text.splices" through the text channel; a new node comes with its
// text and that text's revision), and the topics "words" and "save". Core thread only; the box,
// peers and topics must outlive it.
class BoxPublisher {
 public:
  BoxPublisher(OpenBox* box, Peers* peers, Topics* topics);
  ~BoxPublisher();
  BoxPublisher(const BoxPublisher&) = delete;
  BoxPublisher& operator=(const BoxPublisher&) = delete;

  TextChannel& texts() { return *texts_; }
  // Sends what changed since the last call (nothing when nothing did), then
  // tells each listener (the binder, ...) to send theirs.
  void publish();
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  // Makes `model` the open box's document (ActiveBox::open), with the text
  // channel following it, and tells every page to load the box again
  // ("project.reload": revisions start again from 0).
  Status replaceModel(std::unique_ptr<model::ProjectModel> model);

 private:
  OpenBox* open_;
  Peers* peers_;
  Topics* topics_;
  std::unique_ptr<TextChannel> texts_;
  model::ProjectPtr published_;
  std::uint64_t viewListener_ = 0;
  store::SaveStatusBoard::Subscription saveListener_ = 0;
  std::vector<std::function<void()>> listeners_;
};

// "project.full" (the view, the texts' revisions, the words and the save
// status), "project.setContent" {id, content} (a text replaced by a minimal
// edit), "text.splice" {doc, rev, client, splices} -> {rev}, "text.get"
// {doc} -> {content, rev}, "topic.subscribe" / "topic.unsubscribe" {name},
// and "save.status". Every change is saved 80 ms later; while a past version
// is shown, changing methods answer kBusy. `box` and `publisher` must
// outlive the dispatcher's use.
void addBoxMethods(Dispatcher& dispatcher, OpenBox* box, BoxPublisher* publisher, Topics* topics);

}  // namespace velisk::host
