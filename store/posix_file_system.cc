// The real FileSystem on POSIX calls. Whole-file writes go through a flushed
// temporary file renamed over the old one, then the folder is flushed.
#include "store/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "paths.h"

namespace velisk::store {
namespace {

// The prefix of the temporary files of `writeFileAtomic`; a leftover one (after
// a crash between creation and rename) is never read as data.
constexpr std::string_view kTemporaryPrefix = ".velisk-tmp-";

// Whether `name` is one of the temporary files `writeFileAtomic` makes:
// the prefix, the target's name, "-" and the six characters of mkostemp.
bool isOwnTemporary(std::string_view name) {
  constexpr std::size_t kRandom = 6;
  // The + 2 stands for at least one character of the target's name and the "-". The prefix has 12
  // characters, so the shortest match has 12 + 2 + 6 = 20, as in ".velisk-tmp-a-Xy12Z9". The
  // length is tested first, which keeps the index on the next line inside the name.
  if (!name.starts_with(kTemporaryPrefix) || name.size() < kTemporaryPrefix.size() + 2 + kRandom ||
      name[name.size() - kRandom - 1] != '-') {
    return false;
  }
  return std::all_of(name.end() - kRandom, name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// An open descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  // Takes ownership of `fd`. A negative value from a failed open is allowed: `isOpen` then returns
  // false and the destructor closes nothing.
  explicit Descriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor number twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Closes now and reports the errno of close, 0 on success.
  int close() {
    int result = ::close(fd_);
    // Cleared even when close fails, so that the destructor does not close a number the system may
    // have given to another file by then.
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started by exec. `mode` counts only when
    // `flags` has O_CREAT.
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `bytes`; returns 0 or the errno of the failing write.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // One write may take only part of the bytes: if 4096 of 10000 are taken, the next turn starts
    // at the remaining 5904.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

int fsyncRetrying(int fd) {
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

Status tooLarge(const std::string& path) {
  return ioFailureStatus(IoFailure::kOther, "read", path,
                         "larger than " + std::to_string(kMaxReadFileBytes >> 20) + " MiB");
}

// `parentFolder` gives "" for a bare name such as "c", which cannot be opened as a folder; "."
// names the same place.
std::string folderOrDot(const std::string& path) {
  std::string folder = parentFolder(path);
  return folder.empty() ? "." : folder;
}

class PosixFileSystem final : public FileSystem {
 public:
  Result<std::string> readFile(const std::string& path) override {
    // O_NONBLOCK: opening a pipe must not wait for a writer.
    Descriptor fd(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK));
    if (!fd.isOpen()) return errnoStatus(errno, "open", path);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) return errnoStatus(errno, "read", path);
    // The check is made on the open descriptor, so it concerns the very file that is read below,
    // even if the path is renamed meanwhile.
    if (!S_ISREG(info.st_mode)) {
      return ioFailureStatus(IoFailure::kOther, "read", path, "not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxReadFileBytes) return tooLarge(path);
    std::string content;
    // The size is only a hint for the allocation; the loop reads until `read` returns 0, whatever
    // fstat said.
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
      // Checked again on each turn because the file may grow after fstat. `content` passes the
      // limit by at most one 64 KiB buffer before the read is refused.
      if (content.size() > kMaxReadFileBytes) return tooLarge(path);
      ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return errnoStatus(errno, "read", path);
      }
      if (got == 0) break;
      content.append(buffer, static_cast<size_t>(got));
    }
    return content;
  }

  Status writeFileAtomic(const std::string& path, std::string_view bytes) override {
    std::string folder = folderOrDot(path);
    // The temporary file lies in the target's own folder because rename cannot move a file from
    // one file system to another.
    std::string temporary =
        joinPath(folder, std::string(kTemporaryPrefix) + baseName(path) + "-XXXXXX");
    int raw;
    do {
      // mkostemp replaces the X's inside `temporary` itself, so the string then holds the real
      // name that rename and unlink need. It creates the file with mode 0600.
      raw = ::mkostemp(temporary.data(), O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) return errnoWriteStatus(errno, "write", path);
    Descriptor fd(raw);
    // Each step runs only if those before it succeeded, and `error` keeps the first failure. The
    // flush must come before the rename: otherwise a power loss could leave `path` naming a file
    // whose bytes never reached the disk.
    int error = writeAll(fd.get(), bytes);
    if (error == 0) error = fsyncRetrying(fd.get());
    if (error == 0) error = fd.close();
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    // Up to here the old file at `path` is untouched, so a failure costs only the temporary file.
    if (error != 0) {
      ::unlink(temporary.c_str());
      return errnoWriteStatus(error, "write", path);
    }
    // Makes the rename itself durable. If this fails, an error is returned although `path` already
    // holds the new bytes.
    return syncFolder(folder);
  }

  // Creates a missing file, and does not flush: the bytes are durable only after `syncFile`. A
  // failed call may leave part of `bytes` at the end, which `Journal::repairTail` cuts off with
  // `truncateFile`.
  Status appendFile(const std::string& path, std::string_view bytes) override {
    Descriptor fd(openRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600));
    if (!fd.isOpen()) return errnoWriteStatus(errno, "append to", path);
    int error = writeAll(fd.get(), bytes);
    if (error == 0) error = fd.close();
    if (error != 0) return errnoWriteStatus(error, "append to", path);
    return Status::ok();
  }

  Status truncateFile(const std::string& path, std::uint64_t sizeBytes) override {
    Result<std::uint64_t> size = fileSize(path);
    if (!size.isOk()) return size.status();
    // POSIX truncate would lengthen a shorter file with zero bytes, so a file of 100 bytes "cut"
    // to 120 is refused here.
    if (*size < sizeBytes) return cannotLengthen(path, *size, sizeBytes);
    if (::truncate(path.c_str(), static_cast<off_t>(sizeBytes)) != 0) {
      return errnoWriteStatus(errno, "cut", path);
    }
    return Status::ok();
  }

  Status syncFile(const std::string& path) override {
    // fsync flushes the file, not just what this descriptor wrote, so a new read-only descriptor
    // also covers the bytes `appendFile` wrote through its own.
    Descriptor fd(openRetrying(path.c_str(), O_RDONLY));
    if (!fd.isOpen()) return errnoStatus(errno, "flush", path);
    int error = fsyncRetrying(fd.get());
    if (error != 0) return errnoWriteStatus(error, "flush", path);
    return Status::ok();
  }

  Status rename(const std::string& from, const std::string& to) override {
    // POSIX rename silently replaces an existing file at `to`; a caller that must not lose one has
    // to pick a free name first.
    if (::rename(from.c_str(), to.c_str()) != 0) return errnoStatus(errno, "rename", from);
    return Status::ok();
  }

  Status remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return errnoStatus(errno, "remove", path);
    return Status::ok();
  }

  Result<std::vector<std::string>> listFolder(const std::string& path) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return errnoStatus(errno, "list", path);
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure; only an errno that was zero beforehand
    // tells them apart.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    // Saved before closedir, which may change errno.
    int error = errno;
    ::closedir(dir);
    if (error != 0) return errnoStatus(error, "list", path);
    // readdir gives no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }

  Status makeFolders(const std::string& path) override {
    std::string trimmed = trimTrailingSlashes(path);
    if (trimmed.empty()) return Status::ok();
    // Creates each level in turn: "a/b/c" gives "a", "a/b", then "a/b/c", where `end` is npos and
    // substr takes the whole path. The search starts at 1 so that the leading '/' of an absolute
    // path does not give an empty prefix.
    for (size_t end = trimmed.find('/', 1);; end = trimmed.find('/', end + 1)) {
      std::string prefix = trimmed.substr(0, end);
      if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
        return errnoWriteStatus(errno, "create folder", prefix);
      }
      if (end == std::string::npos) break;
    }
    // mkdir also reports EEXIST when a plain file has the name, so the loop alone does not prove
    // that the path is a folder.
    struct stat info;
    if (::stat(trimmed.c_str(), &info) != 0) return errnoWriteStatus(errno, "create folder", path);
    if (!S_ISDIR(info.st_mode)) return errnoWriteStatus(ENOTDIR, "create folder", path);
    return Status::ok();
  }

  Result<bool> exists(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return true;
    // ENOTDIR means that a parent in the path is not a folder, so nothing can exist below it.
    // Other errors, such as a denied permission, leave the answer unknown and are reported.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return errnoStatus(errno, "look up", path);
  }

  Result<std::uint64_t> fileSize(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return errnoStatus(errno, "look up", path);
    return static_cast<std::uint64_t>(info.st_size);
  }

  Result<std::size_t> removeStaleTemporaries(const std::string& path,
                                             std::chrono::seconds age) override {
    Result<std::vector<std::string>> names = listFolder(path);
    if (!names.isOk()) return names.status();
    std::size_t removed = 0;
    std::time_t now = ::time(nullptr);
    for (const std::string& name : *names) {
      if (!isOwnTemporary(name)) continue;
      std::string file = joinPath(path, name);
      struct stat info;
      // lstat: a link of that name is not ours to follow.
      if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      // With an `age` of 3600 s, a file last modified 600 s ago stays and one of 3600 s goes.
      if (now - info.st_mtime < age.count()) continue;  // a write may still be going on
      if (::unlink(file.c_str()) == 0) ++removed;
    }
    // One flush covers all the removals in the folder.
    if (removed > 0) VELISK_RETURN_IF_ERROR(syncFolder(path));
    return removed;
  }

  Status syncFolder(const std::string& path) override {
    std::string folder = path.empty() ? "." : path;
    Descriptor fd(openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (!fd.isOpen()) return errnoStatus(errno, "flush folder", folder);
    int error = fsyncRetrying(fd.get());
    if (error != 0) return errnoWriteStatus(error, "flush folder", folder);
    return Status::ok();
  }
};

}  // namespace

std::unique_ptr<FileSystem> newPosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace velisk::store
