// UTF-8 <-> UTF-16 conversions for the model (ICU; ill-formed input becomes U+FFFD).
#pragma once

#include <string>
#include <string_view>

namespace velisk::model {

std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view utf8);

}  // namespace velisk::model
