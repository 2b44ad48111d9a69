// Classification of file failures: the message prefix that carries the kind,
// and the errno values behind each kind.
#include "store/file_system.h"

#include <cerrno>
#include <cstring>

namespace velisk::store {
namespace {

// The first words of the message of each kind; `classifyIoFailure` reads them
// back, so they are written in this one place.
constexpr std::string_view kQuotaWords = "disk full";
constexpr std::string_view kPermissionWords = "permission refused";
constexpr std::string_view kOtherWords = "i/o failure";

// kNone has no words of its own and falls back to those of kOther.
std::string_view wordsOf(IoFailure kind) {
  switch (kind) {
    case IoFailure::kQuota:
      return kQuotaWords;
    case IoFailure::kPermission:
      return kPermissionWords;
    case IoFailure::kNone:
    case IoFailure::kOther:
      break;
  }
  return kOtherWords;
}

// The colon keeps longer words apart: "disk fullness: ..." does not count as "disk full". The
// message must be strictly longer than the words, so that there is a character to compare with the
// colon.
bool startsWithWords(const std::string& message, std::string_view words) {
  return message.size() > words.size() && message.compare(0, words.size(), words) == 0 &&
         message[words.size()] == ':';
}

}  // namespace

// Only a kIOError status carries a kind; other codes, success included, give kNone whatever their
// message says. An I/O error that starts with neither known phrase gives kOther.
IoFailure classifyIoFailure(const Status& status) {
  if (status.code() != StatusCode::kIOError) return IoFailure::kNone;
  if (startsWithWords(status.message(), kQuotaWords)) return IoFailure::kQuota;
  if (startsWithWords(status.message(), kPermissionWords)) return IoFailure::kPermission;
  return IoFailure::kOther;
}

// Builds messages such as "disk full: cannot write /d/file: injected fault". The colon right after
// the kind's words is what startsWithWords looks for, so changing the format here would make
// classifyIoFailure answer kOther.
Status ioFailureStatus(IoFailure kind, std::string_view operation, std::string_view path,
                       std::string_view detail) {
  std::string message(wordsOf(kind));
  message += ": cannot ";
  message += operation;
  message += ' ';
  message += path;
  if (!detail.empty()) {
    message += ": ";
    message += detail;
  }
  return Status::ioError(message);
}

IoFailure ioFailureForErrno(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoFailure::kQuota;
    case EACCES:
    case EPERM:
    case EROFS:
      return IoFailure::kPermission;
    default:
      return IoFailure::kOther;
  }
}

// A missing file becomes kNotFound, which classifyIoFailure does not treat as an I/O failure.
Status errnoStatus(int errorNumber, std::string_view operation, std::string_view path) {
  if (errorNumber == ENOENT) return Status::notFound("no such file: " + std::string(path));
  return errnoWriteStatus(errorNumber, operation, path);
}

// ENOENT is not singled out here, so it ends as kIOError of kind kOther. That suits writes, where
// it can mean a missing parent folder.
Status errnoWriteStatus(int errorNumber, std::string_view operation, std::string_view path) {
  return ioFailureStatus(ioFailureForErrno(errorNumber), operation, path,
                         std::strerror(errorNumber));
}

// Uses kInvalidArgument, so classifyIoFailure gives kNone: the requested size is wrong, not the
// disk.
Status cannotLengthen(std::string_view path, std::uint64_t sizeBytes, std::uint64_t wantedBytes) {
  return Status::invalidArgument("cannot cut " + std::string(path) + " of " +
                                 std::to_string(sizeBytes) + " bytes to " +
                                 std::to_string(wantedBytes));
}

}  // namespace velisk::store
