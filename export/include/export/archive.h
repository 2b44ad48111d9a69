// The tree archive: one Markdown file per scene in folders that mirror the
// box, the inbox under "inbox/", and side files (book style, author, and the
// notes to self and synopses the Markdown files leave out). Also the shape of
// the daily backups, which add a README first. export/FORMAT.md has the layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "model/project.h"

namespace velisk::exporter {

struct ArchiveEntry {
  std::string path;  // "/"-separated, relative
  std::string text;  // UTF-8
  bool operator==(const ArchiveEntry&) const = default;
};

// The safe form of a title for a file name: each of \ / : * ? " < > | and
// every control character or bidirectional embedding, override or isolate
// replaced by "-", runs of whitespace made one space, trimmed, cut to at most
// 120 bytes at a character boundary, and "sans-titre" when nothing remains
// but replaced characters ("?" alone).
std::string safeTitle(std::string_view title);

// A child's name in its folder: its 1-based position with at least two
// digits, a space and its safe title ("01 Arrival", "100 sans-titre").
std::string childName(std::size_t position, std::string_view title);

// The entries of the tree archive of `project`, in order: the Manuscript's
// scenes depth first at the root, the Inbox's under "inbox/", then
// "book-style.json" (when the root has a book style), "book.json" (when the
// root's author is not blank) and "annotations.json" (when a node has a
// synopsis, a note to self or a title its file name does not keep). Every
// scene is written, empty or left out of compiles ones included; the Trash
// is not. Total: any project gives an archive.
std::vector<ArchiveEntry> archiveEntries(const model::Project& project);

// A date as the calendar gives it.
struct CalendarDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};
// "YYYY-MM-DD".
std::string isoDate(CalendarDate date);

// The README of a daily backup made on `date` for a book titled `bookTitle`
// whose manuscript holds `words` words.
std::string backupReadme(std::string_view bookTitle, CalendarDate date, std::int64_t words);

// "README.md" (the book identity's title, the manuscript's word count) then
// archiveEntries.
std::vector<ArchiveEntry> backupEntries(const model::Project& project, CalendarDate date);

// The ZIP of `entries` (DEFLATE level 1, fixed dates: the same entries give
// the same bytes). Errors as writeZip.
Result<std::string> zipArchive(const std::vector<ArchiveEntry>& entries);

}  // namespace velisk::exporter
