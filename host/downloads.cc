// `save_to_downloads`: exclusive creation with numbered names in the download folder.
#include "host/downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/text_codec.h"

namespace velisk::host {
namespace {

// The answer for a failed system call, from its errno.
Status systemFailure(int error) {
  std::string text = std::strerror(error);
  // Only permission refusals get the prefix, so EACCES reads "NotAllowedError: Permission denied"
  // while ENOENT keeps the bare system text.
  if (error == EACCES || error == EPERM) text = "NotAllowedError: " + text;
  return Status::ioError(text);
}

// One write call may take fewer bytes than offered, so the loop drops what was taken and offers
// the rest. A call interrupted by a signal wrote nothing and is repeated.
Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::ioError(std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::ok();
}

}  // namespace

// Keeps the last part that is neither empty nor ".", so "dir/report.docx/" gives "report.docx". A
// ".." is not resolved: in the middle it is simply replaced by a later part, and at the end it
// gives an empty name, which saveToDownloads refuses.
std::string lastPathComponent(std::string_view filename) {
  std::string_view last;
  while (!filename.empty()) {
    std::size_t slash = filename.find('/');
    std::string_view part = filename.substr(0, slash);
    if (!part.empty() && part != ".") last = part;
    if (slash == std::string_view::npos) break;
    filename.remove_prefix(slash + 1);
  }
  return last == ".." ? std::string() : std::string(last);
}

// A variable that is unset or not UTF-8 falls back to the default, but one set to an empty string
// gives the relative folder "Download".
std::string downloadFolder(const store::EnvironmentLookup& environment) {
  std::optional<std::string> base = environment(kExternalStorageVariable);
  if (!base || !isValidUtf8(*base)) base = std::string(kDefaultExternalStorage);
  if (base->empty()) return "Download";
  if (base->back() != '/') *base += '/';
  return *base + "Download";
}

Result<std::string> saveToDownloads(std::string_view filename, std::string_view dataBase64,
                                    const store::EnvironmentLookup& environment) {
  // Bytes and name are both checked before the first open, so a refused request leaves no file
  // behind.
  Result<std::string> bytes = decodeBase64(dataBase64);
  if (!bytes) return Status::invalidArgument("unreadable bytes: " + bytes.status().message());
  // A NUL would end the name early at the system call: "a\0b" would write "a".
  const std::string name = lastPathComponent(filename);
  if (name.empty() || filename.find('\0') != std::string_view::npos)
    return Status::invalidArgument("invalid file name: " + std::string(filename));
  const std::string folder = downloadFolder(environment);

  // The number goes before the first dot, not the last: "archive.md.enc" becomes "archive
  // (1).md.enc". A leading dot starts no extension, so ".hidden.txt" becomes ".hidden.txt (1)".
  std::size_t dot = name.find('.');
  if (dot == 0) dot = std::string::npos;
  const std::string stem = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int i = 0; i <= kMaxNumberedNames; ++i) {
    const std::string candidate = i == 0 ? name : stem + " (" + std::to_string(i) + ")" + extension;
    const std::string path = folder + "/" + candidate;
    // O_EXCL makes the check for an existing file and the creation one step, so a file already
    // there is never opened or truncated. Only EEXIST moves on to the next number; another error
    // would be the same for each name.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return systemFailure(errno);
    }
    Status written = writeAll(fd, *bytes);
    // close can report a write error that came late, so its result counts too, but an earlier
    // failure from writeAll keeps its own message.
    if (::close(fd) != 0 && written.isOk()) written = Status::ioError(std::strerror(errno));
    if (!written) return written;
    return candidate;
  }
  return Status::ioError(name + ": 100 names already taken in " + folder);
}

}  // namespace velisk::host
