// Standard Base64 (RFC 4648 alphabet, '=' padding), shared by every area that
// carries bytes in text: local storage values, the host's commands, WebSocket keys.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk {

// `bytes` in standard Base64 with padding.
std::string encodeBase64(std::string_view bytes);

// The bytes of `text`, which must be canonical standard Base64: a length that
// is a multiple of 4, only alphabet characters, padding only at the end and
// required, and no bits set after the last byte. Errors: kInvalidArgument with
// a description of the first fault ("invalid symbol '-' at offset 3").
Result<std::string> decodeBase64(std::string_view text);

}  // namespace velisk
