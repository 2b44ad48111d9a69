// The binder's preferences kept on the device: the collapsed folders
// ("tavlo.collapsed") and the filter ("tavlo.filter").
#include "binder/binder.h"

#include <string>

#include <nlohmann/json.hpp>

namespace velisk::binder {
namespace {

using nlohmann::json;

// Malformed or empty text gives a discarded value instead of an exception. Such a value is neither
// an array nor an object, so the type checks in parseCollapsed and parseFilter turn it into their
// empty results.
json parsed(std::string_view text) {
  return json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

// The non-empty string member `name` of `object`, or std::nullopt.
std::optional<std::string> nonEmptyString(const json& object, const char* name) {
  auto member = object.find(name);
  if (member == object.end() || !member->is_string()) return std::nullopt;
  std::string value = member->get<std::string>();
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

CollapsedSet parseCollapsed(std::string_view stored) {
  json value = parsed(stored);
  CollapsedSet collapsed;
  if (!value.is_array()) return collapsed;
  for (const json& item : value) {
    // Items of another type are skipped without giving up the rest: ["a",3,null,["b"]] yields just
    // "a".
    if (item.is_string()) collapsed.insert(item.get<std::string>());
  }
  return collapsed;
}

std::string serializeCollapsed(const CollapsedSet& collapsed) { return json(collapsed).dump(); }

std::optional<Filter> parseFilter(std::optional<std::string_view> stored) {
  if (!stored) return std::nullopt;
  json value = parsed(*stored);
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> kind = nonEmptyString(value, "kind");
  // An empty optional equals neither string, so a missing or non-string "kind" passes through
  // these comparisons to the final std::nullopt. A "tag" or "entity" whose own member is missing
  // or empty ends there too.
  if (kind == "untagged") return Filter{FilterKind::kUntagged, ""};
  if (kind == "tag") {
    if (auto tag = nonEmptyString(value, "tag")) return Filter{FilterKind::kTag, *tag};
  }
  if (kind == "entity") {
    if (auto name = nonEmptyString(value, "name")) return Filter{FilterKind::kEntity, *name};
  }
  return std::nullopt;
}

// The member names written here must stay the ones parseFilter reads: a tag's value goes under
// "tag", an entity's under "name". The value must be valid UTF-8, since dump() with its default
// error handler throws otherwise.
std::optional<std::string> serializeFilter(const std::optional<Filter>& filter) {
  if (!filter) return std::nullopt;
  switch (filter->kind) {
    case FilterKind::kUntagged:
      return json{{"kind", "untagged"}}.dump();
    case FilterKind::kTag:
      return json{{"kind", "tag"}, {"tag", filter->value}}.dump();
    case FilterKind::kEntity:
      return json{{"kind", "entity"}, {"name", filter->value}}.dump();
  }
  return std::nullopt;
}

}  // namespace velisk::binder
