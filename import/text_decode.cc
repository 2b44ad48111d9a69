// Text decoding: byte-order marks honoured, invalid UTF-8 replaced, nothing
// else guessed.
#include <cstdint>
#include <string>
#include <string_view>

#include "import/safe_input.h"

namespace velisk::import {
namespace {

// Turns bytes of uncertain encoding into valid UTF-8. decodeText looks for a leading byte-order
// mark, drops it, and passes the rest to decodeUtf16 or sanitizeUtf8; bytes without a mark are
// taken as UTF-8. Malformed input does not fail: each bad piece becomes U+FFFD, whose UTF-8 form
// is the constant below. appendUtf8 is the shared encoder, used here for UTF-16 and by the XML
// reader for numeric references.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `i`, or the length of its maximal
// invalid subpart negated (at least 1).
int sequenceAt(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  int need;
  // These bounds narrow the second byte only: they refuse overlong forms after E0 and F0,
  // surrogates after ED, and values past U+10FFFF after F4.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -k;
    unsigned char d = b(i + k);
    bool ok = k == 1 ? (d >= lo && d <= hi) : (d >= 0x80 && d <= 0xBF);
    // E2 82 41 fails at k = 2 and gives -2: the two bytes become one replacement and 41 is read
    // again as "A".
    if (!ok) return -k;
  }
  return need + 1;
}

std::string decodeUtf16(std::string_view s, bool bigEndian) {
  std::string out;
  out.reserve(s.size());
  auto unit = [&](std::size_t i) -> std::uint32_t {
    auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
      std::uint32_t v = unit(i + 2);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 below
        // skips the low half, and the loop adds the other 2.
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      out += kReplacement;
    } else {
      appendUtf8(out, u);
    }
  }
  if (i < s.size()) out += kReplacement;  // an odd last byte
  return out;
}

}  // namespace

void appendUtf8(std::string& out, std::uint32_t cp) {
  // Surrogates and values past the Unicode range are replaced here, so that no caller can write
  // invalid UTF-8 through this function.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string sanitizeUtf8(std::string_view bytes) {
  std::size_t i = 0;
  // Fast path: valid text is returned as it is.
  while (i < bytes.size()) {
    int n = sequenceAt(bytes, i);
    if (n < 0) break;
    i += static_cast<std::size_t>(n);
  }
  if (i == bytes.size()) return std::string(bytes);
  // The prefix already checked is copied whole, and the slower loop starts at the first bad byte.
  std::string out(bytes.substr(0, i));
  while (i < bytes.size()) {
    int n = sequenceAt(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out += kReplacement;
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::string decodeText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return sanitizeUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
  return sanitizeUtf8(bytes);
}

}  // namespace velisk::import
