// The journal file: its header and record encodings, the reader that stops at
// the first torn or damaged record, and the writer that appends and flushes.
//
// Invariants of a journal on disk:
// (1) The file is created only whole, with its header, by writeFileAtomic
//     (`open` of a missing journal, `reset`, the rewriting of a damaged one),
//     so it never exists without a complete, checked header.
// (2) `append` returns ok only after its record is flushed with syncFile; a
//     record read back is always one whose append returned ok, or the one
//     whose append was under way at a crash.
// (3) A record is appended only where the previous intact record ends: a
//     failed append cuts what it left at once, or, if that fails too, before
//     the next append. So a failed record is never read back, unless the
//     machine stopped (or every write failed) before the cut.
// (4) Reading returns the longest run of intact records from the start and
//     stops at the first torn or damaged one; nothing after it is returned.
// (5) Only a torn or failed last record is ever cut away (its append never
//     returned ok). A damaged journal is copied aside before it is cut or
//     rewritten, so bytes that could not be read are never lost.
#include "store/journal.h"

#include <cassert>
#include <utility>

#include "bytes.h"
#include "store/unreadable_file.h"

namespace velisk::store {
namespace {

constexpr std::string_view kMagic = "VLKJ";
constexpr std::uint32_t kVersion = 1;
// magic, version, base, header checksum.
constexpr std::size_t kHeaderBytes = 4 + 4 + 8 + 4;
// length, length checksum, payload checksum.
constexpr std::size_t kRecordHeaderBytes = 4 + 4 + 4;

std::string lengthBytes(std::uint32_t length) {
  std::string bytes;
  putU32(bytes, length);
  return bytes;
}

std::string at(std::string_view what, std::uint64_t offset, std::string_view path) {
  return std::string(what) + " at byte " + std::to_string(offset) + " of " + std::string(path);
}

// Decodes the records after the header into `contents`, stopping at the first
// torn or damaged one (invariant 4).
void decodeRecords(ByteReader& reader, std::string_view path, JournalContents& contents) {
  for (;;) {
    contents.intactBytes = reader.offset();
    if (reader.remaining() == 0) return;
    auto stop = [&](JournalEnd end, std::string_view what) {
      contents.end = end;
      contents.problem = at(what, contents.intactBytes, path);
    };
    if (reader.remaining() < kRecordHeaderBytes) return stop(JournalEnd::kTornTail, "torn record");
    std::uint32_t length = *reader.u32();
    std::uint32_t lengthCheck = *reader.u32();
    std::uint32_t payloadCheck = *reader.u32();
    if (crc32Of(lengthBytes(length)) != lengthCheck || length > kMaxJournalRecordBytes) {
      return stop(JournalEnd::kDamaged, "damaged record length");
    }
    std::optional<std::string_view> payload = reader.bytes(length);
    if (!payload) return stop(JournalEnd::kTornTail, "torn record");
    if (crc32Of(*payload) != payloadCheck) return stop(JournalEnd::kDamaged, "damaged record");
    contents.records.emplace_back(*payload);
  }
}

}  // namespace

std::string journalPathFor(std::string_view snapshotPath) {
  return std::string(snapshotPath) + ".journal";
}

std::uint64_t snapshotTag(std::string_view snapshotBytes) {
  return (static_cast<std::uint64_t>(snapshotBytes.size() & 0xFFFFFFFFu) << 32) |
         crc32Of(snapshotBytes);
}

std::string encodeJournalHeader(std::uint64_t base) {
  std::string header(kMagic);
  putU32(header, kVersion);
  putU64(header, base);
  putU32(header, crc32Of(header));
  return header;
}

std::string encodeJournalRecord(std::string_view payload) {
  assert(payload.size() <= kMaxJournalRecordBytes);
  std::uint32_t length = static_cast<std::uint32_t>(payload.size());
  std::string record;
  record.reserve(kRecordHeaderBytes + payload.size());
  putU32(record, length);
  putU32(record, crc32Of(lengthBytes(length)));
  putU32(record, crc32Of(payload));
  record.append(payload);
  return record;
}

Result<JournalContents> decodeJournal(std::string_view bytes, std::string_view path) {
  ByteReader reader(bytes);
  std::optional<std::string_view> magic = reader.bytes(kMagic.size());
  if (!magic || *magic != kMagic) {
    return Status::corruption(at("not a journal (wrong magic)", 0, path));
  }
  std::optional<std::uint32_t> version = reader.u32();
  if (!version) return Status::corruption(at("journal header cut short", 4, path));
  if (*version > kVersion) {
    return Status::unsupportedVersion("journal version " + std::to_string(*version) +
                                      " is newer than " + std::to_string(kVersion) + ": " +
                                      std::string(path));
  }
  std::optional<std::uint64_t> base = reader.u64();
  std::optional<std::uint32_t> check = reader.u32();
  if (!base || !check) return Status::corruption(at("journal header cut short", 8, path));
  if (*version != kVersion || crc32Of(bytes.substr(0, kHeaderBytes - 4)) != *check) {
    return Status::corruption(at("damaged journal header", 0, path));
  }
  JournalContents contents;
  contents.base = *base;
  decodeRecords(reader, path, contents);
  return contents;
}

Result<JournalContents> readJournal(FileSystem& fs, const std::string& path) {
  Result<std::string> bytes = fs.readFile(path);
  if (!bytes.isOk()) return bytes.status();
  return decodeJournal(*bytes, path);
}

Journal::Journal(FileSystem* fs, std::string path, std::uint64_t base, std::size_t recordCount,
                 std::uint64_t sizeBytes)
    : fs_(fs),
      path_(std::move(path)),
      base_(base),
      recordCount_(recordCount),
      sizeBytes_(sizeBytes) {}

Result<Journal::Opened> Journal::open(FileSystem* fs, std::string path, std::uint64_t baseForNew,
                                      std::chrono::system_clock::time_point now) {
  Opened opened;
  auto finish = [&](std::uint64_t base) -> Result<Opened> {
    opened.journal.reset(
        new Journal(fs, path, base, opened.contents.records.size(), opened.contents.intactBytes));
    return std::move(opened);
  };

  Result<std::string> bytes = fs->readFile(path);
  if (bytes.status().code() == StatusCode::kNotFound) {
    VELISK_RETURN_IF_ERROR(fs->writeFileAtomic(path, encodeJournalHeader(baseForNew)));
    opened.contents.base = baseForNew;
    opened.contents.intactBytes = kHeaderBytes;
    return finish(baseForNew);
  }
  if (!bytes.isOk()) return bytes.status();
  Result<JournalContents> decoded = decodeJournal(*bytes, path);
  if (decoded.status().code() == StatusCode::kUnsupportedVersion) return decoded.status();
  if (decoded.isOk()) {
    opened.contents = std::move(decoded.value());
  } else {
    opened.contents.base = baseForNew;
    opened.contents.end = JournalEnd::kDamaged;
    opened.contents.problem = decoded.status().message();
  }
  if (opened.contents.end == JournalEnd::kClean) return finish(opened.contents.base);

  // Invariant 5: keep a damaged file aside before changing it.
  if (opened.contents.end == JournalEnd::kDamaged) {
    Result<std::string> aside = freeUnreadableName(*fs, path, now);
    if (!aside.isOk()) return aside.status();
    VELISK_RETURN_IF_ERROR(fs->writeFileAtomic(*aside, *bytes));
    opened.keptAside = *aside;
  }
  if (!decoded.isOk()) {  // invariant 1: a new header, whole
    std::string header = encodeJournalHeader(baseForNew);
    VELISK_RETURN_IF_ERROR(fs->writeFileAtomic(path, header));
    opened.contents.intactBytes = header.size();
  } else {
    VELISK_RETURN_IF_ERROR(fs->truncateFile(path, opened.contents.intactBytes));
    VELISK_RETURN_IF_ERROR(fs->syncFile(path));
  }
  return finish(opened.contents.base);
}

Status Journal::repairTail() {
  Result<std::uint64_t> size = fs_->fileSize(path_);
  if (!size.isOk()) return size.status();
  if (*size < sizeBytes_) return Status::corruption("journal shorter than its records: " + path_);
  if (*size > sizeBytes_) VELISK_RETURN_IF_ERROR(fs_->truncateFile(path_, sizeBytes_));
  VELISK_RETURN_IF_ERROR(fs_->syncFile(path_));
  tailUncertain_ = false;
  return Status::ok();
}

Status Journal::append(std::string_view payload) {
  if (payload.size() > kMaxJournalRecordBytes) {
    return Status::invalidArgument("journal record of " + std::to_string(payload.size()) +
                                   " bytes is too long: " + path_);
  }
  if (tailUncertain_) VELISK_RETURN_IF_ERROR(repairTail());  // invariant 3
  std::string record = encodeJournalRecord(payload);
  Status written = fs_->appendFile(path_, record);
  if (written.isOk()) written = fs_->syncFile(path_);  // invariant 2
  if (!written.isOk()) {
    // Cut the part record now (a cut needs no free space); if that fails too,
    // the next append tries again first.
    tailUncertain_ = true;
    (void)repairTail();
    return written;
  }
  sizeBytes_ += record.size();
  ++recordCount_;
  return Status::ok();
}

Status Journal::checkInvariants() {
  Result<std::string> bytes = fs_->readFile(path_);
  if (!bytes.isOk()) return bytes.status();
  auto broken = [&](std::string_view what) {
    return Status::corruption("journal invariant broken (" + std::string(what) + "): " + path_);
  };
  if (bytes->size() < sizeBytes_ || (bytes->size() > sizeBytes_ && !tailUncertain_)) {
    return broken("file size");
  }
  Result<JournalContents> read =
      decodeJournal(std::string_view(*bytes).substr(0, sizeBytes_), path_);
  if (!read.isOk()) return broken(read.status().message());
  if (read->base != base_) return broken("base");
  if (read->end != JournalEnd::kClean) return broken(read->problem);
  if (read->records.size() != recordCount_) return broken("record count");
  return Status::ok();
}

Status Journal::reset(std::uint64_t base) {
  std::string header = encodeJournalHeader(base);
  VELISK_RETURN_IF_ERROR(fs_->writeFileAtomic(path_, header));
  base_ = base;
  recordCount_ = 0;
  sizeBytes_ = header.size();
  tailUncertain_ = false;
  return Status::ok();
}

}  // namespace velisk::store
