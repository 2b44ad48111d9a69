// Reading a request's params: each reader names the param in its error, so
// the page's bug is plain in the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "host/protocol.h"

namespace velisk::host {

// A string param. Errors: kInvalidArgument "needs a string {name}".
Result<std::string> stringParam(const Json& params, const char* name);
// A string param that may be absent or null (std::nullopt then).
Result<std::optional<std::string>> optionalString(const Json& params, const char* name);
// A text offset in UTF-16 code units; absent or null: none.
Result<std::optional<std::uint32_t>> optionalOffset(const Json& params, const char* name);
// A list of strings; absent or null: empty.
Result<std::vector<std::string>> stringList(const Json& params, const char* name);
// A boolean param; anything but true reads as false.
bool flag(const Json& params, const char* name);

}  // namespace velisk::host
