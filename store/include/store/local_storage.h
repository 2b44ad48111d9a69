// LocalStorage: the string keys and values the interface keeps between starts
// ("tavlo.box", "tavlo.pending.<box>", "zv:velisk:lang", ...), and its
// implementation as one small checksummed file in the data folder.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/file_system.h"

namespace velisk::store {

// String values under string keys, with guarded reads and writes: a value that
// cannot be read reads as absent, and a write that fails changes nothing.
// Areas that keep a setting depend on this interface, not on a file; they are
// handed one by the host, which owns it. Core thread only.
class LocalStorage {
 public:
  LocalStorage() = default;
  LocalStorage(const LocalStorage&) = delete;
  LocalStorage& operator=(const LocalStorage&) = delete;
  virtual ~LocalStorage() = default;

  // The value under `key`, or std::nullopt when there is none.
  virtual std::optional<std::string> get(std::string_view key) const = 0;
  // Stores `value` under `key`. On failure nothing changes, neither in memory
  // nor on disk, and the status says why (a classified kIOError).
  [[nodiscard]] virtual Status set(std::string_view key, std::string_view value) = 0;
  // Removes `key`; ok when it was absent. Failures as for `set`.
  [[nodiscard]] virtual Status remove(std::string_view key) = 0;
  // The keys that start with `prefix`, sorted ("" lists every key).
  virtual std::vector<std::string> keys(std::string_view prefix) const = 0;

  // The value under `key`, or `fallback` when there is none.
  std::string getOr(std::string_view key, std::string_view fallback) const;
};

using LocalStorageValues = std::map<std::string, std::string, std::less<>>;

// The bytes of a local storage file holding `values` (see FORMAT.md).
std::string encodeLocalStorage(const LocalStorageValues& values);
// The values of a local storage file; `path` only names it in messages.
// Errors: kCorruption (with the offset) for a wrong magic, a failed checksum or
// a cut or malformed body; kUnsupportedVersion for a newer version.
Result<LocalStorageValues> decodeLocalStorage(std::string_view bytes, std::string_view path);

// LocalStorage kept in one file, written whole and atomically through a
// FileSystem at each change; every value is also held in memory, so reads
// never touch the disk. Core thread only. The file is read once, at `open`.
class FileLocalStorage final : public LocalStorage {
 public:
  // Reads the file at `path` (absent: no values). Never fails: a file that
  // cannot be read gives no values, and `loadStatus` says why. The first write
  // reads it once more: if it reads then, its values are taken in; otherwise
  // it is moved aside (an "unreadable" name dated from `now`, see
  // unreadable_file.h) before being replaced. `fs` must outlive the storage.
  static std::unique_ptr<FileLocalStorage> open(FileSystem* fs, std::string path,
                                                std::chrono::system_clock::time_point now);

  std::optional<std::string> get(std::string_view key) const override;
  Status set(std::string_view key, std::string_view value) override;
  Status remove(std::string_view key) override;
  std::vector<std::string> keys(std::string_view prefix) const override;

  // Checks the invariants of local_storage.cc against the file: unless the
  // file on disk was unreadable at opening, it decodes to exactly the values
  // held in memory (no file: no values). For tests and debugging.
  [[nodiscard]] Status checkInvariants() const;

  // Why the file could not be read when last read; ok when it was read or
  // absent.
  const Status& loadStatus() const { return loadStatus_; }
  const std::string& path() const { return path_; }

 private:
  FileLocalStorage(FileSystem* fs, std::string path, std::chrono::system_clock::time_point now);
  // Reads the file into `values_`, or notes why it cannot be read.
  void load();
  // Writes `next` as the whole file and makes it the current values; on
  // failure nothing changes.
  Status commit(LocalStorageValues next);

  FileSystem* fs_;
  std::string path_;
  std::chrono::system_clock::time_point openedAt_;
  LocalStorageValues values_;
  Status loadStatus_;
  bool keepUnreadableAside_ = false;  // the file on disk could not be read
};

}  // namespace velisk::store
