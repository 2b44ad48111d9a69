// The desktop box store: the snapshot file and its journal, written by
// increments, compacted, and merged with what another writer added.
//
// Invariants of the box's files:
// (1) Every whole-file write goes through FileSystem::writeFileAtomic: the box
//     file is always a complete snapshot that opens alone.
// (2) A flush appends only the changes since the version the files hold
//     (`written_`), as one flushed journal record; `written_` moves only when
//     that write succeeded, so a failed flush is retried whole by the next.
// (3) Opening imports the snapshot and then every intact journal record,
//     whatever snapshot the journal says it follows (imports are idempotent),
//     so a crash between rewriting the snapshot and emptying the journal
//     loses nothing.
// (4) Before the box file is rewritten or the journal emptied, what they hold
//     is imported into the model when it shares its history: another writer's
//     changes are merged, never overwritten.
// (5) A box file read whole that does not decode is never overwritten: it is
//     moved aside (with its journal) before anything is written in its place.
//     A file that cannot be read now, a newer format, a journal record that
//     does not open and a newer journal change nothing on disk: the opening
//     fails, or the box opens held and writes nothing until the writer chooses.
#include "store/box_store.h"

#include <utility>

#include "model/slug.h"
#include "paths.h"
#include "store/unreadable_file.h"

namespace velisk::store {
namespace {

crdt::Bytes toBytes(std::string_view text) { return crdt::Bytes(text.begin(), text.end()); }
std::string toText(const crdt::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Whether some device with changes in `mine` also has changes in `theirs`.
bool sharesHistory(const crdt::VersionVector& mine, const crdt::VersionVector& theirs) {
  for (const auto& [peer, end] : theirs.entries()) {
    if (end > 0 && mine.get(peer) > 0) return true;
  }
  return false;
}

Status webOnly() { return Status::invalidArgument(kWebOnlyMessage); }

struct RecordsRead {
  bool pending = false;           // a record's predecessors are missing
  std::optional<StoreHold> hold;  // some record does not open
};

// Imports every journal record into `model`; a record that does not open is
// skipped, and named in the hold it asks for.
RecordsRead importRecords(model::ProjectModel& model, const std::vector<std::string>& records,
                          const std::string& journalPath) {
  RecordsRead read;
  std::size_t unopened = 0, first = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    Result<crdt::ImportResult> imported = model.doc().import(toBytes(records[i]));
    if (imported.isOk() && !imported->pending.empty()) read.pending = true;
    if (!imported.isOk() && unopened++ == 0) first = i;
  }
  if (unopened > 0) {
    read.hold = StoreHold{HoldReason::kUnreadableRecord,
                          "record " + std::to_string(first + 1) + " of " +
                              std::to_string(records.size()) + " of " + journalPath +
                              " does not open (" + std::to_string(unopened) + " in all)"};
  }
  return read;
}

// The folder of the box must be one: a file in its place is reported as it is.
Status requireBoxFolder(FileSystem& fs, const std::string& folder) {
  Result<std::vector<std::string>> entries = fs.listFolder(folder);
  if (entries.isOk() || entries.status().code() == StatusCode::kNotFound) return Status::ok();
  return entries.status();
}

}  // namespace

Status undecodableBox(const Status& decodeFailure) {
  const std::string& why = decodeFailure.message();
  if (why.find("bad magic") != std::string::npos ||
      why.find("missing roots") != std::string::npos) {
    return Status::corruption("not a Velisk box");
  }
  return Status::corruption("damaged Velisk box (" + why + ")");
}

Result<std::unique_ptr<model::ProjectModel>> decodeBox(std::string_view bytes,
                                                       model::ModelEnv env) {
  auto model = model::ProjectModel::fromSnapshot(toBytes(bytes), std::move(env));
  if (!model.isOk()) return undecodableBox(model.status());
  VELISK_RETURN_IF_ERROR((*model)->requireKnownSchema());
  return model;
}

Result<InspectedBox> inspectBox(FileSystem& fs, const std::string& boxPath, model::ModelEnv env) {
  const std::string folder = parentFolder(boxPath);
  VELISK_RETURN_IF_ERROR(requireBoxFolder(fs, folder));
  Result<std::string> bytes = fs.readFile(boxPath);
  if (bytes.status().code() == StatusCode::kNotFound) {
    return Status::notFound("no box in " + (folder.empty() ? std::string(".") : folder));
  }
  if (!bytes.isOk()) return bytes.status();
  auto model = decodeBox(*bytes, std::move(env));
  if (!model.isOk()) return model.status();
  InspectedBox inspected;
  inspected.model = std::move(*model);
  const std::string journalPath = journalPathFor(boxPath);
  Result<JournalContents> journal = readJournal(fs, journalPath);
  if (journal.status().code() == StatusCode::kUnsupportedVersion) {
    inspected.hold = StoreHold{HoldReason::kNewerJournal, journal.status().message()};
  } else if (journal.isOk()) {
    inspected.records = journal->records.size();
    inspected.hold = importRecords(*inspected.model, journal->records, journalPath).hold;
    if (journal->end != JournalEnd::kClean) inspected.journalProblem = journal->problem;
  } else if (journal.status().code() == StatusCode::kCorruption) {
    inspected.journalProblem = journal.status().message();
  } else if (journal.status().code() != StatusCode::kNotFound) {
    return journal.status();
  }
  VELISK_RETURN_IF_ERROR(inspected.model->requireKnownSchema());
  return inspected;
}

std::string proposedProjectFileName(const model::Project& project) {
  return model::bookSlug(project) + "." + std::string(kProjectFileExtension);
}

DesktopBoxStore::DesktopBoxStore(FileSystem* fs, std::string boxPath, Timers* timers,
                                 SaveStatusBoard* status)
    : fs_(fs),
      boxPath_(std::move(boxPath)),
      folder_(parentFolder(boxPath_)),
      journalPath_(journalPathFor(boxPath_)),
      timers_(timers),
      status_(status) {}

DesktopBoxStore::~DesktopBoxStore() {
  if (compactionTimer_ != 0) timers_->cancel(compactionTimer_);
}

std::string DesktopBoxStore::title(std::string_view) const { return {}; }
Result<std::string> DesktopBoxStore::create(std::string_view) { return webOnly(); }
Status DesktopBoxStore::rename(std::string_view, std::string_view) { return webOnly(); }
Status DesktopBoxStore::remove(std::string_view) { return webOnly(); }

std::chrono::system_clock::time_point DesktopBoxStore::wallNow() const {
  return std::chrono::system_clock::time_point(
      std::chrono::milliseconds(static_cast<std::int64_t>(timers_->nowMs())));
}

void DesktopBoxStore::adopt(model::ProjectModel& model) {
  if (compactionTimer_ != 0) timers_->cancel(compactionTimer_);
  compactionTimer_ = 0;
  current_ = &model;
  written_.reset();
  increments_ = 0;
  journalHoldsPending_ = false;
}

Result<bool> DesktopBoxStore::importShared(model::ProjectModel& model, const std::string& bytes) {
  crdt::Bytes blob = toBytes(bytes);
  Result<crdt::ImportMeta> meta = crdt::Doc::decodeImportMeta(blob);
  if (!meta.isOk()) return Status::corruption("not a box: " + meta.status().message());
  crdt::VersionVector mine = model.doc().oplogVersion();
  if (!sharesHistory(mine, meta->end)) return false;
  if (mine.includesAll(meta->end)) return true;
  Result<crdt::ImportResult> imported = model.doc().import(blob);
  if (!imported.isOk()) return imported.status();
  if (!imported->pending.empty()) journalHoldsPending_ = true;
  return true;
}

Status DesktopBoxStore::heldStatus() const {
  return Status::busy("read-only until the writer chooses: " + hold_->detail);
}

Status DesktopBoxStore::openJournal(model::ProjectModel* model, std::uint64_t baseForNew) {
  journal_.reset();
  Result<Journal::Opened> opened = Journal::open(fs_, journalPath_, baseForNew, wallNow());
  if (!opened.isOk() && opened.status().code() == StatusCode::kUnsupportedVersion) {
    // A journal this version cannot read is left as it is, and so is the box.
    hold_ = StoreHold{HoldReason::kNewerJournal, opened.status().message()};
    return Status::ok();
  }
  if (!opened.isOk()) return opened.status();
  if (model) {
    RecordsRead read = importRecords(*model, opened->contents.records, journalPath_);
    if (read.pending) journalHoldsPending_ = true;
    // The records that do open are shown; the journal stays as it is.
    if (read.hold && !hold_ && !unopenedRecordsKept_) hold_ = read.hold;
  }
  journal_ = std::move(opened->journal);
  return Status::ok();
}

Result<std::string> DesktopBoxStore::releaseHold() {
  if (!hold_) return Status::invalidArgument("the box is not held");
  Result<std::string> kept = Status::ok();
  if (hold_->reason == HoldReason::kNewerJournal) {
    // Its records were never read: the renamed file keeps them.
    kept = moveAsideUnreadable(*fs_, journalPath_, wallNow());
  } else {
    // The records that open are in the model; the copy keeps the others.
    Result<std::string> bytes = fs_->readFile(journalPath_);
    if (!bytes.isOk()) return bytes.status();
    kept = freeUnreadableName(*fs_, journalPath_, wallNow());
    if (kept.isOk()) VELISK_RETURN_IF_ERROR(fs_->writeFileAtomic(*kept, *bytes));
    unopenedRecordsKept_ = true;
  }
  if (!kept.isOk()) return kept.status();
  hold_.reset();
  // The next save is a compaction: the box file holds everything, then the
  // journal starts empty.
  journal_.reset();
  written_.reset();
  journalHoldsPending_ = false;
  return kept;
}

Result<LoadedBox> DesktopBoxStore::load(
    std::string_view id, const std::function<std::unique_ptr<model::ProjectModel>()>& fallback,
    model::ModelEnv env) {
  if (id != kDefaultBoxId) return webOnly();
  LoadedBox loaded;
  hold_.reset();
  unopenedRecordsKept_ = false;
  VELISK_RETURN_IF_ERROR(requireBoxFolder(*fs_, folder_));
  // Temporary files of whole-file writes a crash cut short; tidying is a
  // convenience, its failure changes nothing.
  (void)fs_->removeStaleTemporaries(folder_, kStaleTemporaryAge);
  Result<std::string> bytes = fs_->readFile(boxPath_);
  // A file that could not be read now may read next time: nothing moves.
  if (!bytes.isOk() && bytes.status().code() != StatusCode::kNotFound) return bytes.status();
  Result<std::unique_ptr<model::ProjectModel>> model =
      bytes.isOk() ? decodeBox(*bytes, std::move(env)) : bytes.status();
  if (model.status().code() == StatusCode::kUnsupportedVersion) return model.status();
  if (model.isOk()) {
    loaded.model = std::move(*model);
    loaded.outcome = OpenOutcome::kOpened;
    adopt(*loaded.model);
    journalHoldsPending_ = false;
    VELISK_RETURN_IF_ERROR(openJournal(loaded.model.get(), snapshotTag(*bytes)));
    // The files hold everything just read: the next flush appends after it.
    written_ = loaded.model->doc().oplogVersion();
    increments_ = journal_ ? journal_->recordCount() : 0;
    knownSnapshotBytes_ = bytes->size();
    loaded.hold = hold_;
    return loaded;
  }
  if (bytes.isOk()) {
    // Read whole and not a box: keep the file and its journal aside first.
    loaded.problem = model.status();
    loaded.outcome = OpenOutcome::kUnreadableMovedAside;
    Result<bool> present = fs_->exists(boxPath_);
    if (!present.isOk()) return present.status();
    if (*present) {
      Result<std::string> aside = moveAsideUnreadable(*fs_, boxPath_, wallNow());
      if (!aside.isOk()) return aside.status();
      loaded.movedAside.push_back(*aside);
    }
  }
  // No snapshot: a journal left without it belongs to no box that can open.
  Result<bool> journalPresent = fs_->exists(journalPath_);
  if (!journalPresent.isOk()) return journalPresent.status();
  if (*journalPresent) {
    Result<std::string> aside = moveAsideUnreadable(*fs_, journalPath_, wallNow());
    if (!aside.isOk()) return aside.status();
    loaded.movedAside.push_back(*aside);
    if (loaded.outcome == OpenOutcome::kNew) {
      loaded.outcome = OpenOutcome::kUnreadableMovedAside;
      loaded.problem = Status::notFound("a journal without its box file: " + journalPath_);
    }
  }
  loaded.model = fallback();
  adopt(*loaded.model);
  journal_.reset();
  knownSnapshotBytes_.reset();
  return loaded;
}

Status DesktopBoxStore::mergeFiles(model::ProjectModel& model, bool all) {
  Result<std::uint64_t> snapshotSize = fs_->fileSize(boxPath_);
  if (!snapshotSize.isOk() && snapshotSize.status().code() != StatusCode::kNotFound) {
    return snapshotSize.status();
  }
  // The journal follows the box file: its records are this box's when the
  // file is (a record alone does not tell its whole history).
  bool filesShared = knownSnapshotBytes_.has_value();
  if (!snapshotSize.isOk()) knownSnapshotBytes_.reset();  // gone: rewritten by the next compaction
  if (snapshotSize.isOk() && (all || knownSnapshotBytes_ != *snapshotSize)) {
    Result<std::string> bytes = fs_->readFile(boxPath_);
    if (!bytes.isOk()) return bytes.status();  // never written over unread
    Result<bool> shared = importShared(model, *bytes);
    if (shared.status().code() == StatusCode::kCorruption) {
      // Damaged since it was opened: kept aside, then written anew.
      Result<std::string> aside = moveAsideUnreadable(*fs_, boxPath_, wallNow());
      if (!aside.isOk()) return aside.status();
      knownSnapshotBytes_.reset();
      filesShared = false;
    } else {
      VELISK_RETURN_IF_ERROR(shared.status());
      knownSnapshotBytes_ = *snapshotSize;
      filesShared = *shared;
    }
  }
  Result<std::uint64_t> journalSize = fs_->fileSize(journalPath_);
  if (!journalSize.isOk() && journalSize.status().code() != StatusCode::kNotFound) {
    return journalSize.status();
  }
  const bool journalMoved =
      journal_ ? !journalSize.isOk() || *journalSize != journal_->sizeBytes() : journalSize.isOk();
  if (!journalSize.isOk()) {
    // No journal: the next compaction starts one once the snapshot is written
    // (a journal never stands without its box file).
    journal_.reset();
  } else if (all || journalMoved) {
    std::uint64_t base = journal_ ? journal_->base() : 0;
    VELISK_RETURN_IF_ERROR(openJournal(filesShared ? &model : nullptr, base));
  }
  return Status::ok();
}

Status DesktopBoxStore::save(model::ProjectModel& model) {
  if (hold_) return heldStatus();
  status_->setSaving();
  if (current_ != &model) adopt(model);
  Status outcome = fs_->makeFolders(folder_);
  if (outcome.isOk()) {
    if (!written_ || !journal_ || journalFull()) {
      outcome = compact(model);
    } else {
      outcome = mergeFiles(model, false);
      if (outcome.isOk() && hold_) outcome = heldStatus();  // another writer's journal
      crdt::VersionVector now = model.doc().oplogVersion();
      if (outcome.isOk() && (!journal_ || !knownSnapshotBytes_)) {
        outcome = compact(model);  // a file went away: write both anew
      } else if (outcome.isOk() && now != *written_) {
        crdt::Bytes update = model.doc().exportUpdates(*written_);
        outcome = journal_->append(
            std::string_view(reinterpret_cast<const char*>(update.data()), update.size()));
        if (outcome.isOk()) {
          written_ = now;
          ++increments_;
          if (journalFull()) {
            (void)compact(model);  // a failed compaction changes nothing
          } else {
            scheduleCompaction();
          }
        }
      }
    }
  }
  if (outcome.isOk()) {
    status_->setSaved(timers_->nowMs());
  } else {
    status_->setError(outcome);
  }
  return outcome;
}

Status DesktopBoxStore::compact(model::ProjectModel& model, bool reportStatus) {
  if (hold_) return heldStatus();
  if (reportStatus) status_->setSaving();
  if (current_ != &model) adopt(model);
  if (compactionTimer_ != 0) timers_->cancel(compactionTimer_);
  compactionTimer_ = 0;
  Status outcome = fs_->makeFolders(folder_);
  // Everything the files hold is read before they are replaced (invariant 4).
  if (outcome.isOk()) outcome = mergeFiles(model, !written_);
  if (outcome.isOk()) {
    crdt::VersionVector version = model.doc().oplogVersion();
    std::string bytes = toText(model.doc().exportSnapshot());
    outcome = fs_->writeFileAtomic(boxPath_, bytes);
    if (outcome.isOk()) {
      written_ = version;
      knownSnapshotBytes_ = bytes.size();
      Status emptied = Status::ok();
      if (!journal_) {
        emptied = openJournal(nullptr, snapshotTag(bytes));
      } else if (!journalHoldsPending_) {
        emptied = journal_->reset(snapshotTag(bytes));
      }
      // A journal not emptied is replayed harmlessly at the next opening.
      if (emptied.isOk() && !journalHoldsPending_) increments_ = 0;
    }
  }
  if (reportStatus) {
    if (outcome.isOk()) {
      status_->setSaved(timers_->nowMs());
    } else {
      status_->setError(outcome);
    }
  }
  return outcome;
}

Status DesktopBoxStore::close() {
  Status outcome = Status::ok();
  if (hold_) {
    // Nothing is written; changes not on disk are the caller's to keep.
    bool unchanged = current_ && written_ && current_->doc().oplogVersion() == *written_;
    if (current_ && !unchanged) outcome = heldStatus();
  } else if (current_ &&
             (!written_ || increments_ > 0 || current_->doc().oplogVersion() != *written_)) {
    outcome = compact(*current_, true);
  }
  if (compactionTimer_ != 0) timers_->cancel(compactionTimer_);
  compactionTimer_ = 0;
  current_ = nullptr;
  journal_.reset();
  written_.reset();
  return outcome;
}

void DesktopBoxStore::scheduleCompaction() {
  if (compactionTimer_ != 0) timers_->cancel(compactionTimer_);
  compactionTimer_ = timers_->schedule(kCompactionDelayMs, [this] {
    compactionTimer_ = 0;
    if (current_) (void)compact(*current_);  // a failed compaction changes nothing
  });
}

Status DesktopBoxStore::saveAs(const model::ProjectModel& model, const std::string& path) {
  return fs_->writeFileAtomic(path, toText(model.doc().exportSnapshot()));
}

Result<std::unique_ptr<model::ProjectModel>> DesktopBoxStore::openProjectFile(
    const std::string& path, model::ModelEnv env) {
  Result<std::string> bytes = fs_->readFile(path);
  if (!bytes.isOk()) return bytes.status();
  return decodeBox(*bytes, std::move(env));
}

}  // namespace velisk::store
