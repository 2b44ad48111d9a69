// The Unicode character classes the markup rules use (whitespace, letter, digit,
// mark, punctuation-or-symbol, upper-case) and simple lower-casing, read from a
// table generated at build time, plus the UTF-16 stepping the scanners share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velisk::model::markup_internal {

// Class bits; the generator writes the same values.
inline constexpr unsigned kClassWhitespace = 1;    // White_Space and U+FEFF
inline constexpr unsigned kClassLetter = 2;        // general category L
inline constexpr unsigned kClassDigit = 4;         // general category N
inline constexpr unsigned kClassMark = 8;          // general category M
inline constexpr unsigned kClassPunctSymbol = 16;  // general categories P and S
inline constexpr unsigned kClassUpper = 32;        // general category Lu

struct LowerRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

// Defined in the generated table.
extern const std::uint8_t kLatin1Classes[256];
// Runs of code points sharing their bits, each packed as first << 8 | bits.
extern const std::uint32_t kClassRuns[];
extern const std::size_t kClassRunCount;
extern const LowerRun kLowerRuns[];
extern const std::size_t kLowerRunCount;

unsigned charClassSlow(char32_t c);

inline unsigned charClass(char32_t c) { return c < 256 ? kLatin1Classes[c] : charClassSlow(c); }
inline bool isWhitespace(char32_t c) { return (charClass(c) & kClassWhitespace) != 0; }
inline bool isLetter(char32_t c) { return (charClass(c) & kClassLetter) != 0; }
inline bool isDigit(char32_t c) { return (charClass(c) & kClassDigit) != 0; }
inline bool isLetterOrDigit(char32_t c) {
  return (charClass(c) & (kClassLetter | kClassDigit)) != 0;
}
inline bool isPunctOrSymbol(char32_t c) { return (charClass(c) & kClassPunctSymbol) != 0; }
inline bool isUpper(char32_t c) { return (charClass(c) & kClassUpper) != 0; }

// The simple (one to one) lower-case mapping of `c`.
char32_t toLower(char32_t c);

inline bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point starting at `i` (REQUIRES: i < text.size()); a lone surrogate is
// returned as itself.
inline char32_t codePointAt(std::u16string_view text, std::size_t i) {
  const char16_t u = text[i];
  if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return u;
}
// The number of code units of the code point starting at `i`.
inline std::size_t codePointLength(std::u16string_view text, std::size_t i) {
  return isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 1;
}
// The code point ending just before `i` (REQUIRES: 0 < i <= text.size()).
inline char32_t codePointBefore(std::u16string_view text, std::size_t i) {
  const char16_t u = text[i - 1];
  if (isLowSurrogate(u) && i >= 2 && isHighSurrogate(text[i - 2])) return codePointAt(text, i - 2);
  return u;
}
inline std::size_t codePointLengthBefore(std::u16string_view text, std::size_t i) {
  return isLowSurrogate(text[i - 1]) && i >= 2 && isHighSurrogate(text[i - 2]) ? 2 : 1;
}

}  // namespace velisk::model::markup_internal
