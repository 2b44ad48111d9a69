// Chapter lines: each unit is classed by its first line's title kind, tables of
// contents (a unit listing entries, or a run of headings with nothing between
// them) are set aside, and Roman numerals count only when there are three.
#include "plain_headings.h"

#include <algorithm>
#include <string_view>

#include "model/titles.h"

namespace velisk::import::docx {
namespace {

using model::ChapterTitleKind;

constexpr std::size_t kMaxHeadingLines = 3;
// Limits the text after a heading's first line, in UTF-16 units. classify adds one per line for
// its line end, hence the + 1 in its test: a single further line of 160 gives 161 and still
// passes.
constexpr std::size_t kMaxHeadingTail = 160;
constexpr int kMinRomanHeadings = 3;

// Leaves out the line end, which linesOf uses as its separator; trim adds it for itself.
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == 0xA0 || c == u'\f';
}

std::u16string trim(std::u16string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && (isBlank(text[start]) || text[start] == u'\n')) ++start;
  while (end > start && (isBlank(text[end - 1]) || text[end - 1] == u'\n')) --end;
  return std::u16string(text.substr(start, end - start));
}

std::vector<std::u16string> linesOf(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // Goes on while start equals the size, so text after the last line end is taken too. When no
  // line end is found, end becomes the size and start moves one past it, which stops the loop.
  // Blank lines are dropped.
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(u'\n', start), text.size());
    std::u16string line = trim(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Folds ASCII letters; others pass through as they are.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

// The word must already be in lower case, since just the line is folded.
bool startsWithWordFolded(std::u16string_view line, std::u16string_view word) {
  if (line.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(line[i]) != word[i]) return false;
  }
  return true;
}

// A line of a table of contents: a chapter or part word and a number, or a
// number followed by a wide gap and text.
bool isEntryLine(std::u16string_view line) {
  static constexpr std::u16string_view kWords[] = {
      u"chapter", u"chapitre", u"kapitel", u"capítulo", u"capitulo", u"capitolo", u"letter",
      u"lettre",  u"stave",    u"part",    u"partie",   u"book",     u"livre"};
  for (std::u16string_view word : kWords) {
    // Asks for a blank right after the word, so "Partly" does not match "part".
    if (startsWithWordFolded(line, word) && line.size() > word.size() &&
        isBlank(line[word.size()])) {
      std::size_t i = word.size();
      while (i < line.size() && isBlank(line[i])) ++i;
      // Looks at just the first character after the gap, a digit or a Roman letter. A line that
      // begins with one of the words is decided here and does not go on to the number test.
      return i < line.size() && (std::u16string_view(u"0123456789IVXLCDMivxlcdm").find(line[i]) !=
                                 std::u16string_view::npos);
    }
  }
  std::size_t i = 0;
  while (i < line.size() &&
         std::u16string_view(u"0123456789IVXLCDM").find(line[i]) != std::u16string_view::npos) {
    ++i;
  }
  if (i == 0) return false;
  if (i < line.size() && (line[i] == u'.' || line[i] == u':' || line[i] == u')')) ++i;
  std::size_t gap = 0;
  while (i + gap < line.size() && isBlank(line[i + gap])) ++gap;
  // "12" alone is an entry, and so is "12.  The Return" with two blanks after the dot. "12 Rooms"
  // has a gap of one and is not.
  return i + gap == line.size() || gap >= 2;
}

struct UnitClass {
  ChapterTitleKind kind = ChapterTitleKind::kNone;
  std::u16string label;  // the first two words of the heading, lower case
  bool list = false;
  bool empty = false;
};

std::u16string labelOf(std::u16string_view line) {
  std::u16string label;
  int words = 0;
  bool inWord = false;
  for (char16_t c : line) {
    const bool separator = isBlank(c) || c == u'.' || c == u':';
    if (separator) {
      // Stops at the end of the second word: "Chapter 1: The Storm" gives "chapter 1". A contents
      // entry and the real heading so compare equal even if one carries a longer title.
      if (inWord && ++words == 2) break;
      inWord = false;
      continue;
    }
    if (!inWord && !label.empty()) label += u' ';
    inWord = true;
    label += lower(c);
  }
  return label;
}

UnitClass classify(const PlainUnit& unit) {
  UnitClass result;
  const std::vector<std::u16string> lines = linesOf(unit.text);
  if (lines.empty()) {
    result.empty = true;
    return result;
  }
  const auto entries = std::count_if(lines.begin(), lines.end(),
                                     [](const std::u16string& line) { return isEntryLine(line); });
  // At least two entries, making up at least half of the lines: two among four is a list, two
  // among five is not.
  if (lines.size() >= 2 && entries >= 2 && entries * 2 >= static_cast<long>(lines.size())) {
    result.list = true;
    return result;
  }
  std::size_t tail = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) tail += lines[i].size() + 1;
  const ChapterTitleKind kind = model::chapterTitleKind(lines[0]);
  if (kind == ChapterTitleKind::kNone || lines.size() > kMaxHeadingLines ||
      tail > kMaxHeadingTail + 1) {
    return result;
  }
  result.kind = kind;
  result.label = labelOf(lines[0]);
  return result;
}

// A run of two or more headings that are not parts, with nothing between them,
// is a table of contents; its last entry stays when it repeats the first label.
void dropContentsRuns(std::vector<UnitClass>& classes) {
  // Holds indexes into classes, in document order, for the headings met since the last unit with
  // other text.
  std::vector<std::size_t> run;
  auto close = [&] {
    const auto nonParts = std::count_if(run.begin(), run.end(), [&](std::size_t i) {
      return classes[i].kind != ChapterTitleKind::kPart;
    });
    // Parts do not count towards the two, so "Part One" followed directly by "Chapter 1" is kept.
    // Once two other headings are found, the parts in the run are dropped with them.
    if (nonParts >= 2) {
      // Needs three headings, for example "Chapter 1", "Chapter 2", "Chapter 1": the last one
      // opens the real text. The loop below then ends one short of it.
      const bool keepLast = run.size() >= 3 && classes[run.back()].label == classes[run[0]].label;
      for (std::size_t k = 0; k + (keepLast ? 1 : 0) < run.size(); ++k) {
        classes[run[k]].kind = ChapterTitleKind::kNone;
      }
    }
    run.clear();
  };
  for (std::size_t i = 0; i < classes.size(); ++i) {
    // An empty unit neither joins nor ends a run, so blank paragraphs between entries do not hide
    // a table of contents.
    if (classes[i].empty) continue;
    if (classes[i].kind != ChapterTitleKind::kNone) {
      run.push_back(i);
    } else {
      close();
    }
  }
  // Closes a run that reaches the end of the document, where no later text would do it.
  close();
}

}  // namespace

// The order of steps matters: headings before a list go first, so they do not count among the
// Roman numerals, and Roman numerals that are too few become ordinary text before runs are looked
// for, where they then end a run.
PlainHeadings plainHeadings(const std::vector<PlainUnit>& units) {
  std::vector<UnitClass> classes;
  classes.reserve(units.size());
  for (const PlainUnit& unit : units) classes.push_back(classify(unit));
  // A heading followed by a list of contents is part of that list.
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (classes[i].kind == ChapterTitleKind::kNone) continue;
    std::size_t next = i + 1;
    while (next < classes.size() && classes[next].empty) ++next;
    if (next < classes.size() && classes[next].list) classes[i].kind = ChapterTitleKind::kNone;
  }
  const auto romans = std::count_if(classes.begin(), classes.end(), [](const UnitClass& c) {
    return c.kind == ChapterTitleKind::kRoman;
  });
  if (romans < kMinRomanHeadings) {
    for (UnitClass& c : classes) {
      if (c.kind == ChapterTitleKind::kRoman) c.kind = ChapterTitleKind::kNone;
    }
  }
  dropContentsRuns(classes);
  PlainHeadings result;
  // One level per unit, at the same index as in units; those that are not headings stay without a
  // value.
  result.levels.resize(units.size());
  for (const UnitClass& c : classes) {
    if (c.kind == ChapterTitleKind::kPart) ++result.parts;
    if (c.kind == ChapterTitleKind::kChapter || c.kind == ChapterTitleKind::kRoman) {
      ++result.chapters;
    }
  }
  // A second pass, because the level of a chapter depends on the full count of parts: a single
  // part anywhere puts the other headings at level 2, even those that come before it.
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (classes[i].kind == ChapterTitleKind::kPart) {
      result.levels[i] = 1;
    } else if (classes[i].kind != ChapterTitleKind::kNone) {
      result.levels[i] = result.parts > 0 ? 2 : 1;
    }
  }
  return result;
}

}  // namespace velisk::import::docx
