// FaultInjectingFileSystem: injected failures and the crash model.
#include "store/fault_file_system.h"

#include <algorithm>
#include <cassert>

namespace velisk::store {

// Passes each file operation on to `base_`, with two additions. Operations that change or flush
// files mostly go through `nextWrite` first, which counts them and may return an injected error
// before `base_` is reached. `durableSize_` holds, for files with appended bytes not yet synced,
// the length that would survive a crash: appends add entries, while syncs, atomic writes and
// removals drop them. `crash` then cuts the tracked files back, working on `base_` directly so
// that its own writes are neither counted nor failed.
FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem* base) : base_(base) {}

// Counts from this call: with `n` = 3 the next two operations pass, the third fails and later ones
// pass again. Flushes, renames and folder creation use up the count too.
void FaultInjectingFileSystem::failNthWrite(int n, IoFailure kind) {
  assert(n >= 1 && kind != IoFailure::kNone);
  failAll_ = false;
  failCountdown_ = n;
  failKind_ = kind;
}

void FaultInjectingFileSystem::failAllWrites(IoFailure kind) {
  assert(kind != IoFailure::kNone);
  failAll_ = true;
  failCountdown_ = 0;
  failKind_ = kind;
}

void FaultInjectingFileSystem::failReads(IoFailure kind) {
  assert(kind != IoFailure::kNone);
  readFailKind_ = kind;
}

void FaultInjectingFileSystem::clearFaults() {
  readFailKind_ = IoFailure::kNone;
  failAll_ = false;
  failCountdown_ = 0;
  failKind_ = IoFailure::kNone;
}

Status FaultInjectingFileSystem::nextWrite(std::string_view operation, const std::string& path) {
  ++writeCount_;
  // The countdown stops at 0, so a single fault fires once; the `> 0` test keeps an unarmed
  // countdown from going negative.
  bool fails = failAll_ || (failCountdown_ > 0 && --failCountdown_ == 0);
  if (!fails) return Status::ok();
  return ioFailureStatus(failKind_, operation, path, "injected fault");
}

void FaultInjectingFileSystem::trackUnsynced(const std::string& path) {
  // The first append since the last sync sets the length; a later one must not raise it, as the
  // bytes before it are still unsynced. A file whose size can't be read counts as 0, so a crash
  // empties it.
  if (durableSize_.contains(path)) return;
  Result<std::uint64_t> size = base_->fileSize(path);
  durableSize_[path] = size.isOk() ? *size : 0;
}

Status FaultInjectingFileSystem::crash(Crash how) {
  clearFaults();
  std::map<std::string, std::uint64_t> pending;
  pending.swap(durableSize_);
  for (const auto& [path, durable] : pending) {
    Result<std::string> content = base_->readFile(path);
    if (!content.isOk()) continue;  // removed since: nothing left to lose
    std::uint64_t keep = durable;
    // Half of the unsynced tail survives a torn crash: with 100 durable bytes of 140, 120 are
    // kept.
    if (how == Crash::kTearUnsynced && content->size() > durable) {
      keep += (content->size() - durable) / 2;
    }
    if (keep >= content->size()) continue;
    VELISK_RETURN_IF_ERROR(base_->writeFileAtomic(path, content->substr(0, keep)));
  }
  return Status::ok();
}

Result<std::string> FaultInjectingFileSystem::readFile(const std::string& path) {
  if (readFailKind_ != IoFailure::kNone) {
    return ioFailureStatus(readFailKind_, "read", path, "injected fault");
  }
  return base_->readFile(path);
}

Status FaultInjectingFileSystem::writeFileAtomic(const std::string& path, std::string_view bytes) {
  VELISK_RETURN_IF_ERROR(nextWrite("write", path));
  VELISK_RETURN_IF_ERROR(base_->writeFileAtomic(path, bytes));
  durableSize_.erase(path);
  return Status::ok();
}

Status FaultInjectingFileSystem::appendFile(const std::string& path, std::string_view bytes) {
  Status injected = nextWrite("append to", path);
  // Must run before any bytes reach `base_`, even for an injected failure, since the half written
  // below is unsynced as well.
  trackUnsynced(path);
  if (!injected.isOk()) {
    (void)base_->appendFile(path, bytes.substr(0, bytes.size() / 2));
    return injected;
  }
  return base_->appendFile(path, bytes);
}

Status FaultInjectingFileSystem::truncateFile(const std::string& path, std::uint64_t sizeBytes) {
  VELISK_RETURN_IF_ERROR(nextWrite("cut", path));
  VELISK_RETURN_IF_ERROR(base_->truncateFile(path, sizeBytes));
  if (auto tracked = durableSize_.find(path); tracked != durableSize_.end()) {
    // Without this, a file cut from 100 to 60 bytes and then appended to 90 would keep unsynced
    // bytes in a crash.
    tracked->second = std::min(tracked->second, sizeBytes);
  }
  return Status::ok();
}

Status FaultInjectingFileSystem::syncFile(const std::string& path) {
  VELISK_RETURN_IF_ERROR(nextWrite("flush", path));
  VELISK_RETURN_IF_ERROR(base_->syncFile(path));
  durableSize_.erase(path);
  return Status::ok();
}

Status FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  VELISK_RETURN_IF_ERROR(nextWrite("rename", from));
  VELISK_RETURN_IF_ERROR(base_->rename(from, to));
  // The unsynced state follows the file to its new name, and the replaced file's entry has to go
  // first, or the insert would leave the old length in place.
  auto moved = durableSize_.extract(from);
  durableSize_.erase(to);
  if (moved) {
    moved.key() = to;
    durableSize_.insert(std::move(moved));
  }
  return Status::ok();
}

Status FaultInjectingFileSystem::remove(const std::string& path) {
  VELISK_RETURN_IF_ERROR(nextWrite("remove", path));
  VELISK_RETURN_IF_ERROR(base_->remove(path));
  durableSize_.erase(path);
  return Status::ok();
}

Result<std::vector<std::string>> FaultInjectingFileSystem::listFolder(const std::string& path) {
  return base_->listFolder(path);
}

Status FaultInjectingFileSystem::makeFolders(const std::string& path) {
  VELISK_RETURN_IF_ERROR(nextWrite("create folder", path));
  return base_->makeFolders(path);
}

Result<bool> FaultInjectingFileSystem::exists(const std::string& path) {
  return base_->exists(path);
}

Result<std::uint64_t> FaultInjectingFileSystem::fileSize(const std::string& path) {
  return base_->fileSize(path);
}

Status FaultInjectingFileSystem::syncFolder(const std::string& path) {
  VELISK_RETURN_IF_ERROR(nextWrite("flush folder", path));
  return base_->syncFolder(path);
}

Result<std::size_t> FaultInjectingFileSystem::removeStaleTemporaries(const std::string& path,
                                                                     std::chrono::seconds age) {
  return base_->removeStaleTemporaries(path, age);
}

}  // namespace velisk::store
