// The journal: an append-only file of checksummed records beside a snapshot
// file. Each flush of the box appends one record; reading returns every intact
// record in order and stops at the first torn or damaged one. See FORMAT.md.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/file_system.h"

namespace velisk::store {

// The largest payload of one record (256 MiB). A longer length field marks a
// damaged record.
inline constexpr std::uint32_t kMaxJournalRecordBytes = 256u << 20;

// Where reading a journal stopped.
enum class JournalEnd {
  kClean,     // at the end of the file, just after the last record
  kTornTail,  // in a last record cut short (a crash during its append)
  kDamaged,   // at a record (or a header) whose checksum or length is wrong
};

// What a journal file holds.
struct JournalContents {
  // The tag the journal was started with: which snapshot its records follow.
  std::uint64_t base = 0;
  // Every intact record before the end, in writing order.
  std::vector<std::string> records;
  JournalEnd end = JournalEnd::kClean;
  // The length of the header and the intact records: where reading stopped.
  std::uint64_t intactBytes = 0;
  // For logs, when `end` is not kClean: "torn record at byte 120 of <path>".
  std::string problem;
};

// The path of the journal beside the snapshot at `snapshotPath`:
// "tavlo/project.tavlo" -> "tavlo/project.tavlo.journal".
std::string journalPathFor(std::string_view snapshotPath);

// The base tag of a journal that follows the snapshot made of `snapshotBytes`:
// its length in bytes in the high 32 bits (modulo 2^32), its CRC32 in the low
// 32. A journal whose base is not the tag of the snapshot beside it belongs to
// another snapshot (a crash between rewriting the snapshot and `reset`).
std::uint64_t snapshotTag(std::string_view snapshotBytes);

// The bytes of a journal file without records, started with `base`.
std::string encodeJournalHeader(std::uint64_t base);
// The bytes of one record holding `payload`.
// REQUIRES: payload.size() <= kMaxJournalRecordBytes.
std::string encodeJournalRecord(std::string_view payload);

// Decodes the bytes of a journal file; `path` only names it in messages. A torn
// or damaged record is not an error: it ends the contents (see `end`).
// Errors: kUnsupportedVersion for a journal of a newer version; kCorruption
// when the header is cut short, has a wrong magic or fails its checksum.
Result<JournalContents> decodeJournal(std::string_view bytes, std::string_view path);

// Reads and decodes the journal at `path`. Errors: those of `decodeJournal`,
// kNotFound when there is no file, kIOError from the file system.
Result<JournalContents> readJournal(FileSystem& fs, const std::string& path);

// The writer of one journal file, owned by the box it belongs to; core thread
// only. It keeps the file ending just after its last intact record.
class Journal {
 public:
  struct Opened;

  // Opens the journal at `path` for appending, creating it (started with
  // `baseForNew`) when absent. What the file held comes back in `contents`.
  // A torn last record is cut away. A damaged journal (a damaged record, or a
  // damaged header) is first copied aside under an "unreadable" name dated
  // from `now` (see unreadable_file.h), then cut to its intact records (or,
  // when its header was damaged, replaced by an empty journal started with
  // `baseForNew`), so that appending goes on after them and nothing is lost.
  // Errors: kUnsupportedVersion for a newer journal, which is left untouched;
  // kIOError from the file system (nothing is changed then, or only the copy
  // aside was written).
  [[nodiscard]] static Result<Opened> open(FileSystem* fs, std::string path,
                                           std::uint64_t baseForNew,
                                           std::chrono::system_clock::time_point now);

  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Appends one record holding `payload` and flushes it: when this returns ok,
  // the record survives a crash. On failure the part of the record written is
  // cut away (at once, or by the next append when the cut fails too), so the
  // record is not in the journal, and the next append may succeed. Errors: kInvalidArgument for a
  // payload longer than kMaxJournalRecordBytes; kIOError from the file system.
  [[nodiscard]] Status append(std::string_view payload);

  // Replaces the journal with an empty one started with `base` (after the
  // snapshot it follows was rewritten). Atomic: on failure the old journal is
  // still there and still appended to.
  [[nodiscard]] Status reset(std::uint64_t base);

  // Checks the invariants of journal.cc against the file: it starts with the
  // header of `base()`, its first `sizeBytes()` bytes hold `recordCount()`
  // intact records, and nothing follows them unless an append failed. Reads
  // the whole file: for tests and debugging.
  [[nodiscard]] Status checkInvariants();

  const std::string& path() const { return path_; }
  std::uint64_t base() const { return base_; }
  // Records in the file, those read at opening included.
  std::size_t recordCount() const { return recordCount_; }
  // The length of the intact part of the file in bytes.
  std::uint64_t sizeBytes() const { return sizeBytes_; }

 private:
  Journal(FileSystem* fs, std::string path, std::uint64_t base, std::size_t recordCount,
          std::uint64_t sizeBytes);
  // Cuts what a failed append left after the intact records.
  Status repairTail();

  FileSystem* fs_;
  std::string path_;
  std::uint64_t base_;
  std::size_t recordCount_;
  std::uint64_t sizeBytes_;
  bool tailUncertain_ = false;  // an append failed: the file may end in a part record
};

struct Journal::Opened {
  std::unique_ptr<Journal> journal;
  // What the file held before opening (empty for a new journal).
  JournalContents contents;
  // Where a damaged journal was copied aside, when it was.
  std::optional<std::string> keptAside;
};

}  // namespace velisk::store
