// Chapter lines in plain text, the Project Gutenberg frame, and screenplay
// scenes.
#include "import/plain.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cctype>

#include "import/markdown.h"
#include "model/titles.h"

namespace velisk::import {
namespace {

using model::ChapterTitleKind;

// Limits for classify: a heading paragraph has at most 3 lines that are not blank, and the lines
// after the first, joined by blanks, hold at most 160 characters.
constexpr int kMaxHeadingLines = 3;
constexpr std::size_t kMaxHeadingTail = 160;
constexpr int kMinRomanHeadings = 3;
constexpr int kMaxSubtitleWords = 8;
// Counted in characters, not bytes, through charCount. isShortLine and isSubtitle share this
// limit, while their word limits differ (12 and 8).
constexpr std::size_t kMaxLineChars = 80;
constexpr int kMaxShortWords = 12;

icu::UnicodeString u(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string lower(std::string_view s) {
  icu::UnicodeString t = u(s);
  t.toLower();
  std::string out;
  t.toUTF8String(out);
  return out;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" takes two bytes but
// counts as one, so accented lines meet the same limits as plain ones.
std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The views point into `s`, so its buffer must outlive the result. Runs of separators give no
// empty words, and blank input gives an empty list.
std::vector<std::string_view> words(std::string_view s, std::string_view seps = " \t\n") {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t a = s.find_first_not_of(seps, i);
    if (a == std::string_view::npos) break;
    std::size_t b = s.find_first_of(seps, a);
    if (b == std::string_view::npos) b = s.size();
    out.push_back(s.substr(a, b - a));
    i = b;
  }
  return out;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isRomanLetter(char c) {
  return c == 'I' || c == 'V' || c == 'X' || c == 'L' || c == 'C' || c == 'D' || c == 'M';
}

// This list and the three below are compared byte for byte with lower-cased text, so a new entry
// must be in lower case and the array size must change with it.
constexpr std::array<std::string_view, 13> kEntryWords = {
    "chapter", "chapitre", "kapitel", "capítulo", "capitulo", "capitolo", "letter",
    "lettre",  "stave",    "part",    "partie",   "book",     "livre"};
constexpr std::array<std::string_view, 15> kFrenchOrdinals = {
    "premier",   "première",  "second",    "seconde", "deuxième",
    "troisième", "quatrième", "cinquième", "sixième", "septième",
    "huitième",  "neuvième",  "dixième",   "dernier", "dernière"};
constexpr std::array<std::string_view, 30> kNumberWords = {
    "one",    "two",    "three", "four",   "five",  "six",    "seven", "eight", "nine", "ten",
    "eleven", "twelve", "first", "second", "third", "fourth", "fifth", "sixth", "last", "un",
    "une",    "deux",   "trois", "quatre", "cinq",  "six",    "sept",  "huit",  "neuf", "dix"};
constexpr std::array<std::string_view, 9> kPrologueWords = {"prologue", "épilogue", "epilogue",
                                                            "prolog",   "epilog",   "prólogo",
                                                            "prologo",  "epílogo",  "epilogo"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view w) {
  for (std::string_view x : list) {
    if (x == w) return true;
  }
  return false;
}

// Expects lower case. "12", "iv" and "twelve" pass, "arrival" does not; Roman letters are checked
// one by one, not for their order. The empty check is needed because both flags start out true.
bool isNumberToken(std::string_view w) {
  if (w.empty()) return false;
  bool digits = true, roman = true;
  for (char c : w) {
    digits = digits && isAsciiDigit(c);
    roman = roman && std::string_view("ivxlcdm").find(c) != std::string_view::npos;
  }
  return digits || roman || among(kNumberWords, w);
}

// The leading word of `s` (letters and digits), in lower case.
std::string_view leadingWord(std::string_view s) {
  std::size_t n = 0;
  // Bytes from 0x80 up are parts of multi-byte UTF-8 characters; taking them keeps "première" in
  // one piece. The cast matters because isalnum is undefined for negative values.
  while (n < s.size() && (std::isalnum(static_cast<unsigned char>(s[n])) ||
                          static_cast<unsigned char>(s[n]) >= 0x80)) {
    ++n;
  }
  return s.substr(0, n);
}

// Tells whether a line reads like an entry in a table of contents. The line must come trimmed,
// since a leading blank leaves neither a first word nor a numeral. Words are matched in the
// lower-cased copy, but numerals in the line itself, so "IV" alone is an entry and "iv" is not.
bool isEntryLine(std::string_view line) {
  std::string low = lower(line);
  std::string_view s = low;
  std::string_view first = leadingWord(s);
  std::string_view rest = s.substr(first.size());
  bool space = !rest.empty() && (rest[0] == ' ' || rest[0] == '\t');
  if (space && (among(kEntryWords, first) || among(kFrenchOrdinals, first))) {
    std::string_view next = leadingWord(trimView(rest));
    // "Chapter IV" passes here with "iv" as the next word, and "Première partie" passes on the
    // following test. A line that fails both can still pass as a numeral below.
    if (among(kEntryWords, first) && isNumberToken(next)) return true;
    if (among(kFrenchOrdinals, first) && (next == "partie" || next == "livre")) return true;
  }
  // A Roman numeral or 1 to 4 digits, optional ".", ":" or ")", then two
  // blanks and more, or nothing.
  std::size_t n = 0;
  bool digits = !line.empty() && isAsciiDigit(line[0]);
  while (n < line.size() && (digits ? isAsciiDigit(line[n]) : isRomanLetter(line[n]))) ++n;
  // Checked before the punctuation is added to n, so "1234." still counts as four digits.
  if (n == 0 || (digits && n > 4)) return false;
  if (n < line.size() && (line[n] == '.' || line[n] == ':' || line[n] == ')')) ++n;
  std::string_view after = line.substr(n);
  if (trimView(after).empty()) return true;
  // Two blanks set a title apart from its number: "12  The Storm" is an entry, "1850 was a cold
  // year" is not.
  return after.size() >= 3 && (after[0] == ' ' || after[0] == '\t') &&
         (after[1] == ' ' || after[1] == '\t') && trimView(after).size() > 0;
}

bool isPrologueWordAlone(std::string_view line) {
  std::string low = lower(trimView(line));
  if (low.ends_with('.')) low.pop_back();
  return among(kPrologueWords, low);
}

std::string firstWordLower(std::string_view text) {
  auto ws = words(text);
  if (ws.empty()) return "";
  std::string w = lower(ws[0]);
  if (w.ends_with('.')) w.pop_back();
  return w;
}

// The value of a Roman numeral with an optional final "." (0 when it is none).
int romanValue(std::string_view text) {
  std::string_view t = trimView(text);
  if (t.ends_with('.')) t.remove_suffix(1);
  auto digit = [](char c) {
    switch (c) {
      case 'I':
        return 1;
      case 'V':
        return 5;
      case 'X':
        return 10;
      case 'L':
        return 50;
      case 'C':
        return 100;
      case 'D':
        return 500;
      case 'M':
        return 1000;
      default:
        return 0;
    }
  };
  int total = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    int v = digit(t[i]);
    if (!v) return 0;
    int next = i + 1 < t.size() ? digit(t[i + 1]) : 0;
    // A letter smaller than the next one is subtracted: "XIV" gives 10 - 1 + 5 = 14. The last
    // letter is compared with 0 and so is added.
    total += v < next ? -v : v;
  }
  return total;
}

struct UnitClass {
  ChapterTitleKind kind = ChapterTitleKind::kNone;  // a heading of this kind
  // The heading's lines joined by blanks. It stays empty when kind is kNone, where firstLine has
  // to serve instead.
  std::string text;
  std::string firstLine;
  // Set for a paragraph that is itself a list of contents; kind then stays kNone.
  bool liste = false;
  // Set for a paragraph without text; the neighbour searches in plainHeadings step over it.
  bool vide = false;
  // The kind of the first line when the paragraph is too long to be a heading. Step 4 of
  // plainHeadings uses it to follow a run of contents entries.
  ChapterTitleKind longue = ChapterTitleKind::kNone;
};

UnitClass classify(const PlainUnit& unit) {
  UnitClass c;
  std::vector<std::string_view> lines;
  for (std::string_view line : splitLines(unit.text)) {
    std::string_view t = trimView(line);
    if (!t.empty()) lines.push_back(t);
  }
  if (lines.empty()) {
    c.vide = true;
    return c;
  }
  c.firstLine = std::string(lines[0]);
  int entries = 0;
  for (std::string_view line : lines) entries += isEntryLine(line);
  // At least two entries that make up at least half of the lines: 2 of 4 is a list, 2 of 5 is not
  // (4 < 5). This comes before the heading test, or "Chapter 1" with "Chapter 2" on the next line
  // could pass for one heading with a tail.
  if (lines.size() >= 2 && entries >= 2 && entries * 2 >= static_cast<int>(lines.size())) {
    c.liste = true;
    return c;
  }
  ChapterTitleKind kind = model::chapterTitleKind(lines[0]);
  std::string tail;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!tail.empty()) tail += ' ';
    tail += lines[i];
  }
  if (kind == ChapterTitleKind::kNone || lines.size() > kMaxHeadingLines ||
      charCount(tail) > kMaxHeadingTail) {
    // A first line of kind kNone fails both comparisons, so this affects paragraphs refused for
    // their size. A prologue word alone on the first line is left out.
    if ((kind == ChapterTitleKind::kPart || kind == ChapterTitleKind::kChapter) &&
        !isPrologueWordAlone(lines[0])) {
      c.longue = kind;
    }
    return c;
  }
  c.kind = kind;
  c.text = tail.empty() ? c.firstLine : c.firstLine + " " + tail;
  return c;
}

// plainHeadings lets one such line stand after a contents entry. The test for final punctuation
// makes a sentence like "It rained." end the run instead.
bool isShortLine(const PlainUnit& unit) {
  std::string_view t = trimView(unit.text);
  if (t.empty() || t.find('\n') != std::string_view::npos) return false;
  if (charCount(t) > kMaxLineChars || words(t).size() > kMaxShortWords) return false;
  return !(t.ends_with('.') || t.ends_with(',') || t.ends_with(';'));
}

// The first two words identify an entry: "CHAPTER 1: The Storm" and "Chapter 1." both give
// "chapter 1", so a contents entry matches its chapter when title, case or punctuation differ.
std::string label(std::string_view text) {
  auto ws = words(text, " \t\n.:");
  std::string out;
  for (std::size_t i = 0; i < ws.size() && i < 2; ++i) {
    if (i) out += ' ';
    out += lower(ws[i]);
  }
  return out;
}

bool endsWithContinued(std::string_view line) {
  std::string low = lower(line);
  if (low.ends_with('.')) low.pop_back();
  return low.ends_with("--_continued_");
}

// Decides whether the paragraph after a chapter line joins its title. "The Arrival" passes; "It
// rained all day" fails at "rained", a long word in lower case.
bool isSubtitle(const PlainUnit& unit) {
  std::vector<std::string_view> lines;
  for (std::string_view line : splitLines(unit.text)) {
    if (!trimView(line).empty()) lines.push_back(trimView(line));
  }
  if (lines.size() != 1) return false;
  std::string_view line = lines[0];
  if (model::chapterTitleKind(line) == ChapterTitleKind::kRoman) return false;
  if (words(line).size() > kMaxSubtitleWords || charCount(line) > kMaxLineChars) return false;
  icu::UnicodeString text = u(line);
  // Index 0 exists because blank lines were dropped above. char32At reads a whole code point, so a
  // letter stored as a surrogate pair is not cut in half.
  UChar32 first = text.char32At(0);
  if (!(u_isupper(first) || u_isdigit(first))) return false;
  bool continued = endsWithContinued(line);
  if (!continued) {
    static const std::array<std::string_view, 12> kEnds = {".", "!",  "?", "…", ":", ";",
                                                           ",", "\"", "”", "’", ")", "]"};
    // The ends are strings, not characters, because "…", "”" and "’" take several bytes in UTF-8.
    // A continued title skips this loop, which its optional final "." would fail.
    for (std::string_view end : kEnds) {
      if (line.ends_with(end)) return false;
    }
  }
  if (continued) return true;
  bool allUpper = true;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 c = text.char32At(i);
    if (u_isalpha(c) && !u_isupper(c)) allUpper = false;
  }
  if (allUpper) return true;
  for (std::string_view w : words(line)) {
    icu::UnicodeString word = u(w);
    int letters = 0;
    UChar32 firstLetter = 0;
    for (int32_t i = 0; i < word.length(); i = word.moveIndex32(i, 1)) {
      UChar32 c = word.char32At(i);
      if (u_isalpha(c)) {
        if (!letters) firstLetter = c;
        ++letters;
      }
    }
    // Words of up to three letters, such as "of" or "the", may be in lower case. Letters alone are
    // counted, so a quote mark before the word does not hide its capital.
    if (letters >= 4 && !u_isupper(firstLetter)) return false;
  }
  return true;
}

}  // namespace

std::string normalizeNewlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // "\r\n" and a lone "\r" both become one "\n". Skipping the second half of the pair matters:
      // two newlines would make a blank line, which splits paragraphs in plainUnits.
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<PlainUnit> plainUnits(std::string_view text) {
  std::vector<PlainUnit> units;
  PlainUnit current;
  bool any = false, breakNext = false;
  // Without a collected line nothing is pushed, so runs of blank lines give no empty units. The
  // fresh PlainUnit also clears the page-break flag of the one before.
  auto end = [&] {
    if (any) units.push_back(std::move(current));
    current = PlainUnit{};
    any = false;
  };
  for (std::string_view line : splitLines(text)) {
    if (isFormFeedLine(line)) {
      end();
      // The mark waits across blank lines for the next line with text. Several form feeds in a row
      // make one mark, and one at the end of the text marks nothing.
      breakNext = true;
    } else if (isBlankLine(line)) {
      end();
    } else {
      if (!any) {
        current.pageBreakBefore = breakNext;
        breakNext = false;
      } else {
        current.text += '\n';
      }
      current.text += line;
      any = true;
    }
  }
  end();
  return units;
}

// Starts from the kinds classify finds, then takes headings away. The steps clear flags and set
// none, and their order matters: step 3 counts the numerals that steps 1 and 2 left, and step 4
// builds its runs from what remains after step 3.
PlainHeadings plainHeadings(const std::vector<PlainUnit>& units) {
  std::size_t n = units.size();
  std::vector<UnitClass> cls(n);
  for (std::size_t i = 0; i < n; ++i) cls[i] = classify(units[i]);
  std::vector<bool> heading(n);
  for (std::size_t i = 0; i < n; ++i) heading[i] = cls[i].kind != ChapterTitleKind::kNone;
  // This search and the one below return n for "none", so the result must be compared with n
  // before it is used as an index.
  auto nextNonEmpty = [&](std::size_t i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!cls[j].vide) return j;
    }
    return n;
  };
  auto prevNonEmpty = [&](std::size_t i) {
    for (std::size_t j = i; j-- > 0;) {
      if (!cls[j].vide) return j;
    }
    return n;
  };
  // 1. A heading over a list of contents is one of its entries.
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = nextNonEmpty(i);
    if (heading[i] && j < n && cls[j].liste) heading[i] = false;
  }
  // 2. A prologue listed in the contents, before the real one.
  for (std::size_t i = 0; i < n; ++i) {
    if (!heading[i]) continue;
    std::string word = firstWordLower(cls[i].text);
    if (!among(kPrologueWords, word)) continue;
    std::size_t p = prevNonEmpty(i), a = nextNonEmpty(i), b = a < n ? nextNonEmpty(a) : n;
    // A prologue counts as listed right after a list, or before one with a single short line in
    // between. One directly over a list is already gone after step 1.
    bool listed =
        (p < n && cls[p].liste) || (a < n && isShortLine(units[a]) && b < n && cls[b].liste);
    if (!listed) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      // The listed prologue goes only when a later chapter unit starts with the same word, so the
      // sole prologue of a book stays.
      if (cls[j].kind == ChapterTitleKind::kChapter && firstWordLower(cls[j].text) == word) {
        heading[i] = false;
        break;
      }
    }
  }
  // 3. Roman numerals alone count only when there are enough of them and
  // they count up from I (each one more than the one before, or I again):
  // the letters of a dictionary's sections (C, D, I, L, M, V, X) are no
  // chapters.
  int romans = 0, previous = 0;
  bool counting = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (!heading[i] || cls[i].kind != ChapterTitleKind::kRoman) continue;
    ++romans;
    int value = romanValue(cls[i].firstLine);
    // `previous` starts at 0, so the first numeral must be I. I, II, I, II, III passes as
    // numbering that restarts, while C (100) in first place fails and takes all the Roman headings
    // with it.
    counting = counting && (value == previous + 1 || value == 1);
    previous = value;
  }
  if (romans < kMinRomanHeadings || !counting) {
    for (std::size_t i = 0; i < n; ++i) {
      if (cls[i].kind == ChapterTitleKind::kRoman) heading[i] = false;
    }
  }
  // 4. Runs of headings are contents written one entry per paragraph.
  std::vector<std::size_t> run;
  bool allowanceUsed = false;
  auto unitLabel = [&](std::size_t i) {
    return label(heading[i] || cls[i].kind != ChapterTitleKind::kNone ? cls[i].text
                                                                      : cls[i].firstLine);
  };
  auto isPart = [&](std::size_t i) {
    ChapterTitleKind k = cls[i].kind != ChapterTitleKind::kNone ? cls[i].kind : cls[i].longue;
    return k == ChapterTitleKind::kPart;
  };
  auto closeRun = [&] {
    int notParts = 0;
    for (std::size_t i : run) notParts += !isPart(i);
    // Two entries that are not parts, with no body text between them, make contents. "Part One"
    // followed by "Chapter 1" has just one and stays.
    if (notParts >= 2) {
      std::size_t m = run.size();
      std::vector<bool> keep(m);
      // The run's last entry may be the real first chapter: in Chapter 1, Chapter 2, Chapter 3,
      // Chapter 1 the last label equals the first, so the last one is kept.
      if (m >= 3 && unitLabel(run[m - 1]) == unitLabel(run[0])) keep[m - 1] = true;
      // The same with parts: Part One, Chapter 1, Chapter 2, Part One, Chapter 1 keeps its last
      // two entries.
      if (m >= 4 && isPart(run[m - 2]) && unitLabel(run[m - 2]) == unitLabel(run[0]) &&
          unitLabel(run[m - 1]) == unitLabel(run[1])) {
        keep[m - 2] = keep[m - 1] = true;
      }
      for (std::size_t k = 0; k < m; ++k) {
        if (!keep[k]) heading[run[k]] = false;
      }
    }
    run.clear();
    allowanceUsed = false;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (heading[i]) {
      run.push_back(i);
      allowanceUsed = false;
      continue;
    }
    // A chapter line with text in the same paragraph joins the run when another heading or such a
    // paragraph follows. It has no heading flag to lose, but it counts towards notParts.
    if (cls[i].longue != ChapterTitleKind::kNone && !run.empty()) {
      std::size_t j = nextNonEmpty(i);
      if (j < n && (heading[j] || cls[j].longue != ChapterTitleKind::kNone)) {
        run.push_back(i);
        allowanceUsed = false;
        continue;
      }
    }
    if (cls[i].vide) continue;
    // One short line, such as a chapter's title, may follow an entry without ending the run. A
    // second one before the next entry closes it.
    if (!run.empty() && !allowanceUsed && isShortLine(units[i])) {
      allowanceUsed = true;
      continue;
    }
    closeRun();
  }
  // A run that reaches the end of the text has no later paragraph to close it.
  closeRun();
  // 5. Levels.
  PlainHeadings out;
  out.levels.assign(n, 0);
  // Parts are counted before levels are given, because one part anywhere, even after the first
  // chapters, puts the chapters on level 2.
  for (std::size_t i = 0; i < n; ++i) {
    if (!heading[i]) continue;
    if (cls[i].kind == ChapterTitleKind::kPart) {
      ++out.parts;
    } else {
      ++out.chapters;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!heading[i]) continue;
    out.levels[i] = cls[i].kind == ChapterTitleKind::kPart || out.parts == 0 ? 1 : 2;
    out.titles.push_back(cls[i].text);
  }
  return out;
}

// Needs a START line and an END line after it; if either is lacking, the text comes back whole and
// no title is read. The markers are matched in capitals at the start of a line.
GutenbergStrip stripGutenberg(std::string_view text) {
  GutenbergStrip out;
  auto marker = [](std::string_view line, std::string_view which) {
    if (!line.starts_with("***")) return false;
    std::string_view s = line.substr(3);
    while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
    for (std::string_view form : {"THE PROJECT GUTENBERG EBOOK", "THIS PROJECT GUTENBERG EBOOK"}) {
      std::string full = std::string(which) + " OF " + std::string(form);
      if (s.starts_with(full)) {
        std::string_view after = s.substr(full.size());
        // The next character must not be a letter or digit, so "EBOOKS" does not match.
        return after.empty() || !std::isalnum(static_cast<unsigned char>(after[0]));
      }
    }
    return false;
  };
  std::vector<std::string_view> lines = splitLines(text);
  std::size_t start = lines.size(), end = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (marker(lines[i], "START")) {
      start = i;
      break;
    }
  }
  for (std::size_t i = start + 1; start < lines.size() && i < lines.size(); ++i) {
    if (marker(lines[i], "END")) {
      end = i;
      break;
    }
  }
  if (start == lines.size() || end == lines.size()) {
    out.text = std::string(text);
    return out;
  }
  out.stripped = true;
  for (std::size_t i = start + 1; i < end; ++i) {
    out.text += lines[i];
    out.text += '\n';
  }
  // The title is looked for above the START line, and the first match wins, so a "Title:" line
  // inside the book is not taken.
  for (std::size_t i = 0; i < start; ++i) {
    if (lines[i].starts_with("Title:")) {
      std::string_view t = lines[i].substr(6);
      while (!t.empty() && (t[0] == ' ' || t[0] == '\t')) t.remove_prefix(1);
      while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
      out.title = std::string(t);
      break;
    }
  }
  return out;
}

PlainMarkdown plainTextToMarkdown(std::string_view text, std::string_view frontMatterTitle) {
  PlainMarkdown out;
  // Newlines are normalized first, so the marker and paragraph tests meet "\n" as the one line
  // ending.
  GutenbergStrip g = stripGutenberg(normalizeNewlines(text));
  out.gutenberg = g.stripped;
  out.title = g.title;
  // Text that already has Markdown headings is not searched for chapter lines. Its frame is still
  // gone, and `headings` is not set.
  if (holdsMarkdownHeading(g.text)) {
    out.md = std::move(g.text);
    return out;
  }
  std::vector<PlainUnit> units = plainUnits(g.text);
  PlainHeadings h = plainHeadings(units);
  // Without headings the text goes out with its form feeds and spacing. Rebuilding it from the
  // units would lose both, as they are joined by one blank line.
  if (h.parts + h.chapters == 0) {
    out.md = std::move(g.text);
    return out;
  }
  std::vector<std::string> rewritten;
  std::size_t firstHeading = units.size();
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!h.levels[i]) {
      rewritten.push_back(units[i].text);
      continue;
    }
    if (firstHeading == units.size()) firstHeading = i;
    std::string line(static_cast<std::size_t>(h.levels[i]), '#');
    line += ' ';
    line += classify(units[i]).text;
    bool part = model::chapterTitleKind(classify(units[i]).firstLine) == ChapterTitleKind::kPart;
    // "Chapter 1" and "The Arrival" become "Chapter 1 — The Arrival"; the extra ++i keeps the
    // subtitle from being written again as text. After a part, the next paragraph stays body text.
    if (!part && i + 1 < units.size() && !h.levels[i + 1] && isSubtitle(units[i + 1])) {
      line += " — ";
      line += trimView(units[i + 1].text);
      ++i;
    }
    rewritten.push_back(std::move(line));
  }
  bool textBefore = false;
  for (std::size_t i = 0; i < firstHeading; ++i) textBefore |= !trimView(units[i].text).empty();
  std::string md;
  // Text ahead of the first heading gets a heading of its own, which out.headings does not count.
  if (firstHeading > 0 && textBefore) {
    md += "# ";
    md += frontMatterTitle;
    md += "\n\n";
  }
  for (std::size_t i = 0; i < rewritten.size(); ++i) {
    if (i) md += "\n\n";
    md += rewritten[i];
  }
  md += '\n';
  out.md = std::move(md);
  out.headings = h.parts + h.chapters;
  return out;
}

}  // namespace velisk::import
