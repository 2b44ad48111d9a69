// Daily backups: one plain-text archive of the book a day, kept in a folder of
// the data folder (the newest seven remain) and copied to a folder the writer
// chose. Archives are made by the caller (the export tree writer); this module
// names them, writes them without ever replacing a file in place, and prunes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/file_system.h"
#include "store/local_storage.h"

namespace velisk::store {

using Day = std::chrono::year_month_day;

inline constexpr int kBackupsKept = 7;
// The folder of the data folder that holds the backups.
inline constexpr std::string_view kBackupsFolder = "backups";
// Local storage keys.
inline constexpr std::string_view kBackupBoxKey = "tavlo.backup.box";
inline constexpr std::string_view kCopyOutsideKey = "tavlo.copiehors";
inline constexpr std::string_view kCopyFolderKey = "tavlo.dossiercopie";

// "YYYY-MM-DD".
std::string dayText(Day day);
// "velisk-backup-YYYY-MM-DD.zip".
std::string backupName(Day day);
// The day a backup name stands for, or std::nullopt when `name` is not of the
// form `backupName` writes (with a real date).
std::optional<Day> backupDay(std::string_view name);
// The local date of `when` on this machine.
Day localDay(std::chrono::system_clock::time_point when);

// What writing the backup of `today` into a folder whose entries are `names`
// does: the name to write, whether it exists already, and the backups to
// remove afterwards. Retention keeps today's name and the `kept - 1` newest
// other backups by the date in their names, so a clock set back never removes
// the backup it has just written; names that are not backups are never listed.
struct BackupPlan {
  std::string name;
  bool exists = false;
  std::vector<std::string> remove;
};
BackupPlan planBackup(const std::vector<std::string>& names, Day today, int kept = kBackupsKept);

// One backup of the folder, as listed.
struct BackupEntry {
  std::string name;
  Day day;
};

// Makes the bytes of the backup archive of `day` (its README dated so).
using ArchiveMaker = std::function<Result<std::string>(Day day)>;

// The backups of one data folder and the folder copy. `fs` and `storage` must
// outlive it. Core thread only.
class Backups {
 public:
  Backups(FileSystem* fs, LocalStorage* storage, std::string folder);

  // What `backup` did: whether an archive was written, and how its copy to
  // the chosen folder went (ok; kNotFound when no folder is chosen; the
  // copy's failure otherwise, which leaves the local backup standing).
  struct Outcome {
    bool written = false;
    Status copy = Status::notFound("no copy folder chosen");
  };

  // Writes the backup of `day` unless one exists and `force` is false: the
  // archive goes to a temporary file that is flushed and renamed, then the
  // older backups beyond retention are removed, then the archive is copied to
  // the chosen folder (when there is one; success stores now under
  // "tavlo.copiehors"). On failure nothing is removed, the previous archives
  // stay whole, and the status says why.
  Result<Outcome> backup(Day day, const ArchiveMaker& makeArchive, bool force,
                         std::chrono::system_clock::time_point now);

  // The backups of the folder, newest first; empty when the folder is missing
  // or cannot be listed.
  std::vector<BackupEntry> list() const;
  // The bytes of the backup `name`. Errors: kInvalidArgument for a name that
  // is not a backup's; those of the file system.
  Result<std::string> read(std::string_view name) const;

  // The chosen copy folder, or std::nullopt.
  std::optional<std::string> copyFolder() const;
  // Remembers `folder` as the copy folder.
  [[nodiscard]] Status setCopyFolder(std::string_view folder);
  // Copies `archive` as the backup of `day` into the chosen folder with the
  // same naming and retention, written through a temporary file and renamed.
  // Files there that are not backups are never touched. Errors: kNotFound
  // when no folder is chosen or it is gone; the file system's otherwise, with
  // nothing else changed.
  [[nodiscard]] Status copyToFolder(Day day, std::string_view archive,
                                    std::chrono::system_clock::time_point now);

  const std::string& folder() const { return folder_; }

 private:
  FileSystem* fs_;
  LocalStorage* storage_;
  std::string folder_;
};

// Writes `archive` as the backup of `day` into `folder` and prunes it; shared
// by the backups folder and the copy folder. Removes nothing when the write
// fails, nor when it rewrites the day's archive unless `pruneOnRewrite`.
// Returns whether it was written (false: the day's exists and not `force`).
Result<bool> writeBackupInto(FileSystem& fs, const std::string& folder, Day day,
                             std::string_view archive, bool force, bool pruneOnRewrite = false);

}  // namespace velisk::store
