// Emphasis parsing: single "*" or "_" delimiters with the flanking rules, paired
// with a stack, one line at a time, in one linear pass; and the hidden and italic
// masks derived from the spans.
#include "markup/emphasis_core.h"

#include <algorithm>

#include "markup/char_class.h"
#include "markup/text_util.h"

namespace velisk::model::markup_internal {
namespace {

// Lets callers return before any mask is built. An escaping backslash is hidden only in front of a
// marker, so a text without markers has nothing to hide either.
bool holdsMarker(std::u16string_view text) {
  for (char16_t c : text) {
    if (c == u'*' || c == u'_') return true;
  }
  return false;
}

bool wsOrNone(char32_t c) { return c == kNoChar || isWhitespace(c); }
bool punct(char32_t c) { return c != kNoChar && isPunctOrSymbol(c); }

// An opener still waiting for its closer. The stack holds those of the current line only.
struct Delimiter {
  std::size_t position;
  char16_t marker;
};

// Parses the delimiter at `i` of the line [lineStart, lineEnd) and returns where
// scanning goes on.
std::size_t parseDelimiter(std::u16string_view text, std::size_t i, std::size_t lineStart,
                           std::size_t lineEnd, const std::vector<std::uint8_t>& prot,
                           std::vector<Delimiter>& stack, std::vector<EmphasisSpan>& out) {
  const char16_t c = text[i];
  const bool anyProtected = !prot.empty();
  // Escaped by an odd number of backslashes; each run of backslashes is read
  // once, for the one character after it.
  std::size_t backslashes = 0;
  while (i - backslashes > lineStart && text[i - backslashes - 1] == u'\\') ++backslashes;
  // Only this one character is skipped, so a marker right after an escaped one is still examined
  // on its own.
  if ((backslashes & 1) != 0 || (anyProtected && prot[i] != 0)) return i + 1;
  std::size_t j = i + 1;
  while (j < lineEnd && text[j] == c && !(anyProtected && prot[j] != 0)) ++j;
  // A run of two or more is literal and skipped whole, so "**a**" yields no span.
  if (j - i != 1) return j;
  const char32_t before = i == lineStart ? kNoChar : codePointBefore(text, i);
  const char32_t after = j == lineEnd ? kNoChar : codePointAt(text, j);
  const bool left = isLeftFlanking(before, after);
  const bool right = isRightFlanking(before, after);
  bool canOpen = left;
  bool canClose = right;
  // An underscore inside a word flanks on both sides and may neither open nor close, which keeps
  // "snake_case_word" literal. A neighbouring punctuation character lifts the ban on that side.
  if (c == u'_') {
    canOpen = left && (!right || punct(before));
    canClose = right && (!left || punct(after));
  }
  // Closing is tried before opening. In "2*3*4" both stars could do either: the first finds no
  // opener and is pushed, the second closes it.
  if (canClose) {
    for (std::size_t k = stack.size(); k > 0; --k) {
      if (stack[k - 1].marker == c) {
        out.push_back({stack[k - 1].position, i + 1, c, c});
        // This drops the matched opener and any of the other marker above it, so spans cannot
        // cross: in "*a _b* c_" the first underscore is discarded and the last finds no partner.
        stack.resize(k - 1);
        return j;
      }
    }
  }
  if (canOpen) stack.push_back({i, c});
  return j;
}

}  // namespace

// A marker followed by punctuation counts as left-flanking only after whitespace, punctuation or
// the line's edge. In "*a*." the second star stands between "a" and ".", so it can close but not
// open.
bool isLeftFlanking(char32_t before, char32_t after) {
  return !wsOrNone(after) && (!punct(after) || wsOrNone(before) || punct(before));
}

bool isRightFlanking(char32_t before, char32_t after) {
  return !wsOrNone(before) && (!punct(before) || wsOrNone(after) || punct(after));
}

std::vector<std::uint8_t> protectedMask(std::u16string_view text) {
  std::vector<std::uint8_t> mask;
  bool notes = false;
  bool refs = false;
  // This scan only decides whether a mask is needed. It stops once both kinds are found, and i + 1
  // < size keeps an empty text from underflowing.
  for (std::size_t i = 0; i + 1 < text.size() && !(notes && refs); ++i) {
    notes = notes || (text[i] == u'%' && text[i + 1] == u'%');
    refs = refs || (text[i] == u'[' && text[i + 1] == u'^');
  }
  if (!notes && !refs) return mask;
  mask.assign(text.size(), 0);
  if (notes) {
    for (const Utf16Range& m : noteMatches(text)) {
      std::fill(mask.begin() + static_cast<std::ptrdiff_t>(m.start),
                mask.begin() + static_cast<std::ptrdiff_t>(m.end), 1);
    }
  }
  if (refs) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t open = text.find(u"[^", from);
      if (open == std::u16string_view::npos) break;
      std::size_t j = open + 2;
      while (j < text.size() && text[j] != u']' && !isWhitespace(codePointAt(text, j))) {
        j += codePointLength(text, j);
      }
      if (j < text.size() && text[j] == u']') {
        std::fill(mask.begin() + static_cast<std::ptrdiff_t>(open),
                  mask.begin() + static_cast<std::ptrdiff_t>(j + 1), 1);
        from = j + 1;
      } else {
        // Resuming just past the failed bracket finds a later reference: in "[^a [^*x*]" the first
        // attempt stops at the space and the second protects its stars.
        from = open + 1;
      }
    }
  }
  return mask;
}

void parseEmphasis(std::u16string_view text, const std::vector<std::uint8_t>& prot,
                   std::vector<EmphasisSpan>& out) {
  // One pass over the text; a line is examined only once it shows a marker.
  std::vector<Delimiter> stack;
  const std::size_t n = text.size();
  std::size_t lineStart = 0;
  std::size_t lineEnd = 0;  // known once the line showed a marker
  bool lineKnown = false;
  bool lineIsBreakLine = false;
  std::size_t lineFirstSpan = out.size();
  auto endLine = [&](std::size_t next) {
    // Spans are appended as they close, so in "*a _b_ c*" the inner {3, 6} comes before {0, 9}.
    // Sorting each line's share is enough, because lines are handled in order and earlier entries
    // of out are left alone.
    if (out.size() - lineFirstSpan > 1) {
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(lineFirstSpan), out.end(),
                [](const EmphasisSpan& a, const EmphasisSpan& b) { return a.start < b.start; });
    }
    lineFirstSpan = out.size();
    stack.clear();
    lineStart = next;
    lineKnown = false;
  };
  for (std::size_t i = 0; i < n;) {
    const char16_t c = text[i];
    if (c > u'_' || (c != u'*' && c != u'_' && c != u'\n')) {
      ++i;
      continue;
    }
    if (c == u'\n') {
      endLine(i + 1);
      ++i;
      continue;
    }
    if (!lineKnown) {
      std::size_t e = i;
      while (e < n && text[e] != u'\n') ++e;
      lineEnd = e;
      lineIsBreakLine = lineIsBreak(text.substr(lineStart, lineEnd - lineStart));
      lineKnown = true;
    }
    if (lineIsBreakLine) {
      i = lineEnd;  // a break line carries no emphasis
      continue;
    }
    i = parseDelimiter(text, i, lineStart, lineEnd, prot, stack, out);
  }
  // The last line may have no line feed, and its spans still need sorting.
  endLine(n);
}

EmphasisLayout layoutEmphasis(std::u16string_view text) {
  EmphasisLayout layout;
  const std::size_t n = text.size();
  layout.hidden.assign(n, 0);
  layout.italic.assign(n, 0);
  if (!holdsMarker(text)) return layout;
  const std::vector<std::uint8_t> prot = protectedMask(text);
  parseEmphasis(text, prot, layout.spans);
  // Nested spans: a running sum of openings and closings marks the italic stretch.
  std::vector<std::int32_t> depth(n + 1, 0);
  for (const EmphasisSpan& s : layout.spans) {
    layout.hidden[s.start] = 1;
    layout.hidden[s.end - 1] = 1;
    // The stretch starts after the opener and ends before the closer. For "*a*", {0, 3}, the sum
    // rises at 1 and falls at 2, so only index 1 is italic.
    depth[s.start + 1] += 1;
    depth[s.end - 1] -= 1;
  }
  std::int32_t level = 0;
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    level += depth[i];
    layout.italic[i] = level > 0 ? 1 : 0;
    const char16_t c = text[i];
    // Only a backslash that is not itself escaped is hidden. With two before a star, the first
    // precedes a backslash and the second is escaped, so both stay visible, matching
    // parseDelimiter, which then sees an unescaped star.
    if (c == u'\\' && (backslashes & 1) == 0 && i + 1 < n &&
        (text[i + 1] == u'*' || text[i + 1] == u'_') && (prot.empty() || prot[i] == 0)) {
      layout.hidden[i] = 1;
    }
    backslashes = c == u'\\' ? backslashes + 1 : 0;
  }
  return layout;
}

}  // namespace velisk::model::markup_internal

namespace velisk::model {

std::vector<EmphasisSpan> emphasisSpans(std::u16string_view text) {
  std::vector<EmphasisSpan> spans;
  if (!markup_internal::holdsMarker(text)) return spans;
  markup_internal::parseEmphasis(text, markup_internal::protectedMask(text), spans);
  return spans;
}

}  // namespace velisk::model
