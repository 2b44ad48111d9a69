// A ZIP archive written whole in memory, with fixed dates and attributes so
// that the same entries always give the same bytes.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"

namespace velisk::exporter {

struct ZipEntry {
  std::string path;     // "/"-separated, relative, UTF-8
  std::string bytes;    // the file's content
  bool deflate = true;  // false: stored as is (an EPUB's "mimetype")
};

// The date every entry of an archive carries, at 00:00 (1980 to 2107).
struct ZipStamp {
  int year = 1980;
  int month = 1;
  int day = 1;
};

// The archive holding `entries` in their order: DEFLATE at level 1 (or
// stored), every entry dated `stamp` 00:00 (by default 1980-01-01, the
// earliest ZIP date, free of time zones) with Unix permissions 0644, names
// flagged as UTF-8, no comment and no extra fields. Errors: kInvalidArgument
// for an empty, absolute or duplicate path; kIOError when the ZIP library fails.
Result<std::string> writeZip(const std::vector<ZipEntry>& entries, ZipStamp stamp = {});

}  // namespace velisk::exporter
