// Conversions between UTF-8 and UTF-16 for the text containers, which count in
// UTF-16 units. Ill-formed input is replaced by U+FFFD, never refused.
#pragma once

#include <string>
#include <string_view>

namespace velisk::crdt {

std::u16string utf8ToUtf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace velisk::crdt
