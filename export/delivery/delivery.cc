// Writing an export into the download folder: a temporary file, flushed, then
// given its final name with a link that refuses to replace anything.
//
// Invariants:
// (1) A file that holds an earlier export is never replaced or truncated.
// (2) A name in the folder holds either no file of ours or the whole file.
// (3) The temporary file is removed on every path but a crash.
#include "export/delivery.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace velisk::exporter {
namespace {

Status systemFailure(int error, std::string_view what) {
  std::string text = std::string(what) + ": " + std::strerror(error);
  if (error == EACCES || error == EPERM || error == EROFS) text = "NotAllowedError: " + text;
  if (error == ENOSPC || error == EDQUOT) text = "QuotaExceededError: " + text;
  return Status::ioError(text);
}

Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFailure(errno, "write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::ok();
}

std::string temporaryName() {
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = ".velisk-export-";
  for (int i = 0; i < 12; ++i) name += kDigits[random() % 16];
  return name + ".part";
}

// Creates a fresh temporary file in `folder` holding all of `bytes`, flushed.
Result<std::string> writeTemporary(const std::string& folder, std::string_view bytes) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = folder + "/" + temporaryName();
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return systemFailure(errno, folder);
    Status written = writeAll(fd, bytes);
    if (written.isOk() && ::fsync(fd) != 0) written = systemFailure(errno, "fsync");
    if (::close(fd) != 0 && written.isOk()) written = systemFailure(errno, "close");
    if (!written.isOk()) {
      ::unlink(path.c_str());
      return written;
    }
    return path;
  }
  return Status::ioError("no free temporary name in " + folder);
}

// Gives `from` the name `to` unless `to` exists: 0, or the errno (EEXIST when
// taken). renameat2 refuses to replace; where the file system lacks it, a hard
// link does the same and the temporary name is then removed.
int placeWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

bool validName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

std::string numberedName(std::string_view name, int n) {
  if (n == 0) return std::string(name);
  std::size_t dot = name.find('.');
  if (dot == 0) dot = std::string_view::npos;
  std::string_view stem = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

Result<std::string> deliverToFolder(std::string_view folder, std::string_view name,
                                    std::string_view bytes) {
  if (!validName(name)) return Status::invalidArgument("invalid file name: " + std::string(name));
  if (folder.empty()) return Status::notFound("no download folder");
  std::string base(folder);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (::mkdir(base.c_str(), 0777) != 0 && errno != EEXIST) return systemFailure(errno, base);
  Result<std::string> temporary = writeTemporary(base, bytes);
  if (!temporary.isOk()) return temporary.status();
  for (int n = 0; n <= kMaxDeliveryNumbers; ++n) {
    std::string candidate = numberedName(name, n);
    int error = placeWithoutReplacing(*temporary, base + "/" + candidate);
    if (error == 0) {
      int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        ::fsync(fd);  // the new name itself survives a power cut
        ::close(fd);
      }
      return candidate;
    }
    if (error != EEXIST) {
      ::unlink(temporary->c_str());
      return systemFailure(error, candidate);
    }
  }
  ::unlink(temporary->c_str());
  return Status::ioError(std::string(name) + ": 100 names already taken in " + base);
}

FailureClass failureClass(const Status& error) {
  const std::string& message = error.message();
  auto holds = [&](std::string_view word) { return message.find(word) != std::string::npos; };
  if (holds("QuotaExceededError") || holds("NS_ERROR_DOM_QUOTA_REACHED"))
    return FailureClass::kQuota;
  if (holds("NotAllowedError") || holds("SecurityError") || holds("NotReadableError"))
    return FailureClass::kPermission;
  return FailureClass::kUnknown;
}

std::string_view failureClassName(FailureClass failure) {
  switch (failure) {
    case FailureClass::kQuota:
      return "quota";
    case FailureClass::kPermission:
      return "permission";
    case FailureClass::kUnknown:
      break;
  }
  return "unknown";
}

std::string_view failureMessageKey(FailureClass failure) {
  switch (failure) {
    case FailureClass::kQuota:
      return "st_export_failed_quota";
    case FailureClass::kPermission:
      return "st_export_failed_permission";
    case FailureClass::kUnknown:
      break;
  }
  return "st_export_failed";
}

}  // namespace velisk::exporter
