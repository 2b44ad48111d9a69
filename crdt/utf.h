// Conversions between UTF-8 and UTF-16 for the text containers, which count in
// UTF-16 units. Ill-formed input is replaced by U+FFFD, never refused.
#pragma once

#include <string>
#include <string_view>

namespace velisk::crdt {

std::u16string utf8ToUtf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// Appends `units` to `text`; a single unit (a keystroke) takes the inlined
// push_back instead of a call.
inline void appendUnits(std::u16string& text, std::u16string_view units) {
  if (units.size() == 1) {
    text.push_back(units[0]);
  } else {
    text.append(units);
  }
}

}  // namespace velisk::crdt
