// Counting list numbers from the numbering part.
#include "docx_numbering.h"

#include <algorithm>
#include <vector>

#include "docx_text.h"

namespace velisk::import::docx {
namespace {

// Turns the numbering part into per-list state and hands out paragraph labels from it. The
// constructor resolves each w:num through its w:abstractNum into its own set of nine levels,
// falling back to defaults where a value is missing, unreadable or out of range. next() then
// advances that list's counters and fills the level's text pattern through formatted(). The
// counters persist between calls, so the labels come out right only when next() is called once per
// paragraph, in document order.
int numberOr(std::optional<std::string_view> text, int fallback) {
  const std::optional<long long> number = text ? parseNumber(*text) : std::nullopt;
  return number && *number >= -100000 && *number <= 100000 ? static_cast<int>(*number) : fallback;
}

// Repeats one letter instead of counting in base 26: 26 gives "z", 27 "aa", 28 "bb", 53 "aaa". The
// cap of 8 keeps a huge start value from making a huge label.
std::string letters(int n, char first) {
  if (n <= 0) return "0";
  const int repeat = std::min((n - 1) / 26 + 1, 8);  // Word writes aa, bb, ... after z
  return std::string(static_cast<std::size_t>(repeat), static_cast<char>(first + (n - 1) % 26));
}

std::string roman(int n, bool upper) {
  if (n <= 0 || n >= 4000) return std::to_string(n);
  // The values must stay in descending order with the subtractive pairs included, since the loop
  // takes the largest that fits: 1994 becomes m, cm, xc, iv.
  static constexpr std::pair<int, std::string_view> kDigits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [value, digits] : kDigits) {
    for (; n >= value; n -= value) out += digits;
  }
  if (upper) {
    for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string formatted(int n, std::string_view format) {
  if (format == "lowerLetter") return letters(n, 'a');
  if (format == "upperLetter") return letters(n, 'A');
  if (format == "lowerRoman") return roman(n, false);
  if (format == "upperRoman") return roman(n, true);
  if (format == "none") return "";
  // Formats without a case of their own, "decimal" included, are written as plain numbers.
  return std::to_string(n);
}

}  // namespace

Numbering::Numbering(XmlNode root) {
  // Filled completely before the w:num elements are read, as each of those refers to an entry by
  // id.
  std::map<std::string, std::array<Level, kLevels>, std::less<>> abstracts;
  for (XmlNode abstract : childElements(root, "w:abstractNum")) {
    std::array<Level, kLevels>& levels =
        abstracts[std::string(abstract.attribute("w:abstractNumId").value_or(""))];
    for (XmlNode lvl : childElements(abstract, "w:lvl")) {
      const int index = numberOr(lvl.attribute("w:ilvl"), -1);
      if (index < 0 || index >= kLevels) continue;
      Level& level = levels[static_cast<std::size_t>(index)];
      level.start = numberOr(findChild(lvl, "w:start").attribute("w:val"), 1);
      level.format = std::string(findChild(lvl, "w:numFmt").attribute("w:val").value_or("decimal"));
      level.text = std::string(findChild(lvl, "w:lvlText").attribute("w:val").value_or(""));
    }
  }
  for (XmlNode num : childElements(root, "w:num")) {
    const std::string_view abstractId =
        findChild(num, "w:abstractNumId").attribute("w:val").value_or("");
    auto found = abstracts.find(abstractId);
    if (found == abstracts.end()) continue;
    List list;
    // A copy, so that a start override below changes this list alone and not others built on the
    // same abstract definition.
    list.levels = found->second;
    for (XmlNode override : childElements(num, "w:lvlOverride")) {
      const int index = numberOr(override.attribute("w:ilvl"), -1);
      XmlNode start = findChild(override, "w:startOverride");
      if (index >= 0 && index < kLevels && start) {
        list.levels[static_cast<std::size_t>(index)].start = numberOr(start.attribute("w:val"), 1);
      }
    }
    lists_.emplace(std::string(num.attribute("w:numId").value_or("")), std::move(list));
  }
}

std::string Numbering::next(std::string_view numId, int level) {
  auto found = lists_.find(numId);
  if (found == lists_.end() || level < 0 || level >= kLevels) return "";
  List& list = found->second;
  const auto at = static_cast<std::size_t>(level);
  // The first paragraph at a level shows the start value itself; later ones add one.
  list.counters[at] = list.counters[at] ? *list.counters[at] + 1 : list.levels[at].start;
  // A paragraph at this level restarts the deeper ones: after 1, 1.1, 1.2, 2 the next sublevel is
  // 2.1 again.
  for (std::size_t deeper = at + 1; deeper < kLevels; ++deeper) list.counters[deeper].reset();
  const Level& own = list.levels[at];
  if (own.format == "bullet") return "\u2022";
  std::string label;
  for (std::size_t i = 0; i < own.text.size(); ++i) {
    const char c = own.text[i];
    if (c == '%' && i + 1 < own.text.size() && own.text[i + 1] >= '1' && own.text[i + 1] <= '9') {
      const auto ref = static_cast<std::size_t>(own.text[++i] - '1');
      const Level& referred = list.levels[ref];
      // A level not yet counted shows its start value without being advanced, so "%1.%2" on a list
      // that opens at its second level gives "1.1" with decimal levels starting at 1.
      label += formatted(list.counters[ref].value_or(referred.start), referred.format);
    } else {
      label += c;
    }
  }
  return label;
}

}  // namespace velisk::import::docx
