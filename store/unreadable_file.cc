// Moving an unreadable file aside under a dated name that is not taken.
#include "store/unreadable_file.h"

#include <ctime>

#include "paths.h"

namespace velisk::store {
namespace {

constexpr int kMaxAttempts = 1000;

// The date is taken in UTC, so the name does not depend on the machine's time zone. A four-digit
// year gives ten characters and a terminator, which fit in the 16 bytes.
std::string utcDate(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

}  // namespace

std::string unreadableName(const std::string& path, std::string_view date, int attempt) {
  std::string name = baseName(path);
  size_t dot = name.rfind('.');
  // A leading dot belongs to the name and starts no extension. Setting the split to the full
  // length makes the last substr empty, so ".hidden" gets its suffix at the very end.
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  std::string renamed = name.substr(0, dot) + ".unreadable-" + std::string(date);
  if (attempt > 1) renamed += "-" + std::to_string(attempt);
  renamed += name.substr(dot);
  return joinPath(parentFolder(path), renamed);
}

Result<std::string> freeUnreadableName(FileSystem& fs, const std::string& path,
                                       std::chrono::system_clock::time_point now) {
  std::string date = utcDate(now);
  // Attempt 1 is the bare date and attempt 2 the first numbered name, so the lowest free one wins.
  // A failed existence check ends the search rather than counting as free.
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    std::string candidate = unreadableName(path, date, attempt);
    Result<bool> taken = fs.exists(candidate);
    if (!taken.isOk()) return taken.status();
    if (!*taken) return candidate;
  }
  return ioFailureStatus(IoFailure::kOther, "move aside", path, "every dated name is taken");
}

Result<std::string> moveAsideUnreadable(FileSystem& fs, const std::string& path,
                                        std::chrono::system_clock::time_point now) {
  Result<bool> present = fs.exists(path);
  if (!present.isOk()) return present.status();
  if (!*present) return Status::notFound("no such file: " + path);
  Result<std::string> aside = freeUnreadableName(fs, path, now);
  if (!aside.isOk()) return aside.status();
  // The folder is synced after the rename so that the sync covers the new entry; the name is
  // returned only when both succeed.
  VELISK_RETURN_IF_ERROR(fs.rename(path, *aside));
  VELISK_RETURN_IF_ERROR(fs.syncFolder(parentFolder(path)));
  return aside;
}

}  // namespace velisk::store
