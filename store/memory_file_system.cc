// The in-memory FileSystem: files and folders in two sorted maps, with the same
// errors as the real one (a missing folder fails a write, a missing file is
// kNotFound).
#include "store/file_system.h"

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "paths.h"

namespace velisk::store {
namespace {

// Invariants:
// (1) Every file and every folder but the roots ("" and "/") has a folder as
//     parent.
// (2) No path is both a file and a folder.
class MemoryFileSystem final : public FileSystem {
 public:
  // The two roots are there from the start: "" is the parent of a bare name and "/" that of a
  // top-level absolute path. The recursion of `makeFolders` ends at one of them.
  MemoryFileSystem() : folders_{"", "/"} {}

  Result<std::string> readFile(const std::string& path) override {
    auto file = files_.find(trimTrailingSlashes(path));
    if (file == files_.end()) return errnoStatus(isFolder(path) ? EISDIR : ENOENT, "read", path);
    return file->second;
  }

  Status writeFileAtomic(const std::string& path, std::string_view bytes) override {
    // The check must come first, because `operator[]` creates the entry and would otherwise leave
    // a file without a parent folder.
    VELISK_RETURN_IF_ERROR(checkWritable(path, "write"));
    files_[trimTrailingSlashes(path)] = std::string(bytes);
    return Status::ok();
  }

  Status appendFile(const std::string& path, std::string_view bytes) override {
    VELISK_RETURN_IF_ERROR(checkWritable(path, "append to"));
    // A missing file is created empty by `operator[]` and then appended to.
    files_[trimTrailingSlashes(path)].append(bytes);
    return Status::ok();
  }

  Status truncateFile(const std::string& path, std::uint64_t sizeBytes) override {
    auto file = files_.find(trimTrailingSlashes(path));
    if (file == files_.end()) return errnoStatus(ENOENT, "cut", path);
    // Cutting to the present size is allowed and changes nothing; only a larger size is refused.
    if (file->second.size() < sizeBytes)
      return cannotLengthen(path, file->second.size(), sizeBytes);
    file->second.resize(sizeBytes);
    return Status::ok();
  }

  // Memory has nothing to flush, so this only reports a missing file as an error.
  Status syncFile(const std::string& path) override {
    if (!files_.contains(trimTrailingSlashes(path))) return errnoStatus(ENOENT, "flush", path);
    return Status::ok();
  }

  Status rename(const std::string& from, const std::string& to) override {
    auto file = files_.find(trimTrailingSlashes(from));
    if (file == files_.end()) return errnoStatus(ENOENT, "rename", from);
    // Checked before the content is taken out, so a refused rename leaves the source whole.
    VELISK_RETURN_IF_ERROR(checkWritable(to, "rename to"));
    std::string content = std::move(file->second);
    // Erasing before inserting lets a file be renamed to its own path; the other order would
    // delete it. An existing target is replaced.
    files_.erase(file);
    files_[trimTrailingSlashes(to)] = std::move(content);
    return Status::ok();
  }

  Status remove(const std::string& path) override {
    // Looks among the files only, so a folder's path gives ENOENT and the folder stays.
    if (files_.erase(trimTrailingSlashes(path)) == 0) return errnoStatus(ENOENT, "remove", path);
    return Status::ok();
  }

  Result<std::vector<std::string>> listFolder(const std::string& path) override {
    std::string folder = trimTrailingSlashes(path);
    if (!isFolder(folder)) {
      return errnoStatus(files_.contains(folder) ? ENOTDIR : ENOENT, "list", path);
    }
    std::set<std::string> names;
    auto collect = [&](const std::string& entry) {
      // Only direct children match: for "/data", the entry "/data/a/b" has the parent "/data/a"
      // and is passed over. The first test is needed for the roots, which are their own parents
      // and would otherwise list themselves.
      if (entry != folder && parentFolder(entry) == folder) names.insert(baseName(entry));
    };
    for (const auto& [file, content] : files_) collect(file);
    for (const std::string& sub : folders_) collect(sub);
    return std::vector<std::string>(names.begin(), names.end());
  }

  Status makeFolders(const std::string& path) override {
    std::string folder = trimTrailingSlashes(path);
    if (isFolder(folder)) return Status::ok();
    if (files_.contains(folder)) return errnoWriteStatus(EEXIST, "create folder", path);
    // Parents are made first, which keeps invariant 1. For "/a/b" the calls go down to "/", then
    // add "/a" and "/a/b" on the way back. A file in the way stops the descent before anything is
    // added.
    VELISK_RETURN_IF_ERROR(makeFolders(parentFolder(folder)));
    folders_.insert(folder);
    return Status::ok();
  }

  Result<bool> exists(const std::string& path) override {
    return files_.contains(trimTrailingSlashes(path)) || isFolder(path);
  }

  Result<std::uint64_t> fileSize(const std::string& path) override {
    auto file = files_.find(trimTrailingSlashes(path));
    if (file == files_.end()) return errnoStatus(ENOENT, "look up", path);
    return static_cast<std::uint64_t>(file->second.size());
  }

  Status syncFolder(const std::string& path) override {
    if (!isFolder(path)) return errnoStatus(ENOENT, "flush folder", path);
    return Status::ok();
  }

 private:
  bool isFolder(const std::string& path) const {
    return folders_.contains(trimTrailingSlashes(path));
  }

  // A file may be written at `path` when its parent is a folder and `path` is
  // not one (invariants 1 and 2).
  Status checkWritable(const std::string& path, std::string_view operation) const {
    if (isFolder(path)) return errnoWriteStatus(EISDIR, operation, path);
    if (!isFolder(parentFolder(path))) return errnoWriteStatus(ENOENT, operation, path);
    return Status::ok();
  }

  // Keys here and in `folders_` have no trailing slashes, so each lookup trims its path first;
  // "/a/" and "/a" are the same entry.
  std::map<std::string, std::string> files_;
  std::set<std::string> folders_;
};

}  // namespace

std::unique_ptr<FileSystem> newMemoryFileSystem() { return std::make_unique<MemoryFileSystem>(); }

}  // namespace velisk::store
