// The few character tests the editor's rules share.
#pragma once

namespace velisk::editor {

inline constexpr char16_t kNoBreakSpace = u'\u00A0';
inline constexpr char16_t kNarrowNoBreakSpace = u'\u202F';

// White space other than the line feed: the Unicode White_Space characters of
// a line, plus U+FEFF.
inline bool isSpace(char16_t c) {
  switch (c) {
    case u'\t':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case u'\u0085':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
      return true;
    default:
      return c >= u'\u2000' && c <= u'\u200A';
  }
}

}  // namespace velisk::editor
