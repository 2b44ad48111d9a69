// Positioned words into lines, and lines into headings and paragraphs.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <unordered_set>

#include "import/pdf.h"
#include "model/markup.h"

namespace velisk::import {
namespace {

// Rebuilds Markdown from positioned words in two stages. First, pageLines sorts one page's items
// from the top down, groups them by height and has lineOf join each group into a line. Then
// pdfLinesToMarkdown takes the lines of the whole book, because the body size, the repeated heads,
// the margins and the usual line gap are measured across pages, in that order, each step using the
// one before. Last, the kept lines are gathered into heading and paragraph blocks and written out.
// Heights grow upwards, so a gap is the earlier line's y minus the later one's.
char32_t decodeAt(std::string_view s, std::size_t& i) {
  std::int32_t at = static_cast<std::int32_t>(i), n = static_cast<std::int32_t>(s.size());
  UChar32 cp;
  // U8_NEXT moves past a broken sequence too and reports it as a negative value, so loops over
  // damaged text still advance.
  U8_NEXT(s.data(), at, n, cp);
  i = static_cast<std::size_t>(at);
  return static_cast<char32_t>(cp < 0 ? 0xFFFD : cp);
}

// The code point at byte `i` of `s` (U+FFFD for a broken sequence), `i`
// moved past it; ASCII, nearly all of a book, without a call.
inline char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  // There is no bounds check: `i` must be below the size of `s`.
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  return decodeAt(s, i);
}

bool isAscii(std::string_view s) {
  // The bytes are OR-ed together, so the top bit survives if one byte has it. Empty text counts as
  // ASCII.
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// The code point that ends at byte `end` of `s`, `end` moved before it.
char32_t previousCodePoint(std::string_view s, std::size_t& end) {
  // `end` must be above zero, as the byte before it is read at once.
  auto c = static_cast<unsigned char>(s[end - 1]);
  if (c < 0x80) {
    --end;
    return c;
  }
  std::int32_t at = static_cast<std::int32_t>(end);
  UChar32 cp;
  U8_PREV(s.data(), 0, at, cp);
  end = static_cast<std::size_t>(at);
  return static_cast<char32_t>(cp < 0 ? 0xFFFD : cp);
}

void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  char buf[4];
  std::int32_t len = 0;
  UBool error = false;
  // A surrogate or a value above U+10FFFF sets the error flag, and nothing is appended.
  U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
  if (!error) out.append(buf, static_cast<std::size_t>(len));
}

bool isSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  // This includes the no-break space, which is therefore trimmed and collapsed like an ordinary
  // blank.
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}
bool isLetter(char32_t c) {
  // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 0x61, while '[' (0x5B)
  // becomes 0x7B, just past 'z'.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_isalpha(static_cast<UChar32>(c));
}
bool isLower(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_islower(static_cast<UChar32>(c));
}
char32_t lowerOf(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

std::size_t codePointCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) nextCodePoint(s, i);
  return n;
}

bool blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (!isSpace(nextCodePoint(s, i))) return false;
  }
  return true;
}

bool endsInSpace(std::string_view s) {
  std::size_t end = s.size();
  return end > 0 && isSpace(previousCodePoint(s, end));
}

bool beginsWithSpace(std::string_view s) {
  std::size_t i = 0;
  return !s.empty() && isSpace(nextCodePoint(s, i));
}

// Bytes of `s` without its leading white space.
std::size_t leadingSpaceBytes(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    if (!isSpace(nextCodePoint(s, i))) return at;
  }
  return i;
}

// Length of `s` without its trailing white space.
std::size_t withoutTrailingSpace(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // The position is kept before stepping back, because the step has already passed the character
    // when it proves not to be a space.
    std::size_t at = end;
    if (!isSpace(previousCodePoint(s, end))) return at;
  }
  return 0;
}

// Every broken sequence becomes U+FFFD, as the code points are read.
std::string cleaned(std::string_view s) {
  if (isAscii(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) appendCodePoint(out, nextCodePoint(s, i));
  return out;
}

std::string trimmed(std::string_view s) {
  std::size_t b = leadingSpaceBytes(s);
  std::string_view rest = s.substr(b);
  return cleaned(rest.substr(0, withoutTrailingSpace(rest)));
}

// `s` lower-cased into `out` (its old text replaced).
void lowerInto(std::string& out, std::string_view s) {
  // `s` must not view `out`, whose text is gone from here on.
  out.clear();
  if (isAscii(s)) {
    out.assign(s);
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return;
  }
  for (std::size_t i = 0; i < s.size();) appendCodePoint(out, lowerOf(nextCodePoint(s, i)));
}

std::string lowered(std::string_view s) {
  std::string out;
  lowerInto(out, s);
  return out;
}

// A single blank for every run of white space, trimmed.
std::string collapsed(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t word = i;  // the next run of text, copied whole when it is sound
    bool sound = true;
    while (i < s.size()) {
      std::size_t at = i;
      char32_t c = nextCodePoint(s, i);
      if (isSpace(c)) {
        i = at;
        break;
      }
      // A genuine U+FFFD in the text also clears the flag; cleaning then gives the same text back,
      // at the cost of a copy.
      sound = sound && c != 0xFFFD;
    }
    if (i > word) {
      // The blank goes in front of a word rather than after it, so outer white space leaves
      // nothing behind: " a  b " gives "a b".
      if (!out.empty()) out += ' ';
      if (sound) {
        out.append(s.substr(word, i - word));
      } else {
        out += cleaned(s.substr(word, i - word));
      }
    }
    while (i < s.size()) {
      std::size_t at = i;
      if (!isSpace(nextCodePoint(s, i))) {
        i = at;
        break;
      }
    }
  }
  return out;
}

double roundedHalf(double size) { return std::round(size * 2) / 2; }

// The key with the largest total weight, the first one met on a tie. A line
// has a few keys, found by a scan; past 16 a map finds them.
template <typename Key>
Key dominant(const std::vector<std::pair<Key, double>>& weighed, Key fallback) {
  constexpr std::size_t kScanned = 16;
  std::vector<std::pair<Key, double>> totals;  // in the order first met
  std::map<Key, std::size_t> where;
  for (const auto& [key, weight] : weighed) {
    // An index equal to the size means that the key has not been met yet.
    std::size_t at = totals.size();
    if (totals.size() < kScanned) {
      for (std::size_t i = 0; i < totals.size(); ++i) {
        if (totals[i].first == key) at = i;
      }
    } else if (auto found = where.find(key); found != where.end()) {
      at = found->second;
    }
    if (at == totals.size()) {
      totals.push_back({key, 0});
      if (totals.size() == kScanned) {
        // The sixteenth key moves all those found so far into the map, since later lookups no
        // longer scan the list.
        for (std::size_t i = 0; i < totals.size(); ++i) where[totals[i].first] = i;
      } else if (totals.size() > kScanned) {
        where[key] = at;
      }
    }
    totals[at].second += weight;
  }
  Key best = fallback;
  double bestWeight = -1;
  for (const auto& [key, total] : totals) {
    // Only a larger total replaces the best, which keeps the earlier key on a tie. Starting from
    // -1 lets a total of zero win, so the fallback is left for an empty list.
    if (total > bestWeight) {
      best = key;
      bestWeight = total;
    }
  }
  return best;
}

// Neighbouring runs of the same style are merged, so a new run starts only where italic or bold
// changes.
void appendRun(std::vector<PdfRun>& runs, std::string_view text, bool italic, bool bold) {
  if (!runs.empty() && runs.back().italic == italic && runs.back().bold == bold) {
    runs.back().text += text;
  } else {
    runs.push_back({std::string(text), italic, bold});
  }
}

// One line from its items (pointers, so that sorting moves no text).
PdfLine lineOf(std::vector<const PdfItem*> items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const PdfItem* a, const PdfItem* b) { return a->x < b->x; });
  PdfLine line;
  // A lone "-" at the right end is taken as a line-end hyphen: it leaves the text and is
  // remembered in the flag. A line that is nothing but "-" keeps it, as at least one item must
  // remain for the reads of front() below.
  if (items.size() > 1 && items.back()->str == "-") {
    items.pop_back();
    line.hyphenated = true;
  }
  line.y = items.front()->y;
  line.x0 = items.front()->x;
  bool x0Set = false, anyBold = false, allBold = true;
  std::string text;
  double right = -1e300;
  std::vector<std::pair<double, double>> sizes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PdfItem& item = *items[i];
    // Blank items still add their text, but have no say in the left edge, the boldness or the size
    // of the line.
    bool itemBlank = blank(item.str);
    if (!itemBlank) {
      if (!x0Set) line.x0 = item.x;
      x0Set = true;
      anyBold = anyBold || item.bold;
      allBold = allBold && item.bold;
      // Sizes are weighed by characters, so one large initial does not outvote the words after it.
      sizes.push_back({roundedHalf(item.size), static_cast<double>(codePointCount(item.str))});
    }
    std::string_view str = item.str;
    // A soft hyphen is removed from the end of any item, but marks the line as hyphenated only on
    // the last one.
    if (str.ends_with("\xC2\xAD")) {
      str.remove_suffix(2);
      if (i + 1 == items.size()) line.hyphenated = true;
    }
    // A gap wider than a fifth of the font size stands for a blank. At size 10 with the text so
    // far ending at 100, an item at 101.5 is joined directly and one at 103 gets a blank.
    if (!text.empty() && item.x > right + 0.2 * item.size && !endsInSpace(text) &&
        !beginsWithSpace(str)) {
      line.runs.back().text += ' ';
      text += ' ';
    }
    text += str;
    appendRun(line.runs, str, item.italic, item.bold);
    // The furthest edge is kept, so a short item lying over a long one does not pull the end back
    // and produce a false gap.
    right = std::max(right, item.x + item.width);
  }
  line.x1 = right;
  // Without anyBold, a line of blank items alone would count as bold.
  line.bold = anyBold && allBold;
  line.size = dominant<double>(sizes, roundedHalf(items.front()->size));
  // Only this text is trimmed and cleaned; the runs keep their outer blanks, which
  // continueParagraph removes when it joins lines.
  line.text = trimmed(text);
  return line;
}

// ---- Running heads and page numbers.

std::string normalisedCandidate(std::string_view text) {
  // Each run of digits becomes one '#', so "Page 9" and "page 12" share the key "page #" and a
  // numbered running head is seen as repeated.
  std::string low = lowered(text), out;
  for (std::size_t i = 0; i < low.size(); ++i) {
    if (low[i] >= '0' && low[i] <= '9') {
      while (i + 1 < low.size() && low[i + 1] >= '0' && low[i + 1] <= '9') ++i;
      out += '#';
    } else {
      out += low[i];
    }
  }
  return collapsed(out);
}

bool looksLikePageNumber(const std::string& text) {
  // Matches such lines as "12", "- xiv -" and "page 3 of 10". The expression works on bytes, so
  // the longer dashes are alternatives instead of members of a character class.
  static const std::regex pattern(
      "^(page\\s*)?(-|\xE2\x80\x93|\xE2\x80\x94|\\s)*([0-9]+|[ivxlcdm]+)"
      "(\\s*(/|of|sur)\\s*[0-9]+)?(-|\xE2\x80\x93|\xE2\x80\x94|\\s)*$",
      std::regex::icase);
  return std::regex_match(text, pattern);
}

std::vector<std::size_t> candidateIndexes(std::size_t count) {
  std::vector<std::size_t> out;
  // Up to four lines are all candidates; from five on, the first two and last two cannot overlap.
  if (count <= 4) {
    for (std::size_t i = 0; i < count; ++i) out.push_back(i);
  } else {
    out = {0, 1, count - 2, count - 1};
  }
  return out;
}

// Per page, per line: dropped as a running head or a page number.
std::vector<std::vector<bool>> droppedLines(const std::vector<std::vector<PdfLine>>& pages,
                                            double bodySize) {
  // Sets of page numbers, so a line that occurs twice on one page counts once.
  std::map<std::string, std::set<std::size_t>> pagesOf;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (std::size_t i : candidateIndexes(pages[p].size())) {
      pagesOf[normalisedCandidate(pages[p][i].text)].insert(p);
    }
  }
  // Nearly a third of the pages must share the line, and never fewer than two: 5 pages need 2, and
  // 25 pages need 8.
  std::size_t threshold = std::max<std::size_t>(
      2, static_cast<std::size_t>(std::ceil(0.3 * static_cast<double>(pages.size()))));
  std::vector<std::vector<bool>> dropped;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    dropped.emplace_back(pages[p].size(), false);
    for (std::size_t i : candidateIndexes(pages[p].size())) {
      const PdfLine& line = pages[p][i];
      // Text clearly larger than the body is kept even when it repeats or is only a number, as a
      // chapter title at the top of a page may be.
      if (line.size > 1.05 * bodySize) continue;
      bool repeated =
          pages.size() > 1 && pagesOf[normalisedCandidate(line.text)].size() >= threshold;
      dropped[p][i] = repeated || looksLikePageNumber(trimmed(line.text));
    }
  }
  return dropped;
}

// ---- Headings and paragraphs.

struct Layout {
  // The body font size, the commonest left edge, a right edge that few lines pass, and the median
  // distance between lines.
  double body = 0, left = 0, right = 0, gap = 0;
};

Layout layoutOf(const std::vector<std::vector<PdfLine>>& pages,
                const std::vector<std::vector<bool>>& dropped, double body) {
  Layout layout;
  layout.body = body;
  std::vector<std::pair<long, double>> lefts;
  std::vector<double> rights, gaps;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Starts afresh on each page, since heights on two pages cannot be compared.
    const PdfLine* previous = nullptr;
    for (std::size_t i = 0; i < pages[p].size(); ++i) {
      const PdfLine& line = pages[p][i];
      // Only kept lines within 10% of the body size are measured, so headings and notes in small
      // type do not shift the margins.
      if (dropped[p][i] || std::abs(line.size - body) > 0.1 * body) continue;
      // Whole units let 71.8 and 72.3 vote together for 72.
      lefts.push_back({std::lround(line.x0), 1.0});
      rights.push_back(line.x1);
      if (previous) gaps.push_back(previous->y - line.y);
      previous = &line;
    }
  }
  layout.left = static_cast<double>(dominant<long>(lefts, 0));
  std::sort(rights.begin(), rights.end());
  layout.right = rights.empty()
                     ? 0
                     : rights[static_cast<std::size_t>(0.95 * static_cast<double>(rights.size()))];
  std::sort(gaps.begin(), gaps.end());
  layout.gap = gaps.empty() ? 1.2 * body : gaps[gaps.size() / 2];
  return layout;
}

// Every run of letters in the book's lines, with hyphens between letters
// kept, lower-cased: what a line-end hyphen is weighed against. Gathered on
// the first hyphen that needs it, as most books have none.
class BookWords {
 public:
  // Holds a reference, so the pages must outlive this object and stay unchanged until the words
  // are gathered.
  explicit BookWords(const std::vector<std::vector<PdfLine>>& pages) : pages_(pages) {}

  // `word` must already be lower-cased, as the stored words are.
  bool contains(const std::string& word) {
    if (!gathered_) gather();
    return words_.count(word) > 0;
  }

 private:
  void gather() {
    gathered_ = true;
    for (const auto& page : pages_) {
      for (const PdfLine& line : page) add(line.text);
    }
  }

  void add(std::string_view text) {
    std::size_t start = 0;  // where the current word began
    bool inWord = false;
    // Runs one turn beyond the last byte, so that a word reaching the end of the text is stored
    // too.
    for (std::size_t i = 0; i <= text.size();) {
      std::size_t at = i;
      bool letter = false;
      if (i < text.size()) {
        char32_t c = nextCodePoint(text, i);
        letter = isLetter(c);
        if (!letter && c == U'-' && inWord && i < text.size()) {
          // Looks ahead without moving `i`. With a letter on both sides the hyphen stays in the
          // word: "well-known" is stored whole, not as "well" and "known".
          std::size_t peek = i;
          letter = isLetter(nextCodePoint(text, peek));
        }
      } else {
        ++i;  // the end of the text ends the last word
      }
      if (letter && !inWord) start = at;
      if (!letter && inWord) {
        lowerInto(key_, text.substr(start, at - start));
        if (!words_.count(key_)) words_.insert(key_);  // most words are met before
      }
      inWord = letter;
    }
  }

  const std::vector<std::vector<PdfLine>>& pages_;
  bool gathered_ = false;
  std::unordered_set<std::string> words_;
  std::string key_;
};

// Closing quotes and brackets count as an end, and so do a colon and a semicolon. The caller also
// requires a short line before it starts a new paragraph.
bool endsSentence(std::string_view text) {
  for (std::string_view end : {".", "!", "?", "\xE2\x80\xA6", ":", ";", "\xE2\x80\x9D", "\"",
                               "\xE2\x80\x99", "\xC2\xBB", ")", "]"}) {
    if (text.ends_with(end)) return true;
  }
  return false;
}

// A heading collects its words in `text`, a paragraph in `runs`. `y` follows the last line of a
// heading as lines join it, but stays at the first line of a paragraph.
struct Block {
  bool heading = false;
  std::string text;
  double size = 0, y = 0;
  std::size_t page = 0;
  std::vector<PdfRun> runs;
};

// The joint between a paragraph's text and the next line's text; `before`
// loses a line-end hyphen when the joined word is the one the book uses.
std::string joint(std::string& before, std::string_view after, bool hyphenated, BookWords& words) {
  std::size_t end = before.size(), first = 0;
  char32_t last = end > 0 ? previousCodePoint(before, end) : 0;
  char32_t initial = after.empty() ? 0 : nextCodePoint(after, first);
  bool endsLetter = !before.empty() && isLetter(last);
  bool startsLower = !after.empty() && isLower(initial);
  // The hyphen was already taken off by lineOf, so "exam" and "ple" meet with nothing between
  // them.
  if (hyphenated && endsLetter && startsLower) return "";
  if (before.empty()) return " ";
  if (last != U'-' && last != U'\u2013' && last != U'\u2014') return " ";
  // For "foot-" and "note" the hyphen goes only if the book has "footnote" and lacks "foot-note";
  // with neither or both found, it stays.
  if (last == U'-' && startsLower) {
    std::size_t b = end;  // the letters before the hyphen begin at b
    while (b > 0) {
      std::size_t at = b;
      if (!isLetter(previousCodePoint(before, at))) break;
      b = at;
    }
    std::size_t e = 0;
    while (e < after.size()) {
      std::size_t at = e;
      char32_t c = nextCodePoint(after, at);
      // Stops at the first character that is not a small letter, so "note," is looked up as
      // "note".
      if (!isLetter(c) || !isLower(c)) break;
      e = at;
    }
    std::string_view head = std::string_view(before).substr(b, end - b), tail = after.substr(0, e);
    if (!head.empty()) {
      std::string joined = lowered(std::string(head) + std::string(tail));
      std::string hyphened = lowered(std::string(head) + "-" + std::string(tail));
      if (words.contains(joined) && !words.contains(hyphened)) before.pop_back();
    }
  }
  return "";
}

void continueParagraph(Block& block, const PdfLine& line, bool hyphenated, BookWords& words) {
  // Drops trailing blanks, and runs made only of them, so that joint sees the last real character.
  while (!block.runs.empty()) {
    std::string& text = block.runs.back().text;
    text.resize(withoutTrailingSpace(text));
    if (!text.empty()) break;
    block.runs.pop_back();
  }
  std::size_t from = 0;  // the line's first run with text
  std::string firstText;
  for (; from < line.runs.size(); ++from) {
    std::string_view text = line.runs[from].text;
    firstText = std::string(text.substr(leadingSpaceBytes(text)));
    if (!firstText.empty()) break;
  }
  if (from == line.runs.size()) return;
  if (block.runs.empty()) {
    block.runs.push_back({firstText, line.runs[from].italic, line.runs[from].bold});
  } else {
    // The right side is evaluated first: joint may remove the hyphen from this same text, and its
    // result is then added after the removal.
    block.runs.back().text += joint(block.runs.back().text, firstText, hyphenated, words);
    appendRun(block.runs, firstText, line.runs[from].italic, line.runs[from].bold);
  }
  for (std::size_t r = from + 1; r < line.runs.size(); ++r) {
    const PdfRun& run = line.runs[r];
    appendRun(block.runs, run.text, run.italic, run.bold);
  }
}

std::string blockMarkdown(const Block& block) {
  // Font size decides only whether a block is a heading, not its depth, so each one gets a single
  // mark.
  if (block.heading) return "# " + collapsed(block.text);
  std::vector<model::ImportedRun> runs;
  for (const PdfRun& run : block.runs)
    runs.push_back({model::utf8ToUtf16(run.text), run.italic, run.bold});
  return collapsed(model::utf16ToUtf8(model::markupFromRuns(runs)));
}

}  // namespace

void styleFromFontName(std::string_view fontName, bool& bold, bool& italic) {
  // Skips a subset prefix: "ABCDEF+Times-BoldItalic" is judged by "Times-BoldItalic". Both flags
  // are overwritten, whatever they held before.
  if (std::size_t plus = fontName.find('+'); plus != std::string_view::npos) {
    fontName.remove_prefix(plus + 1);
  }
  std::string low;
  for (char c : fontName) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](std::string_view s) { return low.find(s) != std::string::npos; };
  bold = has("bold") || has("black") || has("heavy") || has("semibold") || has("demibold");
  italic = has("italic") || has("oblique");
}

std::vector<PdfLine> pageLines(std::vector<PdfItem> items) {
  // These pointers refer to the by-value `items`, which lives until the return; the finished lines
  // hold their own text.
  std::vector<const PdfItem*> order;
  order.reserve(items.size());
  for (const PdfItem& item : items) {
    if (!item.str.empty()) order.push_back(&item);
  }
  std::stable_sort(order.begin(), order.end(), [](const PdfItem* a, const PdfItem* b) {
    return a->y != b->y ? a->y > b->y : a->x < b->x;
  });
  std::vector<PdfLine> lines;
  std::vector<const PdfItem*> current;
  for (const PdfItem* item : order) {
    // Compared with the line's first item, not its latest, so small steps cannot chain two lines
    // together. At size 10 the limit is 3.5: a word 3 lower stays, one 12 lower starts a new line.
    if (!current.empty() && current.front()->y - item->y > std::max(1.0, 0.35 * item->size)) {
      lines.push_back(lineOf(std::move(current)));
      // A moved-from vector has no promised content, so it is emptied before reuse.
      current.clear();
    }
    current.push_back(item);
  }
  if (!current.empty()) lines.push_back(lineOf(std::move(current)));
  return lines;
}

PdfMarkdown pdfLinesToMarkdown(const std::vector<std::vector<PdfLine>>& pages) {
  std::vector<std::pair<double, double>> sizes;
  for (const auto& page : pages) {
    for (const PdfLine& line : page) {
      sizes.push_back({line.size, static_cast<double>(codePointCount(line.text))});
    }
  }
  BookWords words(pages);
  double body = dominant<double>(sizes, 0);
  std::vector<std::vector<bool>> dropped = droppedLines(pages, body);
  Layout layout = layoutOf(pages, dropped, body);
  std::vector<Block> blocks;
  const PdfLine* previous = nullptr;
  std::size_t previousPage = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (std::size_t i = 0; i < pages[p].size(); ++i) {
      const PdfLine& line = pages[p][i];
      if (dropped[p][i] || line.text.empty()) continue;
      // Zero on the first kept line of a page, so a gap there makes neither a heading nor a new
      // paragraph, and a paragraph can run on across the page break.
      double gap = previous && previousPage == p ? previous->y - line.y : 0;
      bool centred = line.x0 > layout.left + 2 * body && line.x1 < layout.right - 2 * body;
      // With a body size of 10 and a usual gap of 12, a line of size 12 is a heading; a smaller
      // bold one needs at most 60 characters and either centring or more than 18 above it.
      bool heading = line.size >= 1.2 * body || (line.bold && codePointCount(line.text) <= 60 &&
                                                 (centred || gap > 1.5 * layout.gap));
      Block* last = blocks.empty() ? nullptr : &blocks.back();
      if (heading) {
        // Joins the lines of one long heading: at size 18 the next line must be less than 32.4
        // lower, on the same page and within half a point in size.
        if (last && last->heading && std::abs(last->size - line.size) <= 0.5 && last->page == p &&
            last->y - line.y < 1.8 * line.size) {
          last->text += " " + line.text;
          last->y = line.y;
        } else {
          blocks.push_back({true, line.text, line.size, line.y, p, {}});
        }
      } else {
        // With margins 72 and 520, body 10 and gap 12, a paragraph begins after a gap above 17.4,
        // at an indent beyond 78, or when the previous line ended a sentence before 408.
        bool fresh = !last || last->heading || !previous || gap > 1.45 * layout.gap ||
                     line.x0 > layout.left + 0.6 * body ||
                     (previous->x1 < layout.right - 0.25 * (layout.right - layout.left) &&
                      endsSentence(previous->text));
        if (fresh) blocks.push_back({false, "", line.size, line.y, p, {}});
        continueParagraph(blocks.back(), line, previous && previous->hyphenated, words);
      }
      previous = &line;
      previousPage = p;
    }
  }
  PdfMarkdown out;
  for (const Block& block : blocks) {
    std::string text = blockMarkdown(block);
    // Skipped before the count, so `headings` covers only the headings that are written.
    if (text.empty() || text == "#" || text == "# ") continue;
    if (!out.md.empty()) out.md += "\n\n";
    out.md += text;
    out.headings += block.heading ? 1 : 0;
  }
  if (!out.md.empty()) out.md += "\n";
  return out;
}

}  // namespace velisk::import
