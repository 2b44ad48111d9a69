// The card fields the writer chose, as stored under "tavlo.cardfields".
#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/board.h"

namespace velisk::board {
namespace {

// Both the fallback when reading and the value that is not stored when writing, so the two must
// stay the same list.
const std::vector<std::string> kDefaultFields = {"title", "synopsis", "words"};

bool isKnown(std::string_view field) {
  return std::find(kCardFields.begin(), kCardFields.end(), field) != kCardFields.end();
}

}  // namespace

std::vector<std::string> readCardFields(const std::optional<std::string>& stored) {
  if (!stored) return kDefaultFields;
  // With exceptions turned off, unreadable text gives a discarded value, which is not an array and
  // so ends in the default below.
  nlohmann::json list = nlohmann::json::parse(*stored, nullptr, false);
  if (!list.is_array()) return kDefaultFields;
  std::vector<std::string> fields{"title"};
  // Tells ["title"] from []: both leave only "title" in the list, but the first is a real choice
  // and is kept, while the second gives the default.
  bool anyKnown = false;
  for (const nlohmann::json& value : list) {
    // The type test comes first because get<std::string>() throws on a non-string value.
    if (!value.is_string() || !isKnown(value.get<std::string>())) continue;
    anyKnown = true;
    std::string field = value.get<std::string>();
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
  }
  return anyKnown ? fields : kDefaultFields;
}

std::vector<std::string> toggleCardField(std::vector<std::string> fields, std::string_view field) {
  if (field == "title" || !isKnown(field)) return fields;
  auto it = std::find(fields.begin(), fields.end(), field);
  if (it != fields.end()) {
    fields.erase(it);
  } else {
    fields.emplace_back(field);
  }
  return fields;
}

std::optional<std::string> writeCardFields(const std::vector<std::string>& fields) {
  // The comparison counts order: "title", "words", "synopsis" is not the default and is stored.
  if (fields == kDefaultFields) return std::nullopt;
  return nlohmann::json(fields).dump();
}

}  // namespace velisk::board
