// The local storage file: its encoding and the guarded reads and writes of
// FileLocalStorage.
//
// Invariants:
// (1) `values_` always equals the content of the file as last written by this
//     object (or as read at opening).
// (2) The file is only ever replaced whole, by writeFileAtomic.
// (3) A file that could not be read is renamed aside before the first write,
//     never overwritten; unless it reads at that write (the failure has
//     passed), when its values are taken in first.
#include "store/local_storage.h"

#include <utility>

#include "bytes.h"
#include "paths.h"
#include "store/unreadable_file.h"

namespace velisk::store {
namespace {

// Turns a sorted map of strings into one checksummed byte string and back, and keeps the map in
// memory for lookups. Opening loads the file once, and from then on reads are answered from the
// map alone. A change copies the map, edits the copy, writes it out whole and adopts it only after
// the write succeeded, so a failed change leaves memory as it was. A failed load sets a flag:
// while it is set, `set` and `remove` load again first, and `commit` moves the file aside before
// writing.
constexpr std::string_view kMagic = "VLKS";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kChecksumBytes = 4;

Status corruptAt(std::string_view what, std::size_t offset, std::string_view path) {
  return Status::corruption(std::string(what) + " at byte " + std::to_string(offset) + " of " +
                            std::string(path));
}

}  // namespace

// A stored empty string counts as a value and is returned; the fallback is used only when the key
// is absent.
std::string LocalStorage::getOr(std::string_view key, std::string_view fallback) const {
  std::optional<std::string> value = get(key);
  return value ? std::move(*value) : std::string(fallback);
}

// Layout: magic, version, entry count, then length-prefixed keys and values in map order, then the
// checksum. An empty map takes 4 + 4 + 4 + 4 = 16 bytes.
std::string encodeLocalStorage(const LocalStorageValues& values) {
  std::string bytes(kMagic);
  putU32(bytes, kVersion);
  putU32(bytes, static_cast<std::uint32_t>(values.size()));
  for (const auto& [key, value] : values) {
    putU32(bytes, static_cast<std::uint32_t>(key.size()));
    bytes += key;
    putU32(bytes, static_cast<std::uint32_t>(value.size()));
    bytes += value;
  }
  // The checksum is computed before `putU32` appends it, so it covers everything but itself.
  putU32(bytes, crc32Of(bytes));
  return bytes;
}

Result<LocalStorageValues> decodeLocalStorage(std::string_view bytes, std::string_view path) {
  ByteReader header(bytes);
  std::optional<std::string_view> magic = header.bytes(kMagic.size());
  if (!magic || *magic != kMagic) return corruptAt("not a local storage file", 0, path);
  std::optional<std::uint32_t> version = header.u32();
  if (!version) return corruptAt("local storage header cut short", 4, path);
  // Tested before length and checksum, so a file of a newer format is reported as such even when
  // the rest of it does not fit this layout.
  if (*version > kVersion) {
    return Status::unsupportedVersion("local storage version " + std::to_string(*version) +
                                      " is newer than " + std::to_string(kVersion) + ": " +
                                      std::string(path));
  }
  // The offset is 8 here, so anything under 16 bytes, the size of an empty map, is refused. The
  // unchecked dereferences of the checksum and the count below rely on this.
  if (bytes.size() < header.offset() + 4 + kChecksumBytes) {
    return corruptAt("local storage file cut short", bytes.size(), path);
  }
  std::string_view body = bytes.substr(0, bytes.size() - kChecksumBytes);
  ByteReader checksum(bytes.substr(body.size()));
  if (*checksum.u32() != crc32Of(body))
    return corruptAt("local storage checksum", body.size(), path);
  // Only version 0 can get this far, since higher ones than `kVersion` were refused above.
  if (*version != kVersion) return corruptAt("unknown local storage version", 4, path);

  ByteReader reader(body);
  (void)reader.bytes(header.offset());
  std::uint32_t count = *reader.u32();
  LocalStorageValues values;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t entryAt = reader.offset();
    std::optional<std::uint32_t> keyLength = reader.u32();
    // Each read runs only if the one before it succeeded, so the single test of `value` catches a
    // cut in any of the four parts.
    std::optional<std::string_view> key = keyLength ? reader.bytes(*keyLength) : std::nullopt;
    std::optional<std::uint32_t> valueLength = key ? reader.u32() : std::nullopt;
    std::optional<std::string_view> value = valueLength ? reader.bytes(*valueLength) : std::nullopt;
    if (!value) return corruptAt("local storage entry cut short", entryAt, path);
    if (!values.emplace(*key, *value).second) {
      return corruptAt("repeated local storage key", entryAt, path);
    }
  }
  // Leftover bytes mean the count is too low; accepting them would drop entries at the next write.
  if (reader.remaining() != 0) return corruptAt("bytes after the entries", reader.offset(), path);
  return values;
}

FileLocalStorage::FileLocalStorage(FileSystem* fs, std::string path,
                                   std::chrono::system_clock::time_point now)
    : fs_(fs), path_(std::move(path)), openedAt_(now) {}

// A failed read does not fail the opening: the caller gets a store that reads as empty and finds
// the reason in `loadStatus`.
std::unique_ptr<FileLocalStorage> FileLocalStorage::open(
    FileSystem* fs, std::string path, std::chrono::system_clock::time_point now) {
  std::unique_ptr<FileLocalStorage> storage(new FileLocalStorage(fs, std::move(path), now));
  storage->load();
  return storage;
}

void FileLocalStorage::load() {
  Result<std::string> bytes = fs_->readFile(path_);
  // Starts as an empty map, which is what a missing file yields: a first run is not an error.
  Result<LocalStorageValues> values = LocalStorageValues();
  if (bytes.isOk()) {
    values = decodeLocalStorage(*bytes, path_);
  } else if (bytes.status().code() != StatusCode::kNotFound) {
    values = bytes.status();
  }
  keepUnreadableAside_ = !values.isOk();
  loadStatus_ = values.status();
  if (values.isOk()) values_ = std::move(values.value());
}

std::optional<std::string> FileLocalStorage::get(std::string_view key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

Status FileLocalStorage::set(std::string_view key, std::string_view value) {
  // Must come before the lookup: if the file reads now, its values join this change and are
  // written back with it.
  if (keepUnreadableAside_) load();
  auto found = values_.find(key);
  if (found != values_.end() && found->second == value) return Status::ok();
  LocalStorageValues next = values_;
  next.insert_or_assign(std::string(key), std::string(value));
  return commit(std::move(next));
}

Status FileLocalStorage::remove(std::string_view key) {
  if (keepUnreadableAside_) load();
  auto found = values_.find(key);
  if (found == values_.end()) return Status::ok();
  LocalStorageValues next = values_;
  next.erase(found->first);
  return commit(std::move(next));
}

std::vector<std::string> FileLocalStorage::keys(std::string_view prefix) const {
  std::vector<std::string> matching;
  // Keys sharing a prefix are neighbours in sorted order, so the scan starts at the first
  // candidate and stops at the first mismatch. An empty prefix lists every key.
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix);
       ++it) {
    matching.push_back(it->first);
  }
  return matching;
}

Status FileLocalStorage::checkInvariants() const {
  // While the flag is set, memory and file are expected to differ, so there is nothing to compare.
  if (keepUnreadableAside_) return Status::ok();
  Result<std::string> bytes = fs_->readFile(path_);
  if (bytes.status().code() == StatusCode::kNotFound && values_.empty()) return Status::ok();
  if (!bytes.isOk()) return bytes.status();
  Result<LocalStorageValues> onDisk = decodeLocalStorage(*bytes, path_);
  if (!onDisk.isOk()) return onDisk.status();
  if (*onDisk != values_)
    return Status::corruption("local storage differs from its file: " + path_);
  return Status::ok();
}

Status FileLocalStorage::commit(LocalStorageValues next) {
  VELISK_RETURN_IF_ERROR(fs_->makeFolders(parentFolder(path_)));
  if (keepUnreadableAside_) {  // invariant 3
    Result<std::string> aside = moveAsideUnreadable(*fs_, path_, openedAt_);
    // `kNotFound` means the file has gone since, which leaves nothing to keep.
    if (!aside.isOk() && aside.status().code() != StatusCode::kNotFound) return aside.status();
    keepUnreadableAside_ = false;
  }
  VELISK_RETURN_IF_ERROR(fs_->writeFileAtomic(path_, encodeLocalStorage(next)));
  values_ = std::move(next);
  return Status::ok();
}

}  // namespace velisk::store
