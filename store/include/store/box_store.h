// The box store of the desktop road: the one box as "tavlo/project.tavlo" (a
// snapshot) and its journal of increments; loading, saving by increments with
// compaction and the merge before writing, and project files by path.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "crdt/version.h"
#include "model/project_model.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/save_status.h"
#include "store/timers.h"

namespace velisk::store {

// The id of the one box of the desktop road.
inline constexpr std::string_view kDefaultBoxId = "default";
// The message of the operations that exist only on the web road.
inline constexpr std::string_view kWebOnlyMessage =
    "boîtes multiples : web/PWA seulement pour l'instant (desktop hors périmètre)";
// A temporary file of a whole-file write that nothing wrote to for this long
// belongs to a write a crash cut short: opening the box removes it. Every
// write call moves the file's time, and no flush of a box takes minutes.
inline constexpr std::chrono::seconds kStaleTemporaryAge{600};
// A compaction runs this long after the last save that appended an increment...
inline constexpr double kCompactionDelayMs = 5000;
// ...or at once when the journal holds this many increments.
inline constexpr std::size_t kMaxJournalIncrements = 200;

// The extension of project files, and the name of the dialogs' one filter.
inline constexpr std::string_view kProjectFileExtension = "tavlo";

// The file name the save dialog proposes: the book's slug (the file-name rule
// of exports) and ".tavlo" ("the-long-night.tavlo", "untitled.tavlo").
std::string proposedProjectFileName(const model::Project& project);

// What the library lists per box. The desktop road lists none.
struct BoxSummary {
  std::string id;
  std::string title;
  double createdAt = 0;
  double updatedAt = 0;
  std::string name;
  std::int64_t words = 0;
  std::int64_t chapters = 0;
  std::u16string preview;
  bool exemple = false;
};

// How the box came to be open.
enum class OpenOutcome {
  kOpened,               // read from its file (snapshot and journal)
  kNew,                  // there was no file: a new seeded box
  kUnreadableMovedAside  // the file could not be read: moved aside, new seeded box
};

// Why a box that opened is read-only: nothing is written to its files until
// the writer chooses to go on (`DesktopBoxStore::releaseHold`).
enum class HoldReason {
  kUnreadableRecord,  // a journal record passed its checksum but does not open
  kNewerJournal       // the journal was written by a newer version
};

struct StoreHold {
  HoldReason reason = HoldReason::kUnreadableRecord;
  std::string detail;  // which record of which file, or the version refused
};

struct LoadedBox {
  std::unique_ptr<model::ProjectModel> model;
  OpenOutcome outcome = OpenOutcome::kNew;
  // Where the unreadable file (and its journal) went.
  std::vector<std::string> movedAside;
  // Why the file could not be read (kUnreadableMovedAside only).
  Status problem;
  // Set when the box opened read-only.
  std::optional<StoreHold> hold;
};

// The problem of bytes that do not decode as a box, in the writer's words:
// "not a Velisk box" for a file of another kind, "damaged Velisk box (...)"
// otherwise; kCorruption.
Status undecodableBox(const Status& decodeFailure);

// What `velisk check` reads of a box, written nowhere.
struct InspectedBox {
  std::unique_ptr<model::ProjectModel> model;  // the snapshot and every record that opens
  std::size_t records = 0;                     // intact journal records
  std::optional<StoreHold> hold;               // why opening would be read-only
  std::string journalProblem;                  // a torn or damaged journal
};

// Reads the box at `boxPath` and its journal as `DesktopBoxStore::load`
// does, changing nothing: kNotFound ("no box in FOLDER") when there is no box
// file; an undecodable file is kCorruption (`undecodableBox`) and stays where
// it is; kUnsupportedVersion and kIOError as for `load`.
Result<InspectedBox> inspectBox(FileSystem& fs, const std::string& boxPath, model::ModelEnv env);

// Decodes a box's bytes and checks its format version without writing
// anything: kCorruption (`undecodableBox`) or kUnsupportedVersion for a
// format newer than this version reads.
Result<std::unique_ptr<model::ProjectModel>> decodeBox(std::string_view bytes, model::ModelEnv env);

// The store of the desktop road. Owns the journal state of the model it last
// loaded or saved (the "current" model, which the caller owns and keeps alive
// until `close`). Core thread only; `fs`, `timers` and `status` must outlive
// it.
class DesktopBoxStore {
 public:
  // `boxPath` is defaultBoxPath(data folder).
  DesktopBoxStore(FileSystem* fs, std::string boxPath, Timers* timers, SaveStatusBoard* status);
  ~DesktopBoxStore();
  DesktopBoxStore(const DesktopBoxStore&) = delete;
  DesktopBoxStore& operator=(const DesktopBoxStore&) = delete;

  // ---- the library: one box on this road
  std::vector<BoxSummary> list() const { return {}; }
  // An empty title: the desktop road keeps no box records.
  std::string title(std::string_view id) const;
  // Web road only: fail with kWebOnlyMessage.
  Result<std::string> create(std::string_view title);
  Status rename(std::string_view id, std::string_view title);
  Status remove(std::string_view id);

  // Loads the default box (another id fails with kWebOnlyMessage): the
  // snapshot, then every intact journal record; `fallback` when there is no
  // file. A file read whole that does not decode is moved aside with its
  // journal (never overwritten) before `fallback` is used; when moving it
  // fails, nothing is opened and the status says why. A file that cannot be
  // read now (kIOError: refused, busy, not a regular file) and a box of a
  // newer format (kUnsupportedVersion) fail the load with nothing moved or
  // written. A journal record that does not open, or a journal of a newer
  // version, opens the box held (`LoadedBox::hold`). The loaded model
  // becomes the current one.
  Result<LoadedBox> load(std::string_view id,
                         const std::function<std::unique_ptr<model::ProjectModel>()>& fallback,
                         model::ModelEnv env = model::ModelEnv::system());

  // Saves `model` (which becomes the current model if it was not): its
  // changes since the last write go to the journal as one flushed record
  // after merging what another writer added to the files. When this model
  // has written nothing yet, or the journal is full, it is a compaction
  // instead. Reports through the save status ("saving", then "saved" or
  // "error") and returns the same outcome. Schedules the compaction
  // kCompactionDelayMs after the last save.
  Status save(model::ProjectModel& model);

  // Rewrites the box file as a full snapshot of `model` (after importing the
  // files when they share its history) and empties the journal. A failure
  // leaves the files as they were and is returned; the save status is
  // untouched unless `reportStatus`.
  Status compact(model::ProjectModel& model, bool reportStatus = false);

  // Compacts the current model now and forgets it: the box is left.
  Status close();

  // Set while the box is read-only; `save`, `compact` and `close` then write
  // nothing and fail with kBusy.
  const std::optional<StoreHold>& hold() const { return hold_; }
  // The writer chose to go on: the journal is kept under its unreadable name
  // (copied when a record did not open, moved when it is of a newer
  // version), and the box writes again from the next save. Returns where the
  // journal was kept.
  Result<std::string> releaseHold();

  // Makes `model` the current one with nothing written yet, so that its next
  // save merges the box file (when it shares history) and rewrites it.
  void adopt(model::ProjectModel& model);

  // The version of the current model that the files hold (std::nullopt before
  // its first write).
  const std::optional<crdt::VersionVector>& written() const { return written_; }
  // Increments in the journal since the last compaction.
  std::size_t journalIncrements() const { return increments_; }

  // ---- project files chosen by the writer (through the host's dialogs)
  // Writes the full snapshot of `model` to `path` atomically.
  Status saveAs(const model::ProjectModel& model, const std::string& path);
  // Reads the project file at `path` as a snapshot (`decodeBox`).
  Result<std::unique_ptr<model::ProjectModel>> openProjectFile(const std::string& path,
                                                               model::ModelEnv env);

  const std::string& boxPath() const { return boxPath_; }
  const std::string& journalPath() const { return journalPath_; }
  SaveStatusBoard& status() { return *status_; }
  Timers& timers() { return *timers_; }
  FileSystem& fileSystem() { return *fs_; }

 private:
  // Imports into `model` the box file and the journal records that another
  // writer added since this store last saw them (all of them when `all`),
  // when the box file shares the model's history.
  Status mergeFiles(model::ProjectModel& model, bool all);
  // Imports `bytes` when they share the model's history; whether they do. A
  // blob that does not decode is kCorruption.
  Result<bool> importShared(model::ProjectModel& model, const std::string& bytes);
  // Opens (or reopens) the journal writer, importing the records it holds.
  Status openJournal(model::ProjectModel* model, std::uint64_t baseForNew);
  void scheduleCompaction();
  // Whether the journal holds enough increments to be compacted (never while
  // it keeps records whose predecessors are missing).
  bool journalFull() const { return increments_ >= kMaxJournalIncrements && !journalHoldsPending_; }
  std::chrono::system_clock::time_point wallNow() const;

  FileSystem* fs_;
  std::string boxPath_;
  std::string folder_;
  std::string journalPath_;
  Timers* timers_;
  SaveStatusBoard* status_;

  model::ProjectModel* current_ = nullptr;
  std::unique_ptr<Journal> journal_;
  std::optional<crdt::VersionVector> written_;
  std::size_t increments_ = 0;
  std::optional<std::uint64_t> knownSnapshotBytes_;  // size of the box file last seen
  bool journalHoldsPending_ = false;  // a record's predecessors are missing: keep the journal
  TimerId compactionTimer_ = 0;
  std::optional<StoreHold> hold_;
  bool unopenedRecordsKept_ = false;  // the writer went on: such records are skipped
  Status heldStatus() const;
};

}  // namespace velisk::store
