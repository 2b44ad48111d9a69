// Reading one file under the input cap, and file names in NFC.
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "import/safe_input.h"

namespace velisk::import {

Result<std::string> readFileCapped(const std::string& path, std::uint64_t cap, bool followLinks) {
  // Opened without blocking, so that a named pipe or a device is refused by
  // the check below instead of waiting for a writer.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return Status::ioError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::ioError("not a regular file: " + path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (static_cast<std::uint64_t>(st.st_size) > cap) {
    ::close(fd);
    return Status::invalidArgument(std::string(kTooLargeMessage) + " (over " +
                                   std::to_string(cap >> 20) + " MiB): " + path);
  }
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      if (out.size() >= cap) break;
      out.resize(std::min<std::uint64_t>(cap, out.size() + 65536));
    }
    ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return Status::ioError("cannot read " + path + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  // A file that grew past the cap while it was read.
  char probe;
  bool more = have >= cap && ::read(fd, &probe, 1) == 1;
  ::close(fd);
  if (more) return Status::invalidArgument(std::string(kTooLargeMessage) + ": " + path);
  out.resize(have);
  return out;
}

std::string nfcName(std::string_view name) {
  std::string clean = sanitizeUtf8(name);
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  if (U_FAILURE(err)) return clean;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(clean);
  if (nfc->isNormalized(text, err) && U_SUCCESS(err)) return clean;
  err = U_ZERO_ERROR;
  icu::UnicodeString normal = nfc->normalize(text, err);
  if (U_FAILURE(err)) return clean;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

}  // namespace velisk::import
