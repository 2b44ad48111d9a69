// FileSystem: the few file operations the store needs, behind an interface so
// that tests (and a later WebAssembly build) can run the store on another one.
// Also the classification of file failures that the interface turns into words.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::store {

// What kind of failure a kIOError status reports. The interface shows one
// message for each kind; the status message itself is for logs.
enum class IoFailure {
  kNone,        // not a file failure (ok, or another code)
  kQuota,       // the disk is full or a quota is exceeded (ENOSPC, EDQUOT)
  kPermission,  // the system refused access (EACCES, EPERM, EROFS)
  kOther,       // any other failure of the device or the system
};

// The kind of a status made by `ioFailureStatus` (or `errnoStatus`); kNone for
// an ok status or one whose code is not kIOError.
IoFailure classifyIoFailure(const Status& status);

// A kIOError status whose message starts with the words of `kind` and names
// the operation and the file: "disk full: cannot write tavlo/project.tavlo: No
// space left on device". `detail` may be empty. REQUIRES: kind != kNone.
Status ioFailureStatus(IoFailure kind, std::string_view operation, std::string_view path,
                       std::string_view detail);

// The kind of failure an errno value stands for.
IoFailure ioFailureForErrno(int errorNumber);

// The status for a failed system call that reads or names an existing file:
// kNotFound ("no such file: <path>") for ENOENT, otherwise a classified
// kIOError as above with strerror as detail.
Status errnoStatus(int errorNumber, std::string_view operation, std::string_view path);

// The same for a call that creates or changes a file, where a missing folder
// is a failure of the write: always a classified kIOError.
Status errnoWriteStatus(int errorNumber, std::string_view operation, std::string_view path);

// The kInvalidArgument status of a `truncateFile` that would lengthen a file.
Status cannotLengthen(std::string_view path, std::uint64_t sizeBytes, std::uint64_t wantedBytes);

// The file operations of the store. Paths are '/'-separated and used as given
// (absolute, or relative to the process's working folder for the real one).
// Every failure names the file; a missing file is kNotFound, every other
// failure is a classified kIOError.
//
// Durability: `writeFileAtomic` is durable when it returns. Data appended with
// `appendFile` (or cut with `truncateFile`) is durable once `syncFile` returned
// for that file. A new folder
// entry (rename, remove, a file created by `appendFile`) is durable once
// `syncFolder` returned for its folder.
//
// Implementations are not thread-safe unless they say so; the store uses one
// from the core thread only. The caller owns the implementation.
// The largest file `readFile` reads whole. A box of a long novel with years
// of history is tens of megabytes; a gigabyte leaves ample room while a
// runaway or special file cannot exhaust the memory of the core.
inline constexpr std::uint64_t kMaxReadFileBytes = std::uint64_t(1) << 30;

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // The whole content of the regular file at `path`. Anything else (a folder,
  // a pipe, a device) and a file above kMaxReadFileBytes fail with kIOError
  // ("i/o failure: cannot read PATH: not a regular file") without blocking.
  [[nodiscard]] virtual Result<std::string> readFile(const std::string& path) = 0;

  // Replaces (or creates) the file at `path` with `bytes` so that a crash
  // leaves either the old content or the new one, never a mix: the bytes go to
  // a temporary file in the same folder, which is flushed, renamed over `path`,
  // and the folder is flushed. On failure the old file is untouched and no
  // temporary file remains. The folder must exist.
  [[nodiscard]] virtual Status writeFileAtomic(const std::string& path, std::string_view bytes) = 0;

  // Appends `bytes` to the file at `path`, creating it when absent. Not
  // durable until `syncFile`. A failure may leave part of `bytes` appended.
  [[nodiscard]] virtual Status appendFile(const std::string& path, std::string_view bytes) = 0;

  // Cuts the file at `path` to its first `sizeBytes` bytes. Not durable until
  // `syncFile`. Needs no free space. Errors: kInvalidArgument when the file is
  // shorter than `sizeBytes`.
  [[nodiscard]] virtual Status truncateFile(const std::string& path, std::uint64_t sizeBytes) = 0;

  // Flushes the content of the file at `path` to the device.
  [[nodiscard]] virtual Status syncFile(const std::string& path) = 0;

  // Renames the file at `from` to `to`, replacing a file at `to`.
  [[nodiscard]] virtual Status rename(const std::string& from, const std::string& to) = 0;

  // Removes the file at `path`; kNotFound when there is none.
  [[nodiscard]] virtual Status remove(const std::string& path) = 0;

  // The names (not paths) of the entries of the folder at `path`, sorted,
  // without "." and "..".
  [[nodiscard]] virtual Result<std::vector<std::string>> listFolder(const std::string& path) = 0;

  // Creates the folder at `path` and any missing parents; ok when it exists.
  [[nodiscard]] virtual Status makeFolders(const std::string& path) = 0;

  // Whether a file or folder exists at `path`. A failure to tell (other than
  // absence) is an error, so that callers never take an unreadable file for a
  // missing one.
  [[nodiscard]] virtual Result<bool> exists(const std::string& path) = 0;

  // The size of the file at `path` in bytes.
  [[nodiscard]] virtual Result<std::uint64_t> fileSize(const std::string& path) = 0;

  // Flushes the entries of the folder at `path` (creations, renames, removals).
  [[nodiscard]] virtual Status syncFolder(const std::string& path) = 0;

  // Removes the temporary files `writeFileAtomic` left in the folder at `path`
  // (a crash between creating one and renaming it) that nothing wrote to for
  // `age`; no other file. Returns how many went. The default has none.
  [[nodiscard]] virtual Result<std::size_t> removeStaleTemporaries(const std::string& path,
                                                                   std::chrono::seconds age) {
    (void)path;
    (void)age;
    return std::size_t(0);
  }
};

// The real file system of the machine (POSIX calls). Stateless, so one
// instance may be shared by threads.
std::unique_ptr<FileSystem> newPosixFileSystem();

// A file system held in memory, empty but for the root folder ("" and "/"):
// for tests and for running without a device. Everything written is
// "durable"; pair it with FaultInjectingFileSystem to model crashes.
std::unique_ptr<FileSystem> newMemoryFileSystem();

}  // namespace velisk::store
