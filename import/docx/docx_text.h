// Small text helpers the DOCX passes share: blanks, trimming and numbers as
// attributes write them.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace velisk::import::docx {

// White space as Word documents hold it: ASCII blanks and line ends, form
// feeds, no-break and typographic spaces, the byte-order mark.
constexpr bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0xA0 ||
         c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0xFEFF;
}

constexpr std::u16string_view trimBlank(std::u16string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The whole of `text` as a decimal integer, or nothing.
inline std::optional<long long> parseNumber(std::string_view text) {
  long long number = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return number;
}

}  // namespace velisk::import::docx
