// The access policy of the file-system commands: lexical normalisation, then
// symlink resolution, then the rules of each root.
#include "host/file_access.h"

#include <climits>
#include <cstdlib>
#include <optional>

namespace velisk::host {
namespace {

// Decides whether an operation on a path is permitted. A path is first normalised as text, then
// the part that exists is resolved through symlinks, and the result is held against the data,
// download and home folders and finally the picked paths. The first rule that permits it ends the
// search, and the answer is the resolved path, not the one given. Roots are resolved again at each
// check, picked paths once when they are added.
Status notAllowed(std::string_view path) {
  return Status::invalidArgument("not allowed: " + std::string(path));
}

// Whether `path` is `root` or lies in its tree (both resolved).
bool inTree(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  // The slash after the root matters: without it "/home/database" would count as inside
  // "/home/data".
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // Expects an absolute path. For "/a" the slash is at 0, and the answer must be "/" rather than
  // an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A root in resolved form, or nothing when it is empty, not absolute or the
// whole file system.
std::optional<std::string> resolvedRoot(const std::string& root) {
  if (root.empty()) return std::nullopt;
  Result<std::string> normal = normalizeAbsolutePath(root);
  if (!normal) return std::nullopt;
  std::string real = resolveExisting(*normal);
  if (real == "/") return std::nullopt;
  return real;
}

bool isReading(FsOperation op) {
  return op == FsOperation::kExists || op == FsOperation::kRead || op == FsOperation::kReadText ||
         op == FsOperation::kReadDir;
}

}  // namespace

bool isBackupArchiveName(std::string_view name) {
  // The length comes first: for a shorter name the subtraction below would wrap around and substr
  // would throw.
  return name.size() >= kBackupPrefix.size() + kBackupSuffix.size() &&
         name.substr(0, kBackupPrefix.size()) == kBackupPrefix &&
         name.substr(name.size() - kBackupSuffix.size()) == kBackupSuffix &&
         name.find('/') == std::string_view::npos;
}

std::string desktopDownloadFolder(const store::EnvironmentLookup& environment) {
  std::optional<std::string> xdg = environment("XDG_DOWNLOAD_DIR");
  // A relative value is passed over in favour of HOME. The empty string at the end stands for no
  // folder, and resolvedRoot turns it into no root.
  if (xdg && !xdg->empty() && (*xdg)[0] == '/') return *xdg;
  std::optional<std::string> home = environment("HOME");
  if (home && !home->empty() && (*home)[0] == '/') return *home + "/Downloads";
  return "";
}

Result<std::string> normalizeAbsolutePath(std::string_view path) {
  // A NUL is refused because C calls such as realpath stop there and would see a shorter path than
  // the one checked.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) {
    return notAllowed(path);
  }
  std::string out;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    // Refused rather than folded, since after a symlink the real parent may differ from the one in
    // the text. A name such as "..b" is ordinary and passes.
    if (part == "..") return notAllowed(path);
    out += '/';
    out += part;
  }
  // Nothing is collected for "/" or "//", which both mean the root.
  return out.empty() ? std::string("/") : out;
}

// realpath needs a path that exists, so components move from the end into rest until the remainder
// resolves. If "/home/u" links to "/data/u" and "new" does not exist, "/home/u/new/a.md" becomes
// "/data/u/new/a.md".
std::string resolveExisting(const std::string& normalized) {
  std::string existing = normalized;
  std::string rest;
  while (true) {
    char buffer[PATH_MAX];
    if (::realpath(existing.c_str(), buffer) != nullptr) {
      std::string real(buffer);
      if (rest.empty()) return real;
      return real == "/" ? rest : real + rest;
    }
    if (existing == "/") return normalized;  // not reached: "/" always exists
    rest = existing.substr(existing.rfind('/')) + rest;
    existing = parentOf(existing);
  }
}

Status FileAccessPolicy::addPicked(std::string_view path, PickKind kind) {
  Result<std::string> normal = normalizeAbsolutePath(path);
  if (!normal) return normal.status();
  // Stored in resolved form, because check compares resolved paths. A file about to be saved need
  // not exist yet.
  picked_.push_back({resolveExisting(*normal), kind});
  return Status::ok();
}

Result<std::string> FileAccessPolicy::check(std::string_view path, FsOperation op) const {
  Result<std::string> normal = normalizeAbsolutePath(path);
  if (!normal) return normal.status();
  std::string real = resolveExisting(*normal);

  std::optional<std::string> data = resolvedRoot(roots_.dataFolder);
  if (data && inTree(real, *data)) {
    // Everything inside the data folder may be removed, but not the folder itself.
    if (op == FsOperation::kRemove && real == *data) return notAllowed(path);
    return real;
  }
  std::optional<std::string> downloads = resolvedRoot(roots_.downloadFolder);
  // Grants writing strictly below the download folder. Other operations fall through to the rules
  // that follow.
  if (downloads && op == FsOperation::kWrite && inTree(real, *downloads) && real != *downloads) {
    return real;
  }
  std::optional<std::string> home = resolvedRoot(roots_.homeFolder);
  if (home && isReading(op) && inTree(real, *home)) return real;
  for (const Picked& picked : picked_) {
    switch (picked.kind) {
      case PickKind::kOpenFile:
        if (real == picked.path && isReading(op) && op != FsOperation::kReadDir) return real;
        break;
      case PickKind::kSaveFile:
        if (real == picked.path && (op == FsOperation::kWrite || op == FsOperation::kExists)) {
          return real;
        }
        break;
      case PickKind::kOpenFolder:
        if (isReading(op) && inTree(real, picked.path)) return real;
        // A picked folder takes writes and removals only if it lies under home, and then only for
        // backup archives directly in it. The path is already resolved, so a link leading out of
        // the folder has another parent and fails.
        if ((op == FsOperation::kWrite || op == FsOperation::kRemove) && home &&
            inTree(picked.path, *home) && real != picked.path && parentOf(real) == picked.path &&
            isBackupArchiveName(leafOf(real))) {
          return real;
        }
        break;
    }
  }
  return notAllowed(path);
}

}  // namespace velisk::host
