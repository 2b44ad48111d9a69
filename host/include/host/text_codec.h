// Small text codecs the host needs at its edges: standard Base64 with padding
// (strict, canonical decoding) and UTF-8 validation.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::host {

// `bytes` in standard Base64 (RFC 4648 alphabet, '=' padding).
std::string encodeBase64(std::string_view bytes);

// The bytes of `text`, which must be canonical standard Base64: a length that
// is a multiple of 4, only alphabet characters, padding only at the end and
// required, and no bits set after the last byte. Errors: kInvalidArgument with
// a description of the first fault ("invalid symbol '-' at offset 3").
Result<std::string> decodeBase64(std::string_view text);

// Whether `bytes` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace velisk::host
