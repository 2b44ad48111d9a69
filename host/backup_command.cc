// `velisk backup`.
#include "host/backup_command.h"

#include <chrono>
#include <optional>
#include <ostream>

#include "host/backup_methods.h"
#include "store/backups.h"
#include "store/box_store.h"
#include "store/data_folder.h"
#include "store/timers.h"

namespace velisk::host {
namespace {

// Reads the command's arguments, opens the data folder, then either prints the backups already
// there or writes today's from the box on disk. parseArgs fills BackupArgs and runBackup does the
// rest, returning 2 for bad arguments, 1 for a failure and 0 otherwise. Results go to `out` and
// messages to `err`. Backups is given raw pointers to the file system and the preferences, so both
// are created before it and outlive it.
struct BackupArgs {
  std::optional<std::string> dataFolder;
  bool force = false;
  bool list = false;
};

// Returns nullopt once the reason is written to `err`, so the caller only has to pick the exit
// code. A repeated data folder option keeps the last value.
std::optional<BackupArgs> parseArgs(const std::vector<std::string>& args, std::ostream& err) {
  BackupArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == store::kDataFolderOption) {
      if (i + 1 >= args.size()) {
        err << "velisk backup: " << store::kDataFolderOption << " needs a folder\n";
        return std::nullopt;
      }
      // Stepping `i` here consumes the value, so a "--list" right after the option is taken as a
      // folder name and not as the flag.
      parsed.dataFolder = args[++i];
    } else if (args[i] == "--force") {
      parsed.force = true;
    } else if (args[i] == "--list") {
      parsed.list = true;
    } else {
      err << "velisk backup: unexpected argument: " << args[i] << "\n";
      return std::nullopt;
    }
  }
  return parsed;
}

}  // namespace

int runBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<BackupArgs> parsed = parseArgs(args, err);
  if (!parsed) return 2;
  Result<std::string> data =
      store::resolveDataFolder(parsed->dataFolder, store::processEnvironment());
  if (!data.isOk()) {
    err << "velisk backup: no data folder: " << data.status().message() << "\n";
    return 1;
  }
  auto fs = store::newPosixFileSystem();
  auto storage = store::FileLocalStorage::open(fs.get(), store::localStoragePath(*data),
                                               std::chrono::system_clock::now());
  store::Backups backups(fs.get(), storage.get(), *data + "/" + std::string(store::kBackupsFolder));
  // Listing comes before the box is looked for, so it also works in a data folder that has no box.
  if (parsed->list) {
    for (const store::BackupEntry& entry : backups.list()) {
      out << backups.folder() << "/" << entry.name << "\n";
    }
    return 0;
  }
  std::string boxPath = store::defaultBoxPath(*data);
  Result<bool> exists = fs->exists(boxPath);
  if (!exists.isOk() || !*exists) {
    err << "velisk backup: no box in " << *data << "\n";
    return 1;
  }
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  store::DesktopBoxStore reader(fs.get(), boxPath, &timers, &status);
  auto model = reader.openProjectFile(boxPath, model::ModelEnv::system());
  if (!model.isOk()) {
    err << "velisk backup: cannot read the box: " << model.status().message() << "\n";
    return 1;
  }
  model::ProjectPtr project = (*model)->toProject();
  BackupWriters writers = backupWriters();
  auto now = std::chrono::system_clock::now();
  // `today` comes from the same clock reading as `now`, so the path printed below names the day
  // handed to backup, even if midnight passes while the archive is built.
  store::Day today = store::localDay(now);
  auto outcome = backups.backup(
      today, [&](store::Day day) { return writers.archive(*project, day); }, parsed->force, now);
  if (!outcome.isOk()) {
    err << "velisk backup: daily backup failed: " << outcome.status().message() << "\n";
    return 1;
  }
  std::string path = backups.folder() + "/" + store::backupName(today);
  out << (outcome->written ? "written: " : "kept: ") << path << "\n";
  if (outcome->copy.isOk()) {
    // kNotFound is the one copy status that is neither reported nor turned into an exit code of 1.
    out << "copied to: " << *backups.copyFolder() << "\n";
  } else if (outcome->copy.code() != StatusCode::kNotFound) {
    err << "velisk backup: folder copy failed: " << outcome->copy.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace velisk::host
