// The daily backups of the open box: today's at start-up, brought up to date
// when the writer leaves (the window's close, the end of serve mode), the
// folder copy, the protection review, and their protocol methods.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "base/status.h"
#include "crdt/doc.h"
#include "host/dialogs.h"
#include "host/open_box.h"
#include "host/protocol.h"
#include "model/project.h"
#include "store/backups.h"
#include "store/file_system.h"
#include "store/local_storage.h"

namespace velisk::host {

// What the backups need from the export side, passed in by the session.
struct BackupWriters {
  // The backup archive of `project` made on `day`: its README, then its tree.
  std::function<Result<std::string>(const model::Project& project, store::Day day)> archive;
  // The file name a downloaded backup gets: the slug of `title`, "-", the date, ".zip".
  std::function<std::string(std::string_view title, std::string_view date)> downloadName;
  // The "README.md" of a backup archive (for the title of its download name).
  std::function<Result<std::string>(std::string_view archive)> readme;
  // Delivers `bytes` under `name` to the download folder; answers the path written.
  std::function<Result<std::string>(const std::string& name, std::string_view bytes)> deliver;
};

// The open box's backups. Core thread only; every pointer outlives it.
class BoxBackups {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  BoxBackups(OpenBox* box, store::FileSystem* fs, store::LocalStorage* preferences,
             const std::string& dataFolder, BackupWriters writers, Clock now, std::ostream* log);

  // Today's backup, not forced, recorded under "tavlo.backup.box".
  void atStart();
  // On leaving: rewrites today's backup when the book changed since the last
  // version handed to a backup and "tavlo.backup.box" does not name today
  // with another box.
  void onLeave();
  // A forced backup now; true when written.
  Result<bool> now();
  // Picks `folder` as the copy folder and makes a forced backup, which copies
  // the day's archive there. Errors: the copy's, with nothing else changed.
  Status chooseFolder(const std::string& folder);

  // {backups: [{name, date}], folder, folderState, copiedAt}.
  Json listing() const;
  // The protection review: {armed, missing: [...]}; arms it at 150 words.
  Json review();
  // Delivers the backup `name` to the downloads; answers {path}.
  Result<Json> download(const std::string& name);

  store::Backups& backups() { return backups_; }
  // Whether the writer can pick a copy folder here (a native folder dialog);
  // without one the folder state is "indisponible".
  void offerFolderPicking(std::function<bool()> offered) { folderPicking_ = std::move(offered); }

 private:
  Result<store::Backups::Outcome> run(bool force);
  std::string boxStamp() const;

  OpenBox* box_;
  store::LocalStorage* preferences_;
  store::Backups backups_;
  BackupWriters writers_;
  Clock now_;
  std::ostream* log_;
  std::optional<crdt::Frontiers> handed_;  // the version last handed to a backup
  std::function<bool()> folderPicking_ = [] { return false; };
};

// "backups.list", "backups.now", "backups.download", "backups.folder" (a
// path; the window's "backups.pickFolder" gets one from the native folder
// dialog) and "review.state".
void addBackupMethods(Dispatcher& dispatcher, BoxBackups* backups);

// "backups.pickFolder": the native folder dialog, then `chooseFolder` on the
// picked folder; answers as "backups.folder" does. `backups` gives the open
// box's backups, or nullptr when no box is open.
void addBackupFolderPick(DialogRouter& router, std::function<BoxBackups*()> backups);

}  // namespace velisk::host

namespace velisk::host {

// The writers of the application: the export tree archive, the slug of the
// download name and the download folder's delivery.
BackupWriters backupWriters();

}  // namespace velisk::host
