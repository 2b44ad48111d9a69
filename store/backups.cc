// Daily backups: names, retention, the README, and writing without replacing
// a file in place.
#include "store/backups.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace velisk::store {
namespace {

// Writes one archive a day into a folder and removes the oldest beyond a set number. The day is
// read back from the file name, so names alone decide what is listed, read or removed, and files
// with other names are left alone. A backup plans from the folder's names, builds the archive only
// if it is needed, writes it, and then repeats the write in a second folder if one is chosen. New
// archives are written before old ones are removed, so a failed write costs no earlier backup.
constexpr std::string_view kPrefix = "velisk-backup-";
constexpr std::string_view kSuffix = ".zip";

// An empty folder gives the bare name, and a folder that ends in a slash does not get a second
// one.
std::string join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

// Needed before std::stoi, which would also accept a sign or leading spaces, as in "+123".
bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Zero padding keeps years 0 to 9999 at exactly ten characters, the length backupDay() requires.
std::string dayText(Day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

std::string backupName(Day day) {
  return std::string(kPrefix) + dayText(day) + std::string(kSuffix);
}

std::optional<Day> backupDay(std::string_view name) {
  // Checking the whole length first, 14 + 10 + 4 = 28, keeps every fixed position used below
  // within the name.
  if (name.size() != kPrefix.size() + 10 + kSuffix.size()) return std::nullopt;
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  if (name.substr(name.size() - kSuffix.size()) != kSuffix) return std::nullopt;
  std::string_view date = name.substr(kPrefix.size(), 10);
  if (date[4] != '-' || date[7] != '-') return std::nullopt;
  std::string_view y = date.substr(0, 4), m = date.substr(5, 2), d = date.substr(8, 2);
  if (!allDigits(y) || !allDigits(m) || !allDigits(d)) return std::nullopt;
  Day day{std::chrono::year(std::stoi(std::string(y))),
          std::chrono::month(static_cast<unsigned>(std::stoi(std::string(m)))),
          std::chrono::day(static_cast<unsigned>(std::stoi(std::string(d))))};
  // Digits alone do not make a date: 2024-02-30 gets this far and is refused here.
  if (!day.ok()) return std::nullopt;
  return day;
}

Day localDay(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // std::tm counts years from 1900 and months from 0, so 5 March 2024 arrives as 124, 2 and 5.
  return Day{std::chrono::year(local.tm_year + 1900),
             std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
             std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

BackupPlan planBackup(const std::vector<std::string>& names, Day today, int kept) {
  BackupPlan plan;
  plan.name = backupName(today);
  std::vector<BackupEntry> others;
  for (const std::string& name : names) {
    if (name == plan.name) {
      plan.exists = true;
    } else if (auto day = backupDay(name)) {
      others.push_back({name, *day});
    }
  }
  // Newest first, so everything past the kept places is the oldest.
  std::sort(others.begin(), others.end(),
            [](const BackupEntry& a, const BackupEntry& b) { return a.day > b.day; });
  // Today's archive takes one place whether or not it exists yet. With kept = 3 and four others,
  // two stay and two are removed; with kept at 1 or less, all others go.
  std::size_t keepOthers = kept > 1 ? static_cast<std::size_t>(kept - 1) : 0;
  for (std::size_t i = keepOthers; i < others.size(); ++i) plan.remove.push_back(others[i].name);
  return plan;
}

// The result is false when the day already has an archive and force is not set, and true once one
// was written. An error during the removals can still come back after the new archive is in place.
Result<bool> writeBackupInto(FileSystem& fs, const std::string& folder, Day day,
                             std::string_view archive, bool force, bool pruneOnRewrite) {
  Result<std::vector<std::string>> names = fs.listFolder(folder);
  if (!names.isOk()) return names.status();
  BackupPlan plan = planBackup(*names, day);
  if (plan.exists && !force) return false;
  // writeFileAtomic goes through a flushed temporary file and a rename, so a
  // crash or a full disk leaves the earlier archive of the day whole.
  if (Status written = fs.writeFileAtomic(join(folder, plan.name), archive); !written.isOk()) {
    return written;
  }
  if (plan.exists && !pruneOnRewrite) return true;  // a rewrite of the day removes nothing
  for (const std::string& old : plan.remove) {
    Status removed = fs.remove(join(folder, old));
    // A file that is already gone counts as removed; any other failure ends the clearing.
    if (!removed.isOk() && removed.code() != StatusCode::kNotFound) return removed;
  }
  if (!plan.remove.empty()) {
    if (Status synced = fs.syncFolder(folder); !synced.isOk()) return synced;
  }
  return true;
}

// Both pointers are kept as given and not owned, so the file system and the storage must outlive
// this object.
Backups::Backups(FileSystem* fs, LocalStorage* storage, std::string folder)
    : fs_(fs), storage_(storage), folder_(std::move(folder)) {}

Result<Backups::Outcome> Backups::backup(Day day, const ArchiveMaker& makeArchive, bool force,
                                         std::chrono::system_clock::time_point now) {
  // The folder is made before it is listed, so a first backup has something to list.
  if (Status made = fs_->makeFolders(folder_); !made.isOk()) return made;
  Result<std::vector<std::string>> names = fs_->listFolder(folder_);
  if (!names.isOk()) return names.status();
  Outcome outcome;
  // Checked before makeArchive runs, so no archive is built just to be thrown away.
  if (planBackup(*names, day).exists && !force) return outcome;
  Result<std::string> archive = makeArchive(day);
  if (!archive.isOk()) return archive.status();
  Result<bool> written = writeBackupInto(*fs_, folder_, day, *archive, force);
  if (!written.isOk()) return written.status();
  outcome.written = *written;
  // A failed copy is reported in outcome.copy and does not turn the finished backup into an error.
  if (outcome.written && copyFolder()) outcome.copy = copyToFolder(day, *archive, now);
  return outcome;
}

std::vector<BackupEntry> Backups::list() const {
  std::vector<BackupEntry> entries;
  Result<std::vector<std::string>> names = fs_->listFolder(folder_);
  // A folder that cannot be listed looks the same as one without backups.
  if (!names.isOk()) return entries;
  for (const std::string& name : *names) {
    if (auto day = backupDay(name)) entries.push_back({name, *day});
  }
  std::sort(entries.begin(), entries.end(),
            [](const BackupEntry& a, const BackupEntry& b) { return a.day > b.day; });
  return entries;
}

Result<std::string> Backups::read(std::string_view name) const {
  // A name that passes consists of the prefix, a date and the suffix, so it cannot carry a path
  // that leads out of the folder.
  if (!backupDay(name)) {
    return Status::invalidArgument("not a backup name: " + std::string(name));
  }
  return fs_->readFile(join(folder_, name));
}

std::optional<std::string> Backups::copyFolder() const {
  std::optional<std::string> folder = storage_->get(kCopyFolderKey);
  // A stored empty string means that no folder is chosen, so setting one turns the copy off.
  if (folder && folder->empty()) return std::nullopt;
  return folder;
}

Status Backups::setCopyFolder(std::string_view folder) {
  return storage_->set(kCopyFolderKey, folder);
}

Status Backups::copyToFolder(Day day, std::string_view archive,
                             std::chrono::system_clock::time_point now) {
  std::optional<std::string> folder = copyFolder();
  if (!folder) return Status::notFound("no copy folder chosen");
  Result<bool> exists = fs_->exists(*folder);
  if (!exists.isOk()) return exists.status();
  // Unlike the main folder, this one is never created here; if it is absent, the copy fails with
  // not found.
  if (!*exists) return Status::notFound("no such folder: " + *folder);
  Result<bool> written = writeBackupInto(*fs_, *folder, day, archive, /*force=*/true,
                                         /*pruneOnRewrite=*/true);
  if (!written.isOk()) return written.status();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  // Reached only after a successful copy, so the stored time, in milliseconds since the epoch, is
  // that of the last one that worked.
  return storage_->set(kCopyOutsideKey, std::to_string(ms.count()));
}

}  // namespace velisk::store
