// The "fs.*" methods: params read, path checked, then plain POSIX calls on the
// resolved path (the last component never followed when opened).
#include "host/fs_methods.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "host/downloads.h"
#include "host/text_codec.h"

namespace velisk::host {
namespace {

// Registers the handlers through which a dispatcher's callers inspect, read, list, change and
// remove files, and save downloads. Each "fs.*" handler hands its params to checkedPath, which
// places relative "data" paths under the data folder and asks the policy; only the path that comes
// back reaches the file system calls. The lambdas keep their own copies of the context or the
// environment lookup, but the policy is only pointed to, so it must outlive the handlers. Failures
// travel as Status, with errno values turned into not-found or I/O errors here.
Status systemError(const std::string& path, int error) {
  std::string text = path + ": " + std::strerror(error);
  return error == ENOENT ? Status::notFound(text) : Status::ioError(text);
}

// An absent key and a value of another type give the same error. An empty string passes, which
// checkedPath relies on to name the data folder itself.
Result<std::string> stringParam(const Json& params, const char* name) {
  auto it = params.find(name);
  if (it == params.end() || !it->is_string()) {
    return Status::invalidArgument(std::string("missing string param: ") + name);
  }
  return it->get<std::string>();
}

// Only a JSON true counts: an absent key, 1 or "true" all give false, so a mistyped "recursive"
// selects the narrower operation.
bool boolParam(const Json& params, const char* name) {
  auto it = params.find(name);
  return it != params.end() && it->is_boolean() && it->get<bool>();
}

struct PathContext {
  const FileAccessPolicy* policy;
  std::string dataFolder;
};

// The checked, resolved path of the params' "path" and "base".
Result<std::string> checkedPath(const PathContext& context, const Json& params, FsOperation op) {
  Result<std::string> path = stringParam(params, "path");
  if (!path) return path.status();
  auto base = params.find("base");
  if (base != params.end() && !base->is_null()) {
    if (!base->is_string() || base->get<std::string>() != "data") {
      std::string named = base->is_string() ? base->get<std::string>() : base->type_name();
      return Status::invalidArgument("unknown base: " + named);
    }
    if (path->empty() || (*path)[0] != '/') {
      *path = path->empty() ? context.dataFolder : context.dataFolder + "/" + *path;
    }
  }
  return context.policy->check(*path, op);
}

// Larger files are refused: their Base64 answer would hold the core thread
// and the memory for too long.
constexpr off_t kMaxReadBytes = off_t{128} * 1024 * 1024;

// Opens `path` (never following its last component) as a regular file. A
// FIFO, a device or a socket is refused before anything waits on it: the open
// itself does not block (O_NONBLOCK), and the descriptor goes back to
// blocking only once it is known to be a regular file.
Result<int> openRegular(const std::string& path, int flags, struct stat& info) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  // ENXIO: a FIFO opened for writing with no reader, or a device not there.
  if (fd < 0 && errno == ENXIO) return Status::invalidArgument("not a regular file: " + path);
  if (fd < 0) return systemError(path, errno);
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return systemError(path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Status::invalidArgument("not a regular file: " + path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

Status tooLarge(const std::string& path) {
  return Status::invalidArgument("too large to read (over 128 MiB): " + path);
}

Result<std::string> readAll(const std::string& path) {
  struct stat info {};
  Result<int> opened = openRegular(path, O_RDONLY, info);
  if (!opened) return opened.status();
  int fd = *opened;
  if (info.st_size > kMaxReadBytes) {
    ::close(fd);
    return tooLarge(path);
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return systemError(path, error);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kMaxReadBytes)) {  // grew while read
      ::close(fd);
      return tooLarge(path);
    }
  }
  ::close(fd);
  return bytes;
}

Status writeAll(const std::string& path, std::string_view bytes) {
  struct stat info {};
  // Truncated only once known to be a regular file.
  Result<int> opened = openRegular(path, O_WRONLY | O_CREAT, info);
  if (!opened) return opened.status();
  int fd = *opened;
  if (::ftruncate(fd, 0) != 0) {
    int error = errno;
    ::close(fd);
    return systemError(path, error);
  }
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return systemError(path, error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return systemError(path, errno);
  return Status::ok();
}

Result<Json> readDir(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return systemError(path, errno);
  std::vector<std::pair<std::string, bool>> entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // The flags of 0 follow links, so a link to a directory is listed as a directory. An entry
    // that can't be examined, such as a dangling link, is still listed, as a non-directory.
    bool isDirectory =
        ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    entries.emplace_back(std::move(name), isDirectory);
  }
  ::closedir(dir);
  // readdir promises no order; sorting by name makes the answer repeatable.
  std::sort(entries.begin(), entries.end());
  Json out = Json::array();
  for (const auto& [name, isDirectory] : entries) {
    out.push_back({{"name", name}, {"isDirectory", isDirectory}});
  }
  return out;
}

}  // namespace

void addFsMethods(Dispatcher& dispatcher, const FileAccessPolicy* policy, std::string dataFolder,
                  store::EnvironmentLookup environment) {
  PathContext context{policy, std::move(dataFolder)};
  dispatcher.add("fs.exists", [context](const Json& params) -> Result<Json> {
    Result<std::string> path = checkedPath(context, params, FsOperation::kExists);
    if (!path) return path.status();
    struct stat info {};
    if (::stat(path->c_str(), &info) == 0) return Json(true);
    // ENOTDIR arises when an earlier component is a plain file, as in a.txt/b; nothing can exist
    // there, so the answer is false and not an error.
    if (errno == ENOENT || errno == ENOTDIR) return Json(false);
    return systemError(*path, errno);
  });
  dispatcher.add("fs.mkdir", [context](const Json& params) -> Result<Json> {
    Result<std::string> path = checkedPath(context, params, FsOperation::kMakeDir);
    if (!path) return path.status();
    if (boolParam(params, "recursive")) {
      std::error_code error;
      // Creates missing parents and accepts a directory that already exists, whereas the plain
      // mkdir below fails in both cases. The error_code overload reports failure without throwing.
      std::filesystem::create_directories(*path, error);
      if (error) return systemError(*path, error.value());
    } else if (::mkdir(path->c_str(), 0777) != 0) {
      return systemError(*path, errno);
    }
    return Json::object();
  });
  dispatcher.add("fs.read", [context](const Json& params) -> Result<Json> {
    Result<std::string> path = checkedPath(context, params, FsOperation::kRead);
    if (!path) return path.status();
    Result<std::string> bytes = readAll(*path);
    if (!bytes) return bytes.status();
    return Json(encodeBase64(*bytes));
  });
  dispatcher.add("fs.readText", [context](const Json& params) -> Result<Json> {
    Result<std::string> path = checkedPath(context, params, FsOperation::kReadText);
    if (!path) return path.status();
    Result<std::string> bytes = readAll(*path);
    if (!bytes) return bytes.status();
    // The bytes become a JSON string, which must be UTF-8; fs.read carries arbitrary bytes as
    // Base64 instead.
    if (!isValidUtf8(*bytes)) return Status::invalidArgument("not UTF-8 text: " + *path);
    return Json(std::move(*bytes));
  });
  dispatcher.add("fs.readDir", [context](const Json& params) -> Result<Json> {
    Result<std::string> path = checkedPath(context, params, FsOperation::kReadDir);
    if (!path) return path.status();
    return readDir(*path);
  });
  dispatcher.add("fs.write", [context](const Json& params) -> Result<Json> {
    Result<std::string> data = stringParam(params, "data");
    if (!data) return data.status();
    // Decoded before the file is opened, so bad Base64 can't cost an existing file its contents.
    Result<std::string> bytes = decodeBase64(*data);
    if (!bytes) return bytes.status();
    Result<std::string> path = checkedPath(context, params, FsOperation::kWrite);
    if (!path) return path.status();
    VELISK_RETURN_IF_ERROR(writeAll(*path, *bytes));
    return Json::object();
  });
  dispatcher.add("fs.remove", [context](const Json& params) -> Result<Json> {
    Result<std::string> path = checkedPath(context, params, FsOperation::kRemove);
    if (!path) return path.status();
    if (boolParam(params, "recursive")) {
      std::error_code error;
      // remove_all treats a missing path as success with a count of 0; this turns it into the
      // not-found error that the plain remove gives.
      if (std::filesystem::remove_all(*path, error) == 0 && !error) {
        return systemError(*path, ENOENT);
      }
      if (error) return systemError(*path, error.value());
    } else if (::remove(path->c_str()) != 0) {
      return systemError(*path, errno);
    }
    return Json::object();
  });
  dispatcher.add("downloads.save", [environment](const Json& params) -> Result<Json> {
    Result<std::string> filename = stringParam(params, "filename");
    if (!filename) return filename.status();
    Result<std::string> data = stringParam(params, "data");
    if (!data) return data.status();
    // The data is passed on still in Base64. The answer is the name actually used, which can
    // differ from the one asked for, such as "report (1).docx".
    Result<std::string> name = saveToDownloads(*filename, *data, environment);
    if (!name) return name.status();
    return Json(std::move(*name));
  });
}

}  // namespace velisk::host
