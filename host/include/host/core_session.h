// The core of one running application, shared by the window and `velisk
// serve`: the data folder, its file system and local storage, the protocol's
// methods, and the core thread that runs them.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "base/status.h"
#include "export/fonts.h"
#include "host/backup_methods.h"
#include "host/binder_methods.h"
#include "host/event_loop.h"
#include "host/file_access.h"
#include "host/open_box.h"
#include "host/peers.h"
#include "host/protocol.h"
#include "store/file_system.h"
#include "store/local_storage.h"

namespace velisk::host {

// Owned by the entry point; lives until the application quits. The core loop
// is the only thread that touches the dispatcher's state.
class CoreSession {
 public:
  // Resolves the data folder (the option, else VELISK_DATA_DIR, else the
  // platform's), makes it, opens local storage (a file that cannot be read
  // starts empty: said on `warnings`) and registers the core's methods.
  // The default box is opened on the core thread before any request is
  // handled; a box that cannot be opened leaves its methods answering so,
  // `box.state` says why and `box.retry` tries again (nothing is written
  // until it opens).
  // `fonts` reads the shipped fonts the EPUB export embeds (the executable's
  // assets); none: exports embed no font.
  static Result<std::unique_ptr<CoreSession>> open(const std::optional<std::string>& dataDir,
                                                   std::ostream& warnings,
                                                   exporter::FontFileReader fonts = {});
  ~CoreSession();
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  EventLoop& core() { return *core_; }
  const Dispatcher& dispatcher() const { return dispatcher_; }
  // The connected pages; core thread only.
  Peers& peers() { return peers_; }
  // The open box, or nullptr when it could not be opened; core thread only.
  OpenBox* openBox() { return box_.get(); }
  BoxPublisher* boxPublisher() { return publisher_.get(); }
  store::FileSystem& fileSystem() { return *fs_; }
  // The device's preferences (the interface's key-value store); core thread only.
  store::LocalStorage& preferences() { return *storage_; }
  const std::string& dataFolder() const { return dataFolder_; }
  // The open box's daily backups, or nullptr; core thread only.
  BoxBackups* backups() { return backups_.get(); }
  // Called by the window, which has native folder dialogs: the backups then
  // offer a copy folder. Any thread.
  void offerFolderDialogs() { folderDialogs_ = true; }
  // What the file-system methods may touch; core thread only.
  FileAccessPolicy& fileAccess() { return *fileAccess_; }

  // Closes the open box (flushed, compacted) on the core thread, runs what
  // the core has queued, then ends its thread. Idempotent. Fails (kIOError)
  // when the box could not be saved, saying whether its unsaved changes are
  // kept in local storage, from which the next start takes them back.
  Status stop();

 private:
  CoreSession() = default;
  // Opens the default box and adds its methods; on failure refuses them with
  // the reason, kept in `openFailure_`. Core thread only.
  void openDefaultBox();
  // `box.state` and `box.retry`.
  static void addOpeningMethods(CoreSession* s);

  std::string dataFolder_;
  std::unique_ptr<store::FileSystem> fs_;
  std::unique_ptr<store::FileLocalStorage> storage_;
  std::unique_ptr<FileAccessPolicy> fileAccess_;
  Dispatcher dispatcher_;
  Peers peers_;                              // core thread only
  Topics topics_{&peers_};                   // core thread only
  std::unique_ptr<OpenBox> box_;             // core thread only
  std::unique_ptr<BoxPublisher> publisher_;  // core thread only; goes before box_
  std::unique_ptr<BinderPublisher> binder_;  // core thread only; goes before publisher_
  std::unique_ptr<BoxBackups> backups_;      // core thread only; goes before box_
  std::unique_ptr<EventLoop> core_;
  exporter::FontFileReader fonts_;
  Status openFailure_;  // why the box is not open; core thread only
  Status stopped_;      // the outcome of the first stop
  std::atomic<bool> folderDialogs_{false};
};

}  // namespace velisk::host
