// Helpers of the markup tests: UTF-8 literals in, UTF-8 out, so that cases read
// as text and failures print as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/markup.h"

namespace velisk::model::testing {

inline std::u16string u16(std::string_view s) { return utf8ToUtf16(s); }
inline std::string u8(std::u16string_view s) { return utf16ToUtf8(s); }
inline std::vector<std::string> u8(const std::vector<std::u16string>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(u8(s));
  return out;
}

}  // namespace velisk::model::testing
