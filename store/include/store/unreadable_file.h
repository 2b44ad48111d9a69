// Keeping an unreadable file: it is moved aside under a name that says so,
// never overwritten and never deleted, so that the writer's data stays on disk.
#pragma once

#include <chrono>
#include <string>

#include "base/status.h"
#include "store/file_system.h"

namespace velisk::store {

// The name `path` gets when moved aside on `date` (YYYY-MM-DD), as the
// `attempt`th candidate (1, 2, ...): "tavlo/project.tavlo" becomes
// "tavlo/project.unreadable-2026-12-20.tavlo", then
// "tavlo/project.unreadable-2026-12-20-2.tavlo", and so on. A name without
// extension gets the words at its end ("notes.unreadable-2026-12-20").
std::string unreadableName(const std::string& path, std::string_view date, int attempt);

// The first `unreadableName` candidate for `path` (the date of `now` in UTC)
// that does not exist. Errors: kIOError from the file system, or when a
// thousand candidates exist.
Result<std::string> freeUnreadableName(FileSystem& fs, const std::string& path,
                                       std::chrono::system_clock::time_point now);

// Renames the file at `path` to the first `unreadableName` candidate that does
// not exist (the date of `now` in UTC), then flushes the folder. Never replaces
// a file. Returns the new path. Errors: kNotFound when there is no file at
// `path`; those of `freeUnreadableName`; kIOError from the rename.
Result<std::string> moveAsideUnreadable(FileSystem& fs, const std::string& path,
                                        std::chrono::system_clock::time_point now);

}  // namespace velisk::store
