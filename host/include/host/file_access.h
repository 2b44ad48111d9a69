// What the interface's file-system commands may touch: the data folder, the
// download folder, paths picked in a dialog, the home tree for reading imports
// and backup archives in a picked folder. Every path is checked here first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/data_folder.h"

namespace velisk::host {

enum class FsOperation { kExists, kRead, kReadText, kReadDir, kWrite, kRemove, kMakeDir };

// How a path was picked: what the dialog implies may be done with it.
enum class PickKind {
  kOpenFile,    // that file: exists, read, read text
  kOpenFolder,  // that folder's tree: exists, read, read text, read directory; and, when
                // it lies under the home folder, write and remove of backup archives in it
  kSaveFile,    // that file: exists, write
};

// The archives a backup copy folder may receive: "velisk-backup-" + anything + ".zip".
inline constexpr std::string_view kBackupPrefix = "velisk-backup-";
inline constexpr std::string_view kBackupSuffix = ".zip";
bool isBackupArchiveName(std::string_view name);

// The folders the policy starts from; an empty one, or one that resolves to
// "/", is not a root.
struct FileAccessRoots {
  std::string dataFolder;      // everything
  std::string downloadFolder;  // write
  std::string homeFolder;      // exists, read, read text, read directory
};

// The download folder: $XDG_DOWNLOAD_DIR when absolute, else $HOME/Downloads,
// else empty.
std::string desktopDownloadFolder(const store::EnvironmentLookup& environment);

// `path` lexically normalised: empty and "." components dropped, no trailing
// '/'. Errors: kInvalidArgument "not allowed: <path>" when it is relative,
// holds a NUL byte or a ".." component.
Result<std::string> normalizeAbsolutePath(std::string_view path);

// A normalised path with its symlinks resolved: the real path of its deepest
// existing ancestor joined with the components that do not exist yet.
std::string resolveExisting(const std::string& normalized);

// Checks every path before a command touches it. Core thread only.
class FileAccessPolicy {
 public:
  explicit FileAccessPolicy(FileAccessRoots roots) : roots_(std::move(roots)) {}

  // Remembers a path the user picked in a dialog during this run.
  Status addPicked(std::string_view path, PickKind kind);

  // The resolved path that `path` names when `operation` is allowed on it
  // (the command then works on that path). Errors: kInvalidArgument
  // "not allowed: <path>" for anything else, and for removing a root itself.
  Result<std::string> check(std::string_view path, FsOperation operation) const;

 private:
  struct Picked {
    std::string path;  // resolved
    PickKind kind;
  };
  FileAccessRoots roots_;
  std::vector<Picked> picked_;
};

}  // namespace velisk::host
