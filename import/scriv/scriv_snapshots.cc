// Snapshots of a project's documents: each document's snapshot files sorted by
// name with the root collation (the same order on every machine, whatever its
// locale), paired by position with the entries of its "index.xml", dated and
// titled from them, their text read by the RTF reader.
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/rtf.h"
#include "import/scriv.h"
#include "import/xml.h"

namespace velisk::import {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `min` to `max` digits at `at`, advancing past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t min,
                          std::size_t max) {
  // Works on a copy of the position, so on failure `at` stays where it was and the caller can try
  // something else. At most `max` digits are taken; a further digit is left for the caller's
  // separator check to refuse.
  std::size_t end = at;
  int value = 0;
  while (end < text.size() && end - at < max && isDigit(text[end])) {
    value = value * 10 + (text[end] - '0');
    ++end;
  }
  if (end - at < min) return std::nullopt;
  at = end;
  return value;
}

bool sepAt(std::string_view text, std::size_t at, std::string_view allowed) {
  return at < text.size() && allowed.find(text[at]) != std::string_view::npos;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Expects `m` from 1 to 12; dateAt() checks the month before calling.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Counts years from March, so the leap day falls at the end of a year and January and February
  // belong to the year before. 1970-01-01 becomes year 1969: era 4, year 369 of the era, day 306,
  // which makes 135080 days in the era; 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "hh:mm:ss" (":", "." or "-" between) at `at`, advancing past it.
bool readTime(std::string_view text, std::size_t& at, int& h, int& m, int& s) {
  // Reads on a copy, so `at` and the three results change only when the whole time is valid.
  std::size_t i = at;
  auto hours = digits(text, i, 1, 2);
  if (!hours || !sepAt(text, i, ":.-")) return false;
  ++i;
  auto minutes = digits(text, i, 1, 2);
  if (!minutes || !sepAt(text, i, ":.-")) return false;
  ++i;
  auto seconds = digits(text, i, 1, 2);
  // A second of 60 is allowed, as leap seconds are written.
  if (!seconds || *hours > 23 || *minutes > 59 || *seconds > 60) return false;
  h = *hours;
  m = *minutes;
  s = *seconds;
  at = i;
  return true;
}

// "+hh:mm", "-hhmm" (after optional blanks) in minutes east of UTC, or 0.
int readOffset(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  // What is missing or malformed counts as UTC, so a bad offset does not spoil the date.
  if (!sepAt(text, at, "+-")) return 0;
  int sign = text[at] == '-' ? -1 : 1;
  std::size_t i = at + 1;
  auto hours = digits(text, i, 2, 2);
  if (!hours) return 0;
  if (sepAt(text, i, ":")) ++i;
  auto minutes = digits(text, i, 2, 2);
  if (!minutes || *hours > 23 || *minutes > 59) return 0;
  return sign * (*hours * 60 + *minutes);
}

// The date at the start of `text` in milliseconds, or nothing.
std::optional<double> dateAt(std::string_view text) {
  std::size_t i = 0;
  auto year = digits(text, i, 4, 4);
  if (!year || !sepAt(text, i, "-")) return std::nullopt;
  ++i;
  auto month = digits(text, i, 1, 2);
  if (!month || !sepAt(text, i, "-")) return std::nullopt;
  ++i;
  auto day = digits(text, i, 1, 2);
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) {
    return std::nullopt;
  }
  int h = 0, m = 0, s = 0, offset = 0;
  // The time is optional: with "2019-05-06 25:00:00" readTime() fails, the zeros stay, and the
  // date stands for midnight UTC.
  if (std::size_t at = i + 1; sepAt(text, i, " T_-") && readTime(text, at, h, m, s)) {
    offset = readOffset(text, at);
  }
  // The offset is subtracted to get UTC: 15:16 at +0200 is 916 - 120 = 796 minutes, or 13:16.
  std::int64_t minutes = (daysFromCivil(*year, *month, *day) * 24 + h) * 60 + m - offset;
  return static_cast<double>((minutes * 60 + s) * 1000);
}

std::string trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The converted text without comment anchors (a snapshot keeps no comments).
std::string snapshotText(std::string_view rtf) {
  std::string text = rtfToMarkdown(rtf);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    std::size_t open = text.find("[[scrivcmt:", at);
    // An anchor that is not closed ends the loop and stays in the text, along with what follows
    // it.
    std::size_t close = open == std::string::npos ? open : text.find("]]", open);
    if (close == std::string::npos) break;
    out.append(text, at, open - at);
    at = close + 2;
  }
  out.append(text, at);
  return trimmed(out);
}

}  // namespace

std::optional<double> scrivDateMs(std::string_view text) {
  std::string clean = trimmed(text);
  return dateAt(clean);
}

std::optional<double> scrivDateInName(std::string_view name) {
  for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
    // Skips a start in the middle of a run of digits, so "12019-05-06" is not read as the year
    // 2019.
    if (i > 0 && isDigit(name[i - 1])) continue;
    if (auto date = dateAt(name.substr(i))) return date;
  }
  return std::nullopt;
}

// Positions in this order are matched with index entries, so a change of order here would move
// titles and dates to other snapshots.
void sortByRootCollation(std::vector<std::string>& names) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !collator) {
    // Plain byte order if ICU gives no root collator.
    std::sort(names.begin(), names.end());
    return;
  }
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    UErrorCode error = U_ZERO_ERROR;
    UCollationResult order = collator->compareUTF8(a, b, error);
    // Names the collation holds equal are ordered by their bytes, so the result does not depend on
    // their order before sorting.
    if (U_FAILURE(error) || order == UCOL_EQUAL) return a < b;
    return order == UCOL_LESS;
  });
}

Result<std::vector<ImportSnapshot>> scrivSnapshots(const ScrivSnapshotFiles& files) {
  std::vector<XmlNode> entries;
  // Declared outside the block so that the parsed tree is still there while the loop below reads
  // `entries`.
  std::optional<XmlTree> index;
  if (files.index) {
    auto parsed = XmlTree::parse(*files.index);
    if (!parsed.isOk()) return parsed.status();
    index.emplace(std::move(*parsed));
    entries = childElements(index->root(), "Snapshot");
  }
  std::vector<std::string> names;
  for (const auto& [name, text] : files.rtf) names.push_back(name);
  sortByRootCollation(names);
  std::vector<ImportSnapshot> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ImportSnapshot snapshot;
    std::optional<double> at;
    // The two counts may differ: files beyond the last entry get an empty title and a date from
    // their name, and entries beyond the last file are left out.
    if (i < entries.size()) {
      XmlNode entry = entries[i];
      if (XmlNode date = findChild(entry, "Date")) at = scrivDateMs(textOf(date));
      // The date is sought in the "Date" element, then the "Date" attribute, then the file name; 0
      // means none was found. A date that cannot be read counts as missing, so the search goes on.
      if (!at) {
        if (auto attribute = entry.attribute("Date")) at = scrivDateMs(*attribute);
      }
      snapshot.title = trimmed(textOf(findChild(entry, "Title")));
    }
    if (!at) at = scrivDateInName(names[i]);
    snapshot.at = at.value_or(0);
    snapshot.text = snapshotText(files.rtf.at(names[i]));
    out.push_back(std::move(snapshot));
  }
  return out;
}

}  // namespace velisk::import
