// As-you-type typography: dashes, quotation marks and apostrophes.
#include "editor/typography.h"

#include <algorithm>
#include <string>

#include "chars.h"

namespace velisk::editor {
namespace {

constexpr char16_t kEmDash = u'\u2014';
constexpr char16_t kEnDash = u'\u2013';
constexpr char16_t kApostrophe = u'\u2019';

// The text being corrected, with the typed character's offset and the caret.
struct Typing {
  std::u16string text;
  std::size_t typedAt;
  std::size_t caret;

  // Replaces [from, to) by `with`, moving the typed offset and the caret.
  void replace(std::size_t from, std::size_t to, std::u16string_view with) {
    text.replace(from, to - from, with);
    const auto shift = [&](std::size_t& offset) {
      // An offset at `to` or beyond moves with the text after it; one at `from` stays. When "--"
      // in "a--b" becomes one dash, the typed offset goes from 3 to 2 and a caret at 4 goes to 3.
      if (offset >= to) offset = offset - (to - from) + with.size();
    };
    shift(typedAt);
    shift(caret);
  }
};

char16_t dashOf(std::string_view language) {
  return language == "de" || language == "it" ? kEnDash : kEmDash;
}

// Rule 1: "--" then a character other than "-", and no third "-" before them.
void makeDash(Typing& t, std::string_view language) {
  const std::size_t p = t.typedAt;
  // p < 2 is tested before the two characters in front are read. The dash waits for the character
  // after the hyphens, so a run of three or more stays as typed.
  if (t.text[p] == u'-' || p < 2 || t.text[p - 1] != u'-' || t.text[p - 2] != u'-') return;
  if (p >= 3 && t.text[p - 3] == u'-') return;
  t.replace(p - 2, p, std::u16string(1, dashOf(language)));
}

std::size_t lineStart(std::u16string_view text, std::size_t p) {
  // The search starts at p - 1, so a line feed at p itself does not count as the start of p's
  // line.
  const std::size_t lf = text.rfind(u'\n', p == 0 ? 0 : p - 1);
  return p == 0 || lf == std::u16string_view::npos ? 0 : lf + 1;
}

// The line before `p` holds more opening than closing marks.
bool moreOpenedThanClosed(std::u16string_view text, std::size_t p, const QuoteMarks& marks) {
  const std::u16string_view before = text.substr(lineStart(text, p), p - lineStart(text, p));
  return std::count(before.begin(), before.end(), marks.open) >
         std::count(before.begin(), before.end(), marks.close);
}

bool opensAfter(char16_t c) {
  return c == u'\n' || isSpace(c) ||
         std::u16string_view(u"([{\u00AB\u2014\u2013-").find(c) != std::u16string_view::npos;
}

// A quote after a letter closes. After a space it closes only if the line still has an unclosed
// opening mark. After a bracket or dash it opens even then, which allows a quote inside a quote.
bool quoteOpens(std::u16string_view text, std::size_t p, const QuoteMarks& marks) {
  if (p == 0) return true;
  const char16_t before = text[p - 1];
  if (!opensAfter(before)) return false;
  return !(isSpace(before) && moreOpenedThanClosed(text, p, marks));
}

// Rule 2: a straight double quote becomes the language's opening or closing mark.
void makeQuote(Typing& t, std::string_view language) {
  const std::size_t p = t.typedAt;
  const QuoteMarks marks = quoteMarksOf(language);
  if (quoteOpens(t.text, p, marks)) {
    std::u16string mark(1, marks.open);
    // The no-break space goes in with the mark in one replacement, so a caret just after the typed
    // quote lands behind both.
    if (marks.spacedInside) mark += kNoBreakSpace;
    t.replace(p, p + 1, mark);
    return;
  }
  std::u16string mark(1, marks.close);
  if (!marks.spacedInside) {
    t.replace(p, p + 1, mark);
    return;
  }
  // A space already typed before the closing mark is replaced, not kept beside the no-break space,
  // so the gap is not doubled.
  const bool spaceBefore = p > 0 && isSpace(t.text[p - 1]);
  t.replace(spaceBefore ? p - 1 : p, p + 1, std::u16string(1, kNoBreakSpace) + mark);
}

}  // namespace

QuoteMarks quoteMarksOf(std::string_view language) {
  if (language == "fr") return {u'\u00AB', u'\u00BB', true};
  if (language == "de") return {u'\u201E', u'\u201C', false};
  if (language == "es" || language == "it" || language == "pt") {
    return {u'\u00AB', u'\u00BB', false};
  }
  // Any other language code, the empty one included, gets these marks.
  return {u'\u201C', u'\u201D', false};
}

// Corrects the text around one typed character and returns it with a collapsed selection at the
// moved caret. A typedAt at or past the end changes nothing.
EditedText applyTypography(std::u16string_view text, std::size_t typedAt, std::size_t caret,
                           std::string_view language) {
  Typing t{std::u16string(text), typedAt, std::min(caret, text.size())};
  if (typedAt < text.size()) {
    // The dash comes first because it shortens the text before the typed character. The checks
    // that follow must therefore read t.typedAt, not the argument.
    makeDash(t, language);
    if (t.text[t.typedAt] == u'"') {
      makeQuote(t, language);
    } else if (t.text[t.typedAt] == u'\'') {
      t.replace(t.typedAt, t.typedAt + 1, std::u16string(1, kApostrophe));
    }
  }
  return {std::move(t.text), {t.caret, t.caret}};
}

}  // namespace velisk::editor
