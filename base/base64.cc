// Standard Base64 with padding: encoding, and strict canonical decoding.
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace velisk {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kAlphabet at compile time: 'A' maps to 0 and '/' to 63. Bytes outside the alphabet keep
// -1, and '=' is one of them, so decodeBase64 has to handle padding itself.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    // The index goes through unsigned char because char may be signed, and a byte such as 0xFF
    // would then index before the table.
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}
constexpr std::array<std::int8_t, 256> kDecode = makeDecodeTable();

std::string describeSymbol(char c, std::size_t offset) {
  std::string s = "invalid symbol ";
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) {
    s += '\'';
    s += c;
    s += '\'';
  } else {
    s += "byte " + std::to_string(u);
  }
  return s + " at offset " + std::to_string(offset);
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Missing bytes leave zero bits: "f" gives n = 0x660000, whose first two sextets are 25 and
    // 32, so "Zg", followed by "==".
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

Result<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) {
    return Status::invalidArgument("invalid length " + std::to_string(text.size()));
  }
  std::size_t padding = 0;
  // Text that passed the length check and is not empty has at least 4 characters, so size() - 2 is
  // in range. "Z===" counts as 2 here; its first '=' then fails in the loop.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t dataEnd = text.size() - padding;
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < dataEnd; ++i) {
    std::int8_t v = kDecode[static_cast<unsigned char>(text[i])];
    if (v < 0) {
      if (text[i] == '=')
        return Status::invalidArgument("invalid padding at offset " + std::to_string(i));
      return Status::invalidArgument(describeSymbol(text[i], i));
    }
    n = (n << 6) | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      out += static_cast<char>((n >> 16) & 0xff);
      out += static_cast<char>((n >> 8) & 0xff);
      out += static_cast<char>(n & 0xff);
      n = 0;
    }
  }
  // The last group: 2 symbols give one byte, 3 give two; unused bits must be 0.
  if (padding == 2) {
    // Two symbols make 12 bits, of which 4 are unused: "Zh==" gives n = 0x661, and the low 1 is
    // refused.
    if (n & 0xf)
      return Status::invalidArgument("trailing bits at offset " + std::to_string(dataEnd - 1));
    out += static_cast<char>((n >> 4) & 0xff);
  } else if (padding == 1) {
    // Three symbols make 18 bits for 16 bits of data, which leaves 2 unused.
    if (n & 0x3)
      return Status::invalidArgument("trailing bits at offset " + std::to_string(dataEnd - 1));
    out += static_cast<char>((n >> 10) & 0xff);
    out += static_cast<char>((n >> 2) & 0xff);
  }
  return out;
}

}  // namespace velisk
