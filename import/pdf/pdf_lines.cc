// Positioned words into lines, and lines into headings and paragraphs.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "import/pdf.h"
#include "model/markup.h"

namespace velisk::import {
namespace {

std::u32string codePoints(std::string_view s) {
  std::u32string out;
  std::int32_t i = 0, n = static_cast<std::int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    out += static_cast<char32_t>(c < 0 ? 0xFFFD : c);
  }
  return out;
}

std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    char buf[4];
    std::int32_t len = 0;
    UBool error = false;
    U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
    if (!error) out.append(buf, static_cast<std::size_t>(len));
  }
  return out;
}

bool isSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool isLower(char32_t c) { return u_islower(static_cast<UChar32>(c)); }

std::size_t nonBlankCount(std::string_view s) {
  std::size_t n = 0;
  for (char32_t c : codePoints(s)) n += isSpace(c) ? 0 : 1;
  return n;
}

bool blank(std::string_view s) { return nonBlankCount(s) == 0; }

bool endsInSpace(std::string_view s) {
  if (s.empty()) return false;
  std::int32_t i = static_cast<std::int32_t>(s.size());
  UChar32 c;
  U8_PREV(s.data(), 0, i, c);
  return c >= 0 && isSpace(static_cast<char32_t>(c));
}

bool beginsWithSpace(std::string_view s) {
  if (s.empty()) return false;
  std::int32_t i = 0;
  UChar32 c;
  U8_NEXT(s.data(), i, static_cast<std::int32_t>(s.size()), c);
  return c >= 0 && isSpace(static_cast<char32_t>(c));
}

std::string trimmed(std::string_view s) {
  std::u32string cp = codePoints(s);
  std::size_t b = 0, e = cp.size();
  while (b < e && isSpace(cp[b])) ++b;
  while (e > b && isSpace(cp[e - 1])) --e;
  return utf8(std::u32string_view(cp).substr(b, e - b));
}

std::string lowered(std::string_view s) {
  std::u32string cp = codePoints(s);
  for (char32_t& c : cp) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return utf8(cp);
}

// A single blank for every run of white space, trimmed.
std::string collapsed(std::string_view s) {
  std::u32string out;
  bool gap = false;
  for (char32_t c : codePoints(s)) {
    if (isSpace(c)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += U' ';
    gap = false;
    out += c;
  }
  return utf8(out);
}

double roundedHalf(double size) { return std::round(size * 2) / 2; }

// The key with the largest total weight, the first one met on a tie.
template <typename Key>
Key dominant(const std::vector<std::pair<Key, double>>& weighed, Key fallback) {
  std::map<Key, double> totals;
  std::vector<Key> order;
  for (const auto& [key, weight] : weighed) {
    if (!totals.count(key)) order.push_back(key);
    totals[key] += weight;
  }
  Key best = fallback;
  double bestWeight = -1;
  for (const Key& key : order) {
    if (totals[key] > bestWeight) {
      best = key;
      bestWeight = totals[key];
    }
  }
  return best;
}

void appendRun(std::vector<PdfRun>& runs, std::string text, bool italic, bool bold) {
  if (!runs.empty() && runs.back().italic == italic && runs.back().bold == bold) {
    runs.back().text += text;
  } else {
    runs.push_back({std::move(text), italic, bold});
  }
}

PdfLine lineOf(std::vector<PdfItem> items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const PdfItem& a, const PdfItem& b) { return a.x < b.x; });
  PdfLine line;
  if (items.size() > 1 && items.back().str == "-") {
    items.pop_back();
    line.hyphenated = true;
  }
  line.y = items.front().y;
  line.x0 = items.front().x;
  bool x0Set = false, anyBold = false, allBold = true;
  std::string text;
  double right = -1e300;
  std::vector<std::pair<double, double>> sizes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    PdfItem& item = items[i];
    bool itemBlank = blank(item.str);
    if (!itemBlank) {
      if (!x0Set) line.x0 = item.x;
      x0Set = true;
      anyBold = anyBold || item.bold;
      allBold = allBold && item.bold;
      sizes.push_back({roundedHalf(item.size), static_cast<double>(codePoints(item.str).size())});
    }
    std::string str = item.str;
    if (str.ends_with("\xC2\xAD")) {
      str.resize(str.size() - 2);
      if (i + 1 == items.size()) line.hyphenated = true;
    }
    if (!text.empty() && item.x > right + 0.2 * item.size && !endsInSpace(text) &&
        !beginsWithSpace(str)) {
      line.runs.back().text += ' ';
      text += ' ';
    }
    text += str;
    appendRun(line.runs, str, item.italic, item.bold);
    right = std::max(right, item.x + item.width);
  }
  line.x1 = right;
  line.bold = anyBold && allBold;
  line.size = dominant<double>(sizes, roundedHalf(items.front().size));
  line.text = trimmed(text);
  return line;
}

// ---- Running heads and page numbers.

std::string normalisedCandidate(std::string_view text) {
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
  static const std::regex pattern(
      "^(page\\s*)?(-|\xE2\x80\x93|\xE2\x80\x94|\\s)*([0-9]+|[ivxlcdm]+)"
      "(\\s*(/|of|sur)\\s*[0-9]+)?(-|\xE2\x80\x93|\xE2\x80\x94|\\s)*$",
      std::regex::icase);
  return std::regex_match(text, pattern);
}

std::vector<std::size_t> candidateIndexes(std::size_t count) {
  std::vector<std::size_t> out;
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
  std::map<std::string, std::set<std::size_t>> pagesOf;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (std::size_t i : candidateIndexes(pages[p].size())) {
      pagesOf[normalisedCandidate(pages[p][i].text)].insert(p);
    }
  }
  std::size_t threshold = std::max<std::size_t>(
      2, static_cast<std::size_t>(std::ceil(0.3 * static_cast<double>(pages.size()))));
  std::vector<std::vector<bool>> dropped;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    dropped.emplace_back(pages[p].size(), false);
    for (std::size_t i : candidateIndexes(pages[p].size())) {
      const PdfLine& line = pages[p][i];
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
  double body = 0, left = 0, right = 0, gap = 0;
};

Layout layoutOf(const std::vector<std::vector<PdfLine>>& pages,
                const std::vector<std::vector<bool>>& dropped, double body) {
  Layout layout;
  layout.body = body;
  std::vector<std::pair<long, double>> lefts;
  std::vector<double> rights, gaps;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const PdfLine* previous = nullptr;
    for (std::size_t i = 0; i < pages[p].size(); ++i) {
      const PdfLine& line = pages[p][i];
      if (dropped[p][i] || std::abs(line.size - body) > 0.1 * body) continue;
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

// Runs of letters, with hyphens between letters kept, lower-cased.
void addWords(std::string_view text, std::set<std::u32string>& words) {
  std::u32string cp = codePoints(lowered(text)), word;
  for (std::size_t i = 0; i <= cp.size(); ++i) {
    char32_t c = i < cp.size() ? cp[i] : U' ';
    bool inner = c == U'-' && !word.empty() && i + 1 < cp.size() && isLetter(cp[i + 1]);
    if (isLetter(c) || inner) {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
}

bool endsSentence(std::string_view text) {
  for (std::string_view end : {".", "!", "?", "\xE2\x80\xA6", ":", ";", "\xE2\x80\x9D", "\"",
                               "\xE2\x80\x99", "\xC2\xBB", ")", "]"}) {
    if (text.ends_with(end)) return true;
  }
  return false;
}

struct Block {
  bool heading = false;
  std::string text;
  double size = 0, y = 0;
  std::size_t page = 0;
  std::vector<PdfRun> runs;
};

std::u32string lower32(std::u32string s) {
  for (char32_t& c : s) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return s;
}

// The joint between a paragraph's text and the next line's text.
std::string joint(std::u32string& before, const std::u32string& after, bool hyphenated,
                  const std::set<std::u32string>& words) {
  bool endsLetter = !before.empty() && isLetter(before.back());
  bool startsLower = !after.empty() && isLower(after.front());
  if (hyphenated && endsLetter && startsLower) return "";
  if (before.empty()) return " ";
  char32_t last = before.back();
  if (last != U'-' && last != U'\u2013' && last != U'\u2014') return " ";
  if (last == U'-' && startsLower) {
    std::size_t b = before.size() - 1;
    while (b > 0 && isLetter(before[b - 1])) --b;
    std::size_t e = 0;
    while (e < after.size() && isLetter(after[e]) && isLower(after[e])) ++e;
    std::u32string head = before.substr(b, before.size() - 1 - b), tail = after.substr(0, e);
    if (!head.empty() && words.count(lower32(head + tail)) &&
        !words.count(lower32(head + U"-" + tail))) {
      before.pop_back();
    }
  }
  return "";
}

void continueParagraph(Block& block, const PdfLine& line, bool hyphenated,
                       const std::set<std::u32string>& words) {
  std::vector<PdfRun> runs = line.runs;
  while (!block.runs.empty()) {
    std::string t = block.runs.back().text;
    std::u32string cp = codePoints(t);
    while (!cp.empty() && isSpace(cp.back())) cp.pop_back();
    block.runs.back().text = utf8(cp);
    if (!cp.empty()) break;
    block.runs.pop_back();
  }
  while (!runs.empty()) {
    std::u32string cp = codePoints(runs.front().text);
    std::size_t b = 0;
    while (b < cp.size() && isSpace(cp[b])) ++b;
    runs.front().text = utf8(std::u32string_view(cp).substr(b));
    if (!runs.front().text.empty()) break;
    runs.erase(runs.begin());
  }
  if (runs.empty()) return;
  if (block.runs.empty()) {
    block.runs = std::move(runs);
    return;
  }
  std::u32string before = codePoints(block.runs.back().text);
  std::string glue = joint(before, codePoints(runs.front().text), hyphenated, words);
  block.runs.back().text = utf8(before) + glue;
  for (PdfRun& run : runs) appendRun(block.runs, std::move(run.text), run.italic, run.bold);
}

std::string blockMarkdown(const Block& block) {
  if (block.heading) return "# " + collapsed(block.text);
  std::vector<model::ImportedRun> runs;
  for (const PdfRun& run : block.runs)
    runs.push_back({model::utf8ToUtf16(run.text), run.italic, run.bold});
  return collapsed(model::utf16ToUtf8(model::markupFromRuns(runs)));
}

}  // namespace

void styleFromFontName(std::string_view fontName, bool& bold, bool& italic) {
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
  std::erase_if(items, [](const PdfItem& item) { return item.str.empty(); });
  std::stable_sort(items.begin(), items.end(), [](const PdfItem& a, const PdfItem& b) {
    return a.y != b.y ? a.y > b.y : a.x < b.x;
  });
  std::vector<PdfLine> lines;
  std::vector<PdfItem> current;
  for (PdfItem& item : items) {
    if (!current.empty() && current.front().y - item.y > std::max(1.0, 0.35 * item.size)) {
      lines.push_back(lineOf(std::move(current)));
      current.clear();
    }
    current.push_back(std::move(item));
  }
  if (!current.empty()) lines.push_back(lineOf(std::move(current)));
  return lines;
}

PdfMarkdown pdfLinesToMarkdown(const std::vector<std::vector<PdfLine>>& pages) {
  std::vector<std::pair<double, double>> sizes;
  std::set<std::u32string> words;
  for (const auto& page : pages) {
    for (const PdfLine& line : page) {
      sizes.push_back({line.size, static_cast<double>(codePoints(line.text).size())});
      addWords(line.text, words);
    }
  }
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
      double gap = previous && previousPage == p ? previous->y - line.y : 0;
      bool centred = line.x0 > layout.left + 2 * body && line.x1 < layout.right - 2 * body;
      bool heading = line.size >= 1.2 * body || (line.bold && codePoints(line.text).size() <= 60 &&
                                                 (centred || gap > 1.5 * layout.gap));
      Block* last = blocks.empty() ? nullptr : &blocks.back();
      if (heading) {
        if (last && last->heading && std::abs(last->size - line.size) <= 0.5 && last->page == p &&
            last->y - line.y < 1.8 * line.size) {
          last->text += " " + line.text;
          last->y = line.y;
        } else {
          blocks.push_back({true, line.text, line.size, line.y, p, {}});
        }
      } else {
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
    if (text.empty() || text == "#" || text == "# ") continue;
    if (!out.md.empty()) out.md += "\n\n";
    out.md += text;
    out.headings += block.heading ? 1 : 0;
  }
  if (!out.md.empty()) out.md += "\n";
  return out;
}

}  // namespace velisk::import
