// BoxBackups: when the open box's backups run, and their methods.
#include "host/backup_methods.h"

#include <utility>

#include "store/protection_review.h"

namespace velisk::host {
namespace {

// Runs the open box's backups and answers the page's requests about them. atStart, onLeave, now
// and chooseFolder all go through run, which archives the project, keeps the version it covered in
// handed_ and stamps the preferences with the day and box of a newly written backup. onLeave reads
// both marks to decide whether today's backup should be rewritten. listing, review and download
// build JSON answers from the stored state, and the two functions that add methods connect
// everything to the dialog router and the dispatcher.
std::int64_t epochMs(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// "quota", "permission", "missing" or "unknown": the message the page shows.
std::string failureOf(const Status& status) {
  // Decided before the I/O classes are asked, so a folder that is gone reads as "missing" whatever
  // class its status would get.
  if (status.code() == StatusCode::kNotFound) return "missing";
  switch (store::classifyIoFailure(status)) {
    case store::IoFailure::kQuota:
      return "quota";
    case store::IoFailure::kPermission:
      return "permission";
    default:
      return "unknown";
  }
}

// The title in a README's first line, "# <title> — backup <date>".
std::string readmeTitle(std::string_view readme) {
  // Without a newline, find gives npos and substr takes the whole text, so a README of one line
  // works too.
  std::string_view line = readme.substr(0, readme.find('\n'));
  if (line.substr(0, 2) != "# ") return "";
  line.remove_prefix(2);
  // The last separator counts, so a title that contains one keeps it: "# A — backup B — backup "
  // and a date gives "A — backup B". With no separator the title is empty.
  std::size_t cut = line.rfind(" \u2014 backup ");
  return std::string(cut == std::string_view::npos ? std::string_view() : line.substr(0, cut));
}

}  // namespace

// The pointers are borrowed and must outlive this object. `log` may be null, as run tests it
// before each use. `box` need not hold a box yet: atStart and onLeave ask hasBox first.
BoxBackups::BoxBackups(OpenBox* box, store::FileSystem* fs, store::LocalStorage* preferences,
                       const std::string& dataFolder, BackupWriters writers, Clock now,
                       std::ostream* log)
    : box_(box),
      preferences_(preferences),
      backups_(fs, preferences, dataFolder + "/" + std::string(store::kBackupsFolder)),
      writers_(std::move(writers)),
      now_(std::move(now)),
      log_(log) {}

// The day comes first so that onLeave can recognise today's stamp by its prefix, whichever box
// follows the colon.
std::string BoxBackups::boxStamp() const {
  return store::dayText(store::localDay(now_())) + ":" + box_->box().boxes().current();
}

// Needs an open box. With `force` false an existing backup of today may be kept, and the outcome's
// `written` tells which happened; a failed folder copy does not make the result an error.
Result<store::Backups::Outcome> BoxBackups::run(bool force) {
  store::ActiveBox& box = box_->box();
  model::ProjectPtr project = box.project();
  // Read together with the project, before the archive is made, but stored in handed_ only on
  // success. After a failure, changes made since the earlier mark still count as not backed up.
  crdt::Frontiers version = box.lp().version();
  auto now = now_();
  auto outcome = backups_.backup(
      store::localDay(now), [&](store::Day day) { return writers_.archive(*project, day); }, force,
      now);
  if (!outcome.isOk()) {
    if (log_) *log_ << "daily backup failed: " << outcome.status().message() << "\n";
    return outcome;
  }
  handed_ = version;
  // Only a written backup moves the stamp. A kept one may have come from another box, and stamping
  // it would claim that box's backup for this one.
  if (outcome->written) (void)preferences_->set(store::kBackupBoxKey, boxStamp());
  const Status& copy = outcome->copy;
  if (!copy.isOk() && copy.code() != StatusCode::kNotFound && log_) {
    *log_ << "folder copy failed: " << copy.message() << "\n";
  }
  return outcome;
}

void BoxBackups::atStart() {
  if (!box_->hasBox()) return;
  // Set before the run, so onLeave measures change from the version at opening even when this
  // backup fails.
  handed_ = box_->box().lp().version();
  (void)run(false);
}

void BoxBackups::onLeave() {
  if (!box_->hasBox()) return;
  // An unchanged version means that rewriting would add nothing, so leaving costs no archive.
  if (handed_ && *handed_ == box_->box().lp().version()) return;
  std::optional<std::string> stamp = preferences_->get(store::kBackupBoxKey);
  std::string today = store::dayText(store::localDay(now_()));
  // There is one backup a day, shared by the boxes. If box A stamped it today and box B is now
  // open, the prefix matches but the whole stamp differs, so A's backup is left alone. A stamp
  // from an earlier day, or none, lets the forced run below go ahead.
  bool otherBoxToday = stamp && stamp->rfind(today + ":", 0) == 0 && *stamp != boxStamp();
  if (otherBoxToday) return;
  (void)run(true);
}

Result<bool> BoxBackups::now() {
  auto outcome = run(true);
  if (!outcome.isOk()) return outcome.status();
  return outcome->written;
}

Status BoxBackups::chooseFolder(const std::string& folder) {
  // Read before setCopyFolder replaces it, because the trial run copies to whichever folder is set
  // at that moment and a failure has to restore the earlier choice.
  std::optional<std::string> before = backups_.copyFolder();
  VELISK_RETURN_IF_ERROR(backups_.setCopyFolder(folder));
  auto outcome = run(true);
  // A failed backup counts as a failed copy. So does kNotFound, which run leaves out of the log
  // but which here means that the chosen folder got nothing.
  Status copied = outcome.isOk() ? outcome->copy : outcome.status();
  // A folder that could not take the copy is not remembered.
  if (!copied.isOk()) (void)backups_.setCopyFolder(before.value_or(""));
  return copied;
}

Json BoxBackups::listing() const {
  Json list = Json::array();
  for (const store::BackupEntry& entry : backups_.list()) {
    list.push_back({{"name", entry.name}, {"date", store::dayText(entry.day)}});
  }
  std::optional<std::string> folder = backups_.copyFolder();
  auto copied = store::parseCopyOutside(preferences_->get(store::kCopyOutsideKey));
  // Being unable to pick a folder wins over a stored one: the state is then "indisponible" while
  // "folder" still carries the stored path.
  const char* state = !folderPicking_() ? "indisponible" : folder ? "accorde" : "aucun";
  return Json{{"backups", std::move(list)},
              {"folder", folder ? Json(*folder) : Json(nullptr)},
              {"folderState", state},
              {"copiedAt", copied ? Json(*copied) : Json(nullptr)}};
}

Json BoxBackups::review() {
  bool armed = preferences_->get(store::kReviewArmedKey) == "1";
  if (store::reviewArmsNow(armed, box_->box().sessionWords())) {
    // If the flag cannot be stored, this answer says not armed and the next call asks
    // reviewArmsNow again. Once stored, it is read back as "1" above.
    armed = preferences_->set(store::kReviewArmedKey, "1").isOk();
  }
  store::ReviewFacts facts;
  facts.desktop = true;
  facts.copyOutsideAtMs = store::parseCopyOutside(preferences_->get(store::kCopyOutsideKey));
  facts.codeNoted = preferences_->get(store::kCodeNotedKey) == "1";
  facts.nowMs = epochMs(now_());
  Json missing = Json::array();
  if (armed) {
    for (const std::string& measure : store::missingMeasures(facts)) missing.push_back(measure);
  }
  return Json{{"armed", armed}, {"missing", std::move(missing)}};
}

// The README only supplies a title for the file name. With no reader, or a README that cannot be
// read, the title stays empty and the archive is still delivered under a name made with its day.
Result<Json> BoxBackups::download(const std::string& name) {
  Result<std::string> bytes = backups_.read(name);
  if (!bytes.isOk()) return bytes.status();
  std::optional<store::Day> day = store::backupDay(name);
  std::string title;
  if (writers_.readme) {
    Result<std::string> readme = writers_.readme(*bytes);
    if (readme.isOk()) title = readmeTitle(*readme);
  }
  std::string fileName = writers_.downloadName(title, store::dayText(*day));
  Result<std::string> path = writers_.deliver(fileName, *bytes);
  if (!path.isOk()) return path.status();
  return Json{{"path", *path}, {"name", fileName}};
}

namespace {

// A failed copy is a normal answer with a failure word, not an error status. Success brings the
// new listing along, so the caller needs no second request.
Result<Json> chooseFolderAnswer(BoxBackups* backups, const std::string& path) {
  Status copied = backups->chooseFolder(path);
  if (!copied.isOk()) return Json{{"copied", false}, {"failure", failureOf(copied)}};
  return Json{{"copied", true}, {"listing", backups->listing()}};
}

}  // namespace

// `backups` is a function because the open box can change: it is asked before the dialog and again
// after the pick, and null at either point answers that no box is open.
void addBackupFolderPick(DialogRouter& router, std::function<BoxBackups*()> backups) {
  router.addPickMethod("backups.pickFolder", {[backups](const Json&) -> Result<DialogRequest> {
                                                if (!backups())
                                                  return Status::notFound("no box is open");
                                                DialogRequest request;
                                                request.directory = true;
                                                return request;
                                              },
                                              [backups](const std::string& path) -> Result<Json> {
                                                BoxBackups* open = backups();
                                                if (!open)
                                                  return Status::notFound("no box is open");
                                                return chooseFolderAnswer(open, path);
                                              }});
}

// The handlers keep the raw pointer, so `backups` must live as long as the dispatcher can call
// them.
void addBackupMethods(Dispatcher& dispatcher, BoxBackups* backups) {
  dispatcher.add("backups.list",
                 [backups](const Json&) -> Result<Json> { return backups->listing(); });
  dispatcher.add("backups.now", [backups](const Json&) -> Result<Json> {
    Result<bool> written = backups->now();
    if (!written.isOk()) return Json{{"written", false}, {"failure", failureOf(written.status())}};
    return Json{{"written", *written}};
  });
  dispatcher.add("backups.download", [backups](const Json& p) -> Result<Json> {
    if (!p.contains("name") || !p["name"].is_string()) {
      return Status::invalidArgument("backups.download needs a name");
    }
    return backups->download(p["name"].get<std::string>());
  });
  dispatcher.add("backups.folder", [backups](const Json& p) -> Result<Json> {
    if (!p.contains("path") || !p["path"].is_string() || p["path"].get<std::string>().empty()) {
      return Status::invalidArgument("backups.folder needs a path");
    }
    return chooseFolderAnswer(backups, p["path"].get<std::string>());
  });
  dispatcher.add("review.state",
                 [backups](const Json&) -> Result<Json> { return backups->review(); });
}

}  // namespace velisk::host
