// FaultInjectingFileSystem: a FileSystem wrapper for tests that fails chosen
// writes with chosen kinds of failure and simulates a crash of the machine.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "store/file_system.h"

namespace velisk::store {

// Wraps another FileSystem (usually the in-memory one) and passes every call
// through, except that:
// - a chosen write fails with a chosen IoFailure. "Writes" are the calls that
//   change or flush something: writeFileAtomic, appendFile, truncateFile,
//   syncFile, rename, remove, makeFolders, syncFolder. A failed
//   writeFileAtomic changes nothing; a failed appendFile first appends the
//   first half of its bytes, as a disk that fills up in the middle of a write
//   does;
// - reads may be made to fail too (`failReads`);
// - `crash` loses what a power cut loses: the bytes appended to a file since
//   its last syncFile (or only their second half, to tear them). A cut
//   (truncateFile) is taken as durable at once.
// Crash model: writeFileAtomic is durable when it succeeds; folder entries
// (creation, rename, removal) are taken as durable once the call returns; a
// file created by appendFile and never flushed stays, empty, after a crash.
// Content that existed before the wrapper first saw a file is durable.
//
// The wrapper does not own `base`, which must outlive it. One thread only.
class FaultInjectingFileSystem final : public FileSystem {
 public:
  enum class Crash {
    kDropUnsynced,  // every file loses all its unsynced bytes
    kTearUnsynced,  // every file keeps the first half of its unsynced bytes
  };

  explicit FaultInjectingFileSystem(FileSystem* base);

  // Makes the `n`th write from now fail with `kind` (n = 1: the next write).
  // REQUIRES: n >= 1, kind != kNone.
  void failNthWrite(int n, IoFailure kind);
  // Makes every write from now fail with `kind`, until `clearFaults`.
  void failAllWrites(IoFailure kind);
  // Makes every readFile from now fail with `kind`, until `clearFaults`, as a
  // file the system refuses to give back would. REQUIRES: kind != kNone.
  void failReads(IoFailure kind);
  // Stops failing writes and reads.
  void clearFaults();
  // The number of writes seen so far (failed ones included).
  int writeCount() const { return writeCount_; }

  // Simulates a crash and restart: applies `how` to every file with unsynced
  // bytes, then clears the faults. Fails only if the base fails.
  [[nodiscard]] Status crash(Crash how);

  Result<std::string> readFile(const std::string& path) override;
  Status writeFileAtomic(const std::string& path, std::string_view bytes) override;
  Status appendFile(const std::string& path, std::string_view bytes) override;
  Status truncateFile(const std::string& path, std::uint64_t sizeBytes) override;
  Status syncFile(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  Result<std::vector<std::string>> listFolder(const std::string& path) override;
  Status makeFolders(const std::string& path) override;
  Result<bool> exists(const std::string& path) override;
  Result<std::uint64_t> fileSize(const std::string& path) override;
  Status syncFolder(const std::string& path) override;
  Result<std::size_t> removeStaleTemporaries(const std::string& path,
                                             std::chrono::seconds age) override;

 private:
  // Counts one write; a failed status when this write is to fail.
  Status nextWrite(std::string_view operation, const std::string& path);
  // Starts tracking `path` as having unsynced bytes after its current size.
  void trackUnsynced(const std::string& path);

  FileSystem* base_;
  int writeCount_ = 0;
  int failCountdown_ = 0;  // > 0: the write that brings it to 0 fails
  bool failAll_ = false;
  IoFailure failKind_ = IoFailure::kNone;
  IoFailure readFailKind_ = IoFailure::kNone;  // kNone: reads pass through
  // Files with unsynced bytes, each with its durable size.
  std::map<std::string, std::uint64_t> durableSize_;
};

}  // namespace velisk::store
