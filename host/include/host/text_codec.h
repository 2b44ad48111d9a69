// UTF-8 validation for the text the host receives (Base64 lives in base/).
#pragma once

#include <string>
#include <string_view>

#include "base/base64.h"
#include "base/status.h"

namespace velisk::host {

// Whether `bytes` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace velisk::host
