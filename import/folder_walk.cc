// The folder walk: every regular file at any depth, no symbolic link followed,
// each folder walked once, within the depth, count and size caps.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "import/safe_input.h"

namespace velisk::import {
namespace {

// State shared by the whole recursion, so the file and byte caps apply to the walk as a whole and
// not to each folder.
struct Walk {
  WalkLimits limits;
  bool (*keep)(std::string_view) = nullptr;
  // Device and inode together identify a folder, whatever path led to it.
  std::set<std::pair<dev_t, ino_t>> seen;
  std::vector<WalkedFile> files;
  std::uint64_t bytes = 0;
};

// Lists one folder, then takes its entries in name order, going down into subfolders at once. The
// first error ends the whole walk. The root has depth 0, so maxDepth counts the levels below it.
Status walkInto(Walk& walk, const std::string& full, const std::string& rel, int depth) {
  if (depth > walk.limits.maxDepth) {
    return Status::invalidArgument(std::string(kFolderTooDeepMessage) + " (over " +
                                   std::to_string(walk.limits.maxDepth) + " levels): " + rel);
  }
  // The walked folder itself may be a link the writer picked; nothing below it.
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (depth > 0 ? O_NOFOLLOW : 0);
  int fd = ::open(full.c_str(), flags);
  // An unreadable root is always an error; only folders below it may be skipped.
  bool skip = depth > 0 && walk.limits.skipUnreadableFolders;
  if (fd < 0 && skip) return Status::ok();
  if (fd < 0) return Status::ioError("cannot open folder " + full + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !walk.seen.insert({st.st_dev, st.st_ino}).second) {
    ::close(fd);
    return Status::ok();  // a folder already walked: a loop
  }
  // From here the stream owns the descriptor and closedir releases it; only when fdopendir fails
  // must fd be closed by hand.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return skip ? Status::ok() : Status::ioError("cannot read folder " + full);
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(std::move(name));
    // Counts every entry, also folders and files that keep would refuse, so the bound is wider
    // than the file cap: 1000 files allow 5024 names.
    if (names.size() > walk.limits.maxFiles * 4 + 1024) {  // a folder of absurd width
      ::closedir(dir);
      return Status::invalidArgument(std::string(kTooManyFilesMessage) + " in " + rel);
    }
  }
  // readdir gives no fixed order; sorting makes the walk repeatable.
  std::sort(names.begin(), names.end());
  Status status;
  for (const std::string& name : names) {
    struct stat entry {};
    if (::fstatat(::dirfd(dir), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::string childFull = full + "/" + name;
    // Only the relative path is normalized. The full path keeps the name's own bytes, since it
    // must still open the file.
    std::string childRel = rel.empty() ? nfcName(name) : rel + "/" + nfcName(name);
    if (S_ISDIR(entry.st_mode)) {
      status = walkInto(walk, childFull, childRel, depth + 1);
      if (!status.isOk()) break;
      continue;
    }
    if (!S_ISREG(entry.st_mode)) continue;  // links, devices, sockets
    // Refused files are dropped before the caps, so they use up neither count nor bytes.
    if (walk.keep && !walk.keep(childRel)) continue;
    walk.bytes += static_cast<std::uint64_t>(entry.st_size);
    if (walk.files.size() >= walk.limits.maxFiles) {
      status = Status::invalidArgument(std::string(kTooManyFilesMessage) + " (over " +
                                       std::to_string(walk.limits.maxFiles) + ")");
      break;
    }
    if (walk.bytes > walk.limits.maxTotalBytes) {
      status = Status::invalidArgument(std::string(kTooLargeMessage) + ": the folder's files");
      break;
    }
    walk.files.push_back({childRel, childFull, static_cast<std::uint64_t>(entry.st_size)});
  }
  ::closedir(dir);
  return status;
}

}  // namespace

Result<std::vector<WalkedFile>> walkFolder(const std::string& root, WalkLimits limits,
                                           bool (*keep)(std::string_view path)) {
  Walk walk;
  walk.limits = limits;
  walk.keep = keep;
  VELISK_RETURN_IF_ERROR(walkInto(walk, root, "", 0));
  // The walk order is not path order: the folder "a" comes before "a.txt", yet "a.txt" sorts
  // before "a/x" because "." is less than "/".
  std::sort(walk.files.begin(), walk.files.end(),
            [](const WalkedFile& a, const WalkedFile& b) { return a.path < b.path; });
  return std::move(walk.files);
}

}  // namespace velisk::import
