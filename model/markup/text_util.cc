// Trimming, line walking, UTF conversions and the notes scanner of the markup.
#include "markup/text_util.h"

#include "markup/char_class.h"
#include "model/text_hash.h"

namespace velisk::model {

// Converts markup text between UTF-8 and UTF-16, hashes it, and cuts UTF-16 text into trimmed
// pieces, lines and note ranges. Text enters through utf8ToUtf16, which hands decoded code points
// to appendCodePoint, and leaves through utf16ToUtf8; both write U+FFFD where a check fails and
// carry on. The helpers in between keep no state. The trimming and line-splitting ones return
// views into their argument, so the caller's buffer has to outlive those results.
std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // One unit per byte is enough: a single byte gives at most one unit, and a four-byte sequence
  // gives two.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else {
      const std::size_t need = b >= 0xF0 && b < 0xF5   ? 4
                               : b >= 0xE0             ? 3
                               : b >= 0xC2 && b < 0xE0 ? 2
                                                       : 0;
      // The length is checked before text[i + k] is read. A sequence cut off by the end of the
      // input stops here, leaves U+FFFD and advances by one byte.
      if (need != 0 && i + need <= text.size()) {
        char32_t v = b & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (std::size_t k = 1; k < need; ++k) {
          const auto t = static_cast<unsigned char>(text[i + k]);
          if ((t & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          // For C3 A9 the lead byte leaves 0x03, and this step gives 0xC0 | 0x29 = 0xE9.
          v = (v << 6) | (t & 0x3F);
        }
        // Two-byte forms need no test, because leads C0 and C1 already got need 0. E0 80 AF would
        // give 0x2F, which is below 0x800 and refused.
        const bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
        if (ok && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          c = v;
          len = need;
        }
      }
    }
    markup_internal::appendCodePoint(out, c);
    i += len;
  }
  return out;
}

// Runs two 32-bit lanes over the units, then packs 21 bits of h2 above the 32 bits of h1, so the
// result stays below 2^53. WordCounter::seedFromJson compares it with stored hashes, so changing a
// constant or a step makes stored counts stop matching.
std::uint64_t cyrb53(std::u16string_view text, std::uint32_t seed) {
  std::uint32_t h1 = 0xdeadbeefU ^ seed;
  std::uint32_t h2 = 0x41c6ce57U ^ seed;
  for (char16_t c : text) {
    h1 = (h1 ^ c) * 2654435761U;
    h2 = (h2 ^ c) * 1597334677U;
  }
  h1 = (h1 ^ (h1 >> 16)) * 2246822507U;
  h1 ^= (h2 ^ (h2 >> 13)) * 3266489909U;
  h2 = (h2 ^ (h2 >> 16)) * 2246822507U;
  // Mixes in h1 after its own last step, so the order of these lines is part of the hash.
  h2 ^= (h1 ^ (h1 >> 13)) * 3266489909U;
  return (static_cast<std::uint64_t>(h2 & 0x1FFFFFU) << 32) | h1;
}

std::string utf16ToUtf8(std::u16string_view text) {
  using markup_internal::isHighSurrogate;
  using markup_internal::isLowSurrogate;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = text[i];
    std::size_t len = 1;
    // The pair test comes first; a surrogate that fails it is unpaired and has no UTF-8 form, so
    // it becomes U+FFFD.
    if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      c = markup_internal::codePointAt(text, i);
      len = 2;
    } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+2014 takes this branch and gives E2 80 94.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    i += len;
  }
  return out;
}

}  // namespace velisk::model

namespace velisk::model::markup_internal {

std::u16string_view trimStart(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhitespace(codePointAt(text, i))) i += codePointLength(text, i);
  return text.substr(i);
}

// Steps back by whole code points, so a surrogate pair is tested as one character and not by its
// low half.
std::u16string_view trimEnd(std::u16string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isWhitespace(codePointBefore(text, n))) n -= codePointLengthBefore(text, n);
  return text.substr(0, n);
}

std::u16string_view trim(std::u16string_view text) { return trimEnd(trimStart(text)); }

bool isBlank(std::u16string_view text) { return trimStart(text).empty(); }

std::size_t countWhitespaceSeparated(std::u16string_view text) {
  std::size_t pieces = 0;
  bool inPiece = false;
  for (std::size_t i = 0; i < text.size(); i += codePointLength(text, i)) {
    const bool space = isWhitespace(codePointAt(text, i));
    // A piece is counted at its first character, so " a  b " gives 2.
    if (!space && !inPiece) ++pieces;
    inPiece = !space;
  }
  return pieces;
}

void appendCodePoint(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // For U+1F600 the offset is 0xF600: its upper bits give D83D and its low ten bits DE00.
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

std::vector<std::u16string_view> splitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find(u'\n', start);
    if (lf == std::u16string_view::npos) break;
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Undoes splitLines: joining its result gives back the same text, including a trailing line feed,
// which splitLines reports as a last empty line.
std::u16string joinLines(const std::vector<std::u16string_view>& lines) {
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back(u'\n');
    out.append(lines[i]);
  }
  return out;
}

Utf16Range lineAround(std::u16string_view text, std::size_t position) {
  // At 0, position - 1 would wrap and rfind would search the whole text. Elsewhere the search
  // starts before the position, so a position on a line feed belongs to the line which that feed
  // ends.
  const std::size_t before =
      position == 0 ? std::u16string_view::npos : text.rfind(u'\n', position - 1);
  const std::size_t start = before == std::u16string_view::npos ? 0 : before + 1;
  const std::size_t lf = text.find(u'\n', position);
  return {start, lf == std::u16string_view::npos ? text.size() : lf};
}

std::vector<Utf16Range> noteMatches(std::u16string_view text) {
  std::vector<Utf16Range> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find(u"%%", from);
    if (open == std::u16string_view::npos) break;
    // Searching after both opening signs keeps "%%%" from closing itself, while "%%%%" is an empty
    // note.
    const std::size_t close = text.find(u"%%", open + 2);
    if (close == std::u16string_view::npos) break;
    out.push_back({open, close + 2});
    from = close + 2;
  }
  return out;
}

// Marks may be mixed and spaced, so "* _ *" counts 3 and passes. A carriage return is neither mark
// nor space and makes the line fail.
bool lineIsBreak(std::u16string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isSpaceOrTab(line[i])) ++i;
  int count = 0;
  while (i < line.size()) {
    if (line[i] != u'*' && line[i] != u'_') return false;
    ++count;
    ++i;
    while (i < line.size() && isSpaceOrTab(line[i])) ++i;
  }
  return count >= 3;
}

std::u16string_view stripHeadingMark(std::u16string_view line) {
  std::size_t hashes = 0;
  while (hashes < line.size() && hashes < 7 && line[hashes] == u'#') ++hashes;
  // The scan runs to seven so that a seventh "#" is noticed here and the line is left as it is.
  if (hashes == 0 || hashes > 6 || hashes == line.size()) return line;
  if (!isWhitespace(codePointAt(line, hashes))) return line;
  return trimStart(line.substr(hashes));
}

}  // namespace velisk::model::markup_internal
