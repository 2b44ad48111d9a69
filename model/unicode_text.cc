// UTF conversions through ICU's UnicodeString.
#include "unicode_text.h"

#include <unicode/unistr.h>

namespace velisk::model {

std::string toUtf8(std::u16string_view text) {
  std::string out;
  // The false argument says the text need not end in a NUL. This constructor aliases the caller's
  // buffer without copying, which suits a temporary used within one expression.
  icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
  return out;
}

std::u16string toUtf16(std::string_view utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return std::u16string(u.getBuffer(), u.getBuffer() + u.length());
}

}  // namespace velisk::model
