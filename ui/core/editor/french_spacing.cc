// French display spacing: narrow no-break spaces before high punctuation and
// no-break spaces inside guillemets, web addresses left as typed.
#include "editor/french_spacing.h"

#include <array>

#include "chars.h"

namespace velisk::editor {
namespace {

constexpr char16_t kOpenGuillemet = u'\u00AB';
constexpr char16_t kCloseGuillemet = u'\u00BB';

bool isHighPunctuation(char16_t c) { return c == u'!' || c == u'?' || c == u':' || c == u';'; }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLineSpace(char16_t c) { return c != u'\n' && isSpace(c); }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
    if (c != prefix[i]) return false;
  }
  return true;
}

// The length of the web address starting at `i` (up to the next white space),
// or 0 when none starts there.
std::size_t webAddressLength(std::u16string_view text, std::size_t i) {
  static constexpr std::array<std::u16string_view, 3> kStarts = {u"http://", u"https://", u"www."};
  if (i > 0 && !isSpace(text[i - 1]) && text[i - 1] != u'(' && text[i - 1] != kOpenGuillemet) {
    return 0;
  }
  for (std::u16string_view start : kStarts) {
    if (startsWithNoCase(text.substr(i), start)) {
      std::size_t end = i;
      while (end < text.size() && !isSpace(text[end]) && text[end] != u'\n') ++end;
      return end - i;
    }
  }
  return 0;
}

// Removes the spaces at the end of `out` and, unless the line starts there,
// puts `space` instead.
void spaceBefore(std::u16string& out, char16_t space) {
  while (!out.empty() && isLineSpace(out.back())) out.pop_back();
  if (!out.empty() && out.back() != u'\n') out += space;
}

// Whether a high punctuation mark at `i` takes a narrow space: not at a line's
// start, not right after another mark ("?!"), not ":" inside a time.
bool takesNarrowSpace(std::u16string_view text, std::size_t i) {
  if (i == 0) return false;
  std::size_t k = i;
  while (k > 0 && isLineSpace(text[k - 1])) --k;
  if (k == 0 || text[k - 1] == u'\n') return false;
  if (k == i && isHighPunctuation(text[i - 1])) return false;
  const bool betweenDigits =
      k == i && isAsciiDigit(text[i - 1]) && i + 1 < text.size() && isAsciiDigit(text[i + 1]);
  return !(text[i] == u':' && betweenDigits);
}

}  // namespace

std::u16string frenchDisplaySpacing(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (const std::size_t address = webAddressLength(text, i)) {
      out.append(text.substr(i, address));
      i += address - 1;
    } else if (isHighPunctuation(c) && takesNarrowSpace(text, i)) {
      spaceBefore(out, kNarrowNoBreakSpace);
      out += c;
    } else if (c == kCloseGuillemet) {
      spaceBefore(out, kNoBreakSpace);
      out += c;
    } else if (c == kOpenGuillemet) {
      out += c;
      std::size_t next = i + 1;
      while (next < text.size() && isLineSpace(text[next])) ++next;
      if (next < text.size() && text[next] != u'\n') out += kNoBreakSpace;
      i = next - 1;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace velisk::editor
