// Base64 (RFC 4648, with padding): how byte strings are kept in local storage
// values ("tavlo.pending.<box>").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velisk::store {

std::string encodeBase64(std::string_view bytes);
// std::nullopt for text that is not padded Base64.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace velisk::store
