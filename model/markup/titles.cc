// Title recognition: chapter, part and prologue words, numbers written in digits,
// Roman numerals or words (English and French), and the tail after them. Each
// matcher returns every position where its form can end, so the patterns try
// all of them as a backtracking matcher would, without one.
#include "model/titles.h"

#include <string>
#include <vector>

#include "markup/char_class.h"
#include "markup/text_util.h"
#include "model/markup.h"
#include "model/markup_refs.h"

namespace velisk::model {
namespace {

using markup_internal::codePointAt;
using markup_internal::isAsciiDigit;
using Ends = std::vector<std::size_t>;

// Decides whether a title names a part, a chapter, a bare Roman numeral or a prologue. A title
// first goes through prepare, which trims it and makes a lower-cased copy; word lists are matched
// against the copy, digits and Roman letters against the trimmed original, and positions are used
// on both interchangeably. Matchers gather candidate ends, and the caller accepts the title once
// one end is followed by what its rule allows. chapterTitleKind judges the whole title, while the
// label functions and isPrologueTitle look at its start and leave the rest free.
constexpr std::size_t kTitleMax = 80;
// Counted in UTF-16 units from the first non-space after the separator, so a tail of 60 passes and
// one of 61 does not.
constexpr std::size_t kTailMax = 60;

// Lower-case word lists, written in UTF-8 and converted once.
std::vector<std::u16string> wordList(std::initializer_list<std::string_view> words) {
  std::vector<std::u16string> out;
  for (std::string_view w : words) out.push_back(utf8ToUtf16(w));
  return out;
}

const std::vector<std::u16string>& chapterWords() {
  // Built on first use and held by pointer, so the list is not destroyed at exit. Entries must be
  // lower case, because they are compared with the lower-cased title.
  static const auto* w = new std::vector<std::u16string>(
      wordList({"chapter", "chapitre", "kapitel", "cap\xC3\xADtulo", "capitulo", "capitolo",
                "letter", "lettre", "stave"}));
  return *w;
}
const std::vector<std::u16string>& partWords() {
  static const auto* w =
      new std::vector<std::u16string>(wordList({"part", "partie", "book", "livre"}));
  return *w;
}
const std::vector<std::u16string>& prologueWords() {
  static const auto* w = new std::vector<std::u16string>(
      wordList({"prologue", "\xC3\xA9pilogue", "epilogue", "prolog", "epilog", "pr\xC3\xB3logo",
                "prologo", "ep\xC3\xADlogo", "epilogo"}));
  return *w;
}
// Used by hasChapterLabel in place of the longer list, which is why "Prolog 2" is a prologue title
// but carries no chapter label.
const std::vector<std::u16string>& shortPrologueWords() {
  static const auto* w =
      new std::vector<std::u16string>(wordList({"prologue", "\xC3\xA9pilogue", "epilogue"}));
  return *w;
}
// Stops at nineteen; numberEnds builds the higher numbers from the tens and units lists.
const std::vector<std::u16string>& englishCardinals() {
  static const auto* w = new std::vector<std::u16string>(
      wordList({"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                "eighteen", "nineteen"}));
  return *w;
}
const std::vector<std::u16string>& englishTens() {
  static const auto* w = new std::vector<std::u16string>(
      wordList({"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"}));
  return *w;
}
const std::vector<std::u16string>& englishUnits() {
  static const auto* w = new std::vector<std::u16string>(
      wordList({"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}));
  return *w;
}
const std::vector<std::u16string>& englishOrdinals() {
  static const auto* w =
      new std::vector<std::u16string>(wordList({"first", "second", "third", "fourth", "fifth",
                                                "sixth", "seventh", "eighth", "ninth", "tenth"}));
  return *w;
}
// The hyphenated teens are listed whole, since numberEnds joins units with a hyphen to the words
// of frenchTens and not to "dix".
const std::vector<std::u16string>& frenchCardinals() {
  static const auto* w = new std::vector<std::u16string>(
      wordList({"un",       "une",    "deux",  "trois",    "quatre",   "cinq",    "six",
                "sept",     "huit",   "neuf",  "dix",      "onze",     "douze",   "treize",
                "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"}));
  return *w;
}
const std::vector<std::u16string>& frenchTens() {
  static const auto* w = new std::vector<std::u16string>(
      wordList({"vingt", "trente", "quarante", "cinquante", "soixante"}));
  return *w;
}
const std::vector<std::u16string>& frenchUnits() {
  static const auto* w = new std::vector<std::u16string>(
      wordList({"un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"}));
  return *w;
}
const std::vector<std::u16string>& frenchOrdinals() {
  static const auto* w = [] {
    auto* list = new std::vector<std::u16string>(
        wordList({"premier", "premi\xC3\xA8re", "premiere", "second", "seconde", "dernier",
                  "derni\xC3\xA8re", "derniere"}));
    // Stems are spelled as they stand before the ending, so "quatr", "cinqu" and "neuv" give
    // "quatrième", "cinquième" and "neuvième". Each is added with and without the accent, so that
    // "deuxieme" is found too.
    for (std::string_view stem :
         {"deux", "trois", "quatr", "cinqu", "six", "sept", "huit", "neuv", "dix", "onz", "douz",
          "treiz", "quatorz", "quinz", "seiz", "dix-sept", "dix-huit", "dix-neuv", "vingt"}) {
      list->push_back(utf8ToUtf16(std::string(stem) + "i\xC3\xA8me"));
      list->push_back(utf8ToUtf16(std::string(stem) + "ieme"));
    }
    return list;
  }();
  return *w;
}

// Ends of the words of `list` found at `p` of the lower-cased title.
void addWordEnds(std::u16string_view lower, std::size_t p, const std::vector<std::u16string>& list,
                 Ends& out) {
  // No word boundary is checked: "seventeen" yields an end after "seven" and one after the whole
  // word, and the caller sorts them out by what follows. substr throws when p lies beyond the
  // text, so p must not exceed its size.
  for (const std::u16string& w : list) {
    if (lower.substr(p, w.size()) == w) out.push_back(p + w.size());
  }
}
Ends wordEnds(std::u16string_view lower, std::size_t p, const std::vector<std::u16string>& list) {
  Ends out;
  addWordEnds(lower, p, list, out);
  return out;
}

bool isRomanLetter(char16_t c, bool upperOnly) {
  constexpr std::u16string_view kUpper = u"IVXLCDM";
  constexpr std::u16string_view kLower = u"ivxlcdm";
  return kUpper.find(c) != std::u16string_view::npos ||
         (!upperOnly && kLower.find(c) != std::u16string_view::npos);
}

// Ends of 1 to `max` Roman letters at `p` (any case unless `upperOnly`).
void addRomanEnds(std::u16string_view s, std::size_t p, std::size_t max, bool upperOnly,
                  Ends& out) {
  for (std::size_t i = p; i < s.size() && i - p < max && isRomanLetter(s[i], upperOnly); ++i) {
    out.push_back(i + 1);
  }
}

// Adds an end after each digit up to `max`. With a maximum of 4, "12345" gives ends 1 to 4, all
// followed by another digit, so "Chapter 12345" is turned down by the test on what follows.
void addDigitEnds(std::u16string_view s, std::size_t p, std::size_t max, Ends& out) {
  for (std::size_t i = p; i < s.size() && i - p < max && isAsciiDigit(s[i]); ++i) {
    out.push_back(i + 1);
  }
}

// Ends of a number at `p`: 1-4 digits, 1-12 Roman letters, or a number word.
Ends numberEnds(std::u16string_view s, std::u16string_view lower, std::size_t p) {
  Ends out;
  addDigitEnds(s, p, 4, out);
  addRomanEnds(s, p, 12, false, out);
  addWordEnds(lower, p, englishCardinals(), out);
  addWordEnds(lower, p, englishOrdinals(), out);
  addWordEnds(lower, p, frenchCardinals(), out);
  addWordEnds(lower, p, frenchOrdinals(), out);
  // "twenty-one" gives 6 for "twenty" and 10 for the compound. A hyphen or exactly one space may
  // join the two words.
  for (std::size_t e : wordEnds(lower, p, englishTens())) {
    out.push_back(e);
    if (e < lower.size() && (lower[e] == u'-' || lower[e] == u' ')) {
      addWordEnds(lower, e + 1, englishUnits(), out);
    }
  }
  // French units follow a hyphen or " et ", not a bare space. "vingt et un" gives 5, then 5 + 4 =
  // 9 as the start of "un", and so 11.
  for (std::size_t e : wordEnds(lower, p, frenchTens())) {
    out.push_back(e);
    if (e < lower.size() && lower[e] == u'-') addWordEnds(lower, e + 1, frenchUnits(), out);
    if (lower.substr(e, 4) == u" et ") addWordEnds(lower, e + 4, frenchUnits(), out);
  }
  return out;
}

// False at or past the end, so callers may pass an end equal to the size without a check of their
// own.
bool isWs(std::u16string_view s, std::size_t i) {
  return i < s.size() && markup_internal::isWhitespace(codePointAt(s, i));
}
std::size_t skipWs(std::u16string_view s, std::size_t i) {
  while (isWs(s, i)) i += markup_internal::codePointLength(s, i);
  return i;
}
bool isLetterAt(std::u16string_view s, std::size_t i) {
  return i < s.size() && markup_internal::isLetter(codePointAt(s, i));
}
bool isLetterOrDigitAt(std::u16string_view s, std::size_t i) {
  return i < s.size() && markup_internal::isLetterOrDigit(codePointAt(s, i));
}
bool isDash(char16_t c) { return c == u'\u2014' || c == u'\u2013' || c == u'-'; }

// The tail after a number: optionally "[" 1-3 digits "]", then the end, or ".",
// ":" or a dash with optional spaces and at most 60 units to the end.
bool isTitleTail(std::u16string_view s, std::size_t p) {
  if (p < s.size() && s[p] == u'[') {
    // Here q stops after at most three digits. "[3]" moves p behind the bracket; "[]" and "[1234]"
    // leave p on "[", which is no separator, and the tail is refused.
    std::size_t q = p + 1;
    while (q < s.size() && q - p <= 3 && isAsciiDigit(s[q])) ++q;
    if (q > p + 1 && q - p <= 4 && q < s.size() && s[q] == u']') p = q + 1;
  }
  if (p == s.size()) return true;
  std::size_t q = p;
  while (q < s.size() && s[q] == u' ') ++q;
  // A separator is required once there is more text: after "one" in "Chapter one two" the next
  // non-space is "t", so the tail fails.
  if (q == s.size() || !(s[q] == u'.' || s[q] == u':' || isDash(s[q]))) return false;
  ++q;
  while (q < s.size() && s[q] == u' ') ++q;
  return s.size() - q <= kTailMax;
}

// A word of `words`, whitespace, a number and a title tail: the whole title.
bool isWordNumberTitle(std::u16string_view s, std::u16string_view lower,
                       const std::vector<std::u16string>& words) {
  for (std::size_t w : wordEnds(lower, 0, words)) {
    if (!isWs(s, w)) continue;
    // Ends are tried until one fits. In "Chapitre vingt et un" the end after "vingt" leaves " et
    // un", which is no tail, but the end after "un" is the end of the title.
    for (std::size_t e : numberEnds(s, lower, skipWs(s, w))) {
      if (isTitleTail(s, e)) return true;
    }
  }
  return false;
}

// A word of `words` followed by whitespace and a number, or directly by Roman
// letters or digits, not followed by a letter or digit.
bool startsWithNumberedWord(std::u16string_view s, std::u16string_view lower,
                            const std::vector<std::u16string>& words) {
  // Shorter words of a list may match inside longer ones. For "Partie III", "part" leads to the
  // Roman letter "i" followed by "e" and fails, then "partie" succeeds.
  for (std::size_t w : wordEnds(lower, 0, words)) {
    Ends ends;
    if (isWs(s, w)) {
      ends = numberEnds(s, lower, skipWs(s, w));
    } else {
      addRomanEnds(s, w, 12, false, ends);
      // Digits attached to the word have no length limit, unlike the four that numberEnds takes
      // after whitespace.
      addDigitEnds(s, w, s.size(), ends);
    }
    for (std::size_t e : ends) {
      // This keeps ordinary words out: in "Particular" the letters "i" and "ic" after "part" look
      // Roman, but a letter follows each.
      if (!isLetterOrDigitAt(s, e)) return true;
    }
  }
  return false;
}

// An ordinal and a part word ("Deuxième partie", "Second book"); gives the ends.
Ends ordinalPartEnds(std::u16string_view s, std::u16string_view lower) {
  Ends out;
  // The part words are split by language so that "First partie" finds no match, while "Second" is
  // an ordinal in both lists.
  static const auto* frenchParts = new std::vector<std::u16string>(wordList({"partie", "livre"}));
  static const auto* englishParts = new std::vector<std::u16string>(wordList({"part", "book"}));
  for (std::size_t o : wordEnds(lower, 0, frenchOrdinals())) {
    if (isWs(s, o)) addWordEnds(lower, skipWs(s, o), *frenchParts, out);
  }
  for (std::size_t o : wordEnds(lower, 0, englishOrdinals())) {
    if (isWs(s, o)) addWordEnds(lower, skipWs(s, o), *englishParts, out);
  }
  return out;
}

// The title may stop at `e` or have a single full stop as its last character; "XIV." passes with e
// = 3.
bool isWholeOrDot(std::u16string_view s, std::size_t e) {
  return e == s.size() || (e + 1 == s.size() && s[e] == u'.');
}

// Ends of the standard-form Roman numeral prefixes at `p` made of `letters`
// ("IVXLCDM" with thousands, "IVXLC" without) and at most `maxHundreds` C.
Ends wellFormedRomanEnds(std::u16string_view s, std::size_t p, bool thousands) {
  Ends out;
  std::size_t end = p;
  while (end < s.size() && end - p < 20 && isRomanLetter(s[end], true)) ++end;
  // Each prefix is parsed afresh and kept if the parse uses it up, so "XIV" gives 1, 2 and 3,
  // while "IC" gives just 1 because "C" is left over.
  for (std::size_t e = p + 1; e <= end; ++e) {
    // Parse s[p, e) as M{0,4} (CM|CD|D?C{0,3}) (XC|XL|L?X{0,3}) (IX|IV|V?I{0,3}).
    std::u16string_view r = s.substr(p, e - p);
    std::size_t i = 0;
    auto take = [&](char16_t c, std::size_t max) {
      std::size_t n = 0;
      while (i < r.size() && r[i] == c && n < max) ++i, ++n;
    };
    auto group = [&](char16_t one, char16_t five, char16_t ten) {
      // The subtractive pairs come before the additive form; otherwise "IX" would lose its "I" to
      // take and the "X" would be left unread.
      if (r.substr(i, 2) == std::u16string{one, ten} ||
          r.substr(i, 2) == std::u16string{one, five}) {
        i += 2;
        return;
      }
      if (i < r.size() && r[i] == five) ++i;
      take(one, 3);
    };
    if (thousands) take(u'M', 4);
    if (thousands) {
      group(u'C', u'D', u'M');
    } else {
      // Without thousands, D and M are not accepted and C may stand up to three times, so "MCM"
      // has no end at all.
      take(u'C', 3);
    }
    group(u'X', u'L', u'C');
    group(u'I', u'V', u'X');
    if (i == r.size()) out.push_back(e);
  }
  return out;
}

// `s` is a view into the caller's title, which must outlive this value. `lower` owns its text and
// has to match `s` index for index, because ends found in one are read in the other.
struct Prepared {
  std::u16string_view s;
  std::u16string lower;
};
Prepared prepare(std::u16string_view title) {
  const std::u16string_view s = markup_internal::trim(title);
  return {s, lowerCase(s)};
}

}  // namespace

std::string_view chapterTitleKindName(ChapterTitleKind kind) {
  switch (kind) {
    case ChapterTitleKind::kPart:
      return "part";
    case ChapterTitleKind::kChapter:
      return "chapter";
    case ChapterTitleKind::kRoman:
      return "roman";
    // Leaves the switch and returns the empty string.
    case ChapterTitleKind::kNone:
      break;
  }
  return "";
}

// The whole trimmed title must fit one form, within 80 UTF-16 units. "Prologue: the start" is
// kNone, since a prologue word may be followed by nothing more than a final full stop.
ChapterTitleKind chapterTitleKind(std::u16string_view title) {
  const Prepared t = prepare(title);
  const std::u16string_view s = t.s;
  if (s.empty() || s.size() > kTitleMax) return ChapterTitleKind::kNone;
  for (std::size_t e : ordinalPartEnds(s, t.lower)) {
    if (isWholeOrDot(s, e)) return ChapterTitleKind::kPart;
  }
  if (isWordNumberTitle(s, t.lower, partWords())) return ChapterTitleKind::kPart;
  for (std::size_t e : wordEnds(t.lower, 0, prologueWords())) {
    if (isWholeOrDot(s, e)) return ChapterTitleKind::kChapter;
  }
  if (isWordNumberTitle(s, t.lower, chapterWords())) return ChapterTitleKind::kChapter;
  // A bare numeral must be in capitals and well formed, so "xiv" and "IC" are refused here
  // although numberEnds would take either after "Chapter".
  for (std::size_t e : wellFormedRomanEnds(s, 0, true)) {
    if (isWholeOrDot(s, e)) return ChapterTitleKind::kRoman;
  }
  return ChapterTitleKind::kNone;
}

// Parts do not count as chapters: "Part Two" gives false.
bool isChapterTitle(std::u16string_view title) {
  const ChapterTitleKind kind = chapterTitleKind(title);
  return kind == ChapterTitleKind::kChapter || kind == ChapterTitleKind::kRoman;
}

bool hasChapterLabel(std::u16string_view title) {
  const Prepared t = prepare(title);
  const std::u16string_view s = t.s;
  if (startsWithNumberedWord(s, t.lower, chapterWords())) return true;
  for (std::size_t e : wordEnds(t.lower, 0, shortPrologueWords())) {
    // A letter here means a longer word, as in "Prologues"; a space, a sign or a digit is
    // accepted.
    if (!isLetterAt(s, e)) return true;
  }
  for (std::size_t e : wellFormedRomanEnds(s, 0, false)) {
    // Must come before s[e] is read, since e may equal the size.
    if (e == s.size()) return true;
    const char16_t c = s[e];
    if (c == u'.' || c == u':') {
      // The sign has to be last or be followed by whitespace or a dash, so "C. Dupont" passes and
      // "C.Dupont" does not.
      if (e + 1 == s.size() || isWs(s, e + 1) || isDash(s[e + 1])) return true;
    }
    const std::size_t w = skipWs(s, e);
    if (w < s.size() && (s[w] == u'\u2014' || s[w] == u'\u2013')) return true;
    // A plain hyphen needs whitespace before it, or after it in the next test: "IV - Night" is a
    // label, "IV-Night" is not. The longer dashes above need none.
    if (w > e && w < s.size() && s[w] == u'-') return true;
    if (c == u'-' && isWs(s, e + 1)) return true;
  }
  return false;
}

bool hasPartLabel(std::u16string_view title) {
  const Prepared t = prepare(title);
  if (startsWithNumberedWord(t.s, t.lower, partWords())) return true;
  for (std::size_t e : ordinalPartEnds(t.s, t.lower)) {
    // Accepts "Première partie du voyage", where a space follows the part word, and refuses an end
    // inside a longer word.
    if (!isLetterAt(t.s, e)) return true;
  }
  return false;
}

bool isPrologueTitle(std::u16string_view title) {
  const Prepared t = prepare(title);
  for (std::size_t e : wordEnds(t.lower, 0, prologueWords())) {
    // Stricter than the test in hasChapterLabel, as a digit right after the word also fails.
    // "Prologos" fails for both "prolog" and "prologo", each being followed by a letter.
    if (!isLetterOrDigitAt(t.s, e)) return true;
  }
  return false;
}

// Looser than hasPartLabel and hasChapterLabel on Roman numerals, but it does not look for
// prologue words: "Epilogue of sorts" has a chapter label and still gives false here.
bool hasAnyLabel(std::u16string_view title) {
  if (hasPartLabel(title)) return true;
  const Prepared t = prepare(title);
  const std::u16string_view s = t.s;
  if (startsWithNumberedWord(s, t.lower, chapterWords())) return true;
  Ends ends;
  // One to eight capital Roman letters are enough, with no check that they form a numeral, so "IC"
  // and "MCM: a year" pass.
  addRomanEnds(s, 0, 8, true, ends);
  for (std::size_t e : ends) {
    // A full stop must touch the letters, while the end, a dash or a colon may come after
    // whitespace.
    if (e < s.size() && s[e] == u'.') return true;
    const std::size_t w = skipWs(s, e);
    if (w == s.size() || isDash(s[w]) || s[w] == u':') return true;
  }
  return false;
}

// The converted string is a temporary that lives until the call returns. That is long enough,
// because the result holds no view into it.
ChapterTitleKind chapterTitleKind(std::string_view utf8Title) {
  return chapterTitleKind(utf8ToUtf16(utf8Title));
}
bool isChapterTitle(std::string_view utf8Title) { return isChapterTitle(utf8ToUtf16(utf8Title)); }
bool hasChapterLabel(std::string_view utf8Title) { return hasChapterLabel(utf8ToUtf16(utf8Title)); }
bool hasPartLabel(std::string_view utf8Title) { return hasPartLabel(utf8ToUtf16(utf8Title)); }
bool isPrologueTitle(std::string_view utf8Title) { return isPrologueTitle(utf8ToUtf16(utf8Title)); }
bool hasAnyLabel(std::string_view utf8Title) { return hasAnyLabel(utf8ToUtf16(utf8Title)); }

}  // namespace velisk::model
