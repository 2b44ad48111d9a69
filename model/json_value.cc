// JSON text to engine values through nlohmann::json; numbers become doubles.
#include "json_value.h"

#include <nlohmann/json.hpp>

namespace velisk::model {
namespace {

// Turns JSON text into engine values in two steps: parseJsonValue parses it without exceptions,
// then fromJson walks the parsed tree recursively, finishing each child before its list or map.
// The parsed tree is local to the call.
crdt::Value fromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return crdt::Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Integers go through double too, so one beyond 2^53 can change: 9007199254740993 becomes
      // 9007199254740992.
      return crdt::Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return crdt::Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      crdt::ValueList list;
      list.reserve(j.size());
      for (const auto& item : j) list.push_back(fromJson(item));
      return crdt::Value(std::move(list));
    }
    case nlohmann::json::value_t::object: {
      crdt::ValueMap map;
      for (const auto& [key, item] : j.items()) map.emplace(key, fromJson(item));
      return crdt::Value(std::move(map));
    }
    default:
      // JSON null ends up here.
      return crdt::Value();
  }
}

}  // namespace

std::optional<crdt::Value> parseJsonValue(std::string_view json) {
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  // Tested before converting, so malformed text gives std::nullopt while a valid null still gives
  // a Value.
  if (parsed.is_discarded()) return std::nullopt;
  return fromJson(parsed);
}

}  // namespace velisk::model
