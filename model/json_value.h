// Converting between JSON text and engine values, for the fields the document
// stores as JSON text (keywords, book style, label names, records).
#pragma once

#include <optional>
#include <string_view>

#include "crdt/value.h"

namespace velisk::model {

// The value of a JSON text, or std::nullopt when it does not parse.
std::optional<crdt::Value> parseJsonValue(std::string_view json);

}  // namespace velisk::model
