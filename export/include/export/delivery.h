// Delivery of a finished export file on the desktop: into the download folder,
// under a name no earlier file holds, never as half a file; and the class of a
// failure that picks the message the writer sees.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::exporter {

// How many numbered names (" (1)" ... " (99)") are tried after the name itself.
inline constexpr int kMaxDeliveryNumbers = 99;

// The name with " (n)" before its extension, which starts at the first "."
// that is not the first character ("a.md.enc" -> "a (1).md.enc",
// ".hidden" -> ".hidden (1)"); n = 0 gives the name itself.
std::string numberedName(std::string_view name, int n);

// Writes `bytes` into `folder` (made when missing; its parent must exist)
// under `name`, or under the
// first numbered name no file holds, and answers the name written. The bytes
// go to a hidden temporary file in the folder first, flushed, then linked
// under the final name without ever replacing a file, so a crash leaves
// either nothing or the whole file under that name. Errors (kInvalidArgument
// for a name that is empty, ".", "..", holds "/" or NUL; kIOError otherwise)
// carry "NotAllowedError: " before a refusal of the system and
// "QuotaExceededError: " before a full disk, so failureClass can tell them.
Result<std::string> deliverToFolder(std::string_view folder, std::string_view name,
                                    std::string_view bytes);

enum class FailureClass { kQuota, kPermission, kUnknown };

// "QuotaExceededError" or "NS_ERROR_DOM_QUOTA_REACHED" in the message -> quota;
// "NotAllowedError", "SecurityError" or "NotReadableError" -> permission;
// anything else (success included) -> unknown.
FailureClass failureClass(const Status& error);
// "quota", "permission" or "unknown".
std::string_view failureClassName(FailureClass failure);
// The catalogue key of the status-line message: "st_export_failed_quota",
// "st_export_failed_permission" or "st_export_failed".
std::string_view failureMessageKey(FailureClass failure);

}  // namespace velisk::exporter
