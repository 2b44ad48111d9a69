// Tone lookup and cover records.
#include "model/tones.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace velisk::model {
namespace {

// Reads the number as a double so that 3.0 passes as 3, while 2.5, -1 and 6 give nullopt. Accepted
// tones are 0 to 5, the same range defaultCoverTone produces.
std::optional<int> validTone(const nlohmann::json& record) {
  auto it = record.find("tone");
  if (it == record.end() || !it->is_number()) return std::nullopt;
  double tone = it->get<double>();
  if (tone != std::floor(tone) || tone < 0 || tone > 5) return std::nullopt;
  return static_cast<int>(tone);
}

std::optional<std::string> stringField(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// The result points into kTones, so the caller does not own it; an unknown key gives nullptr.
const Tone* findTone(std::string_view key) {
  for (const Tone& tone : kTones) {
    if (tone.key == key) return &tone;
  }
  return nullptr;
}

std::optional<Cover> parseCover(std::string_view json) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so is
  // rejected by the next check.
  nlohmann::json record = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!record.is_object()) return std::nullopt;
  std::optional<std::string> kind = stringField(record, "kind");
  if (!kind) return std::nullopt;
  Cover cover;
  // Images return before the tone check, so an image record needs no tone.
  if (*kind == "image") {
    auto src = stringField(record, "src");
    if (!src || src->empty()) return std::nullopt;
    cover.kind = CoverKind::kImage;
    cover.src = *src;
    return cover;
  }
  std::optional<int> tone = validTone(record);
  if (!tone) return std::nullopt;
  cover.tone = *tone;
  if (*kind == "flat") {
    cover.kind = CoverKind::kFlat;
  } else if (*kind == "phrase") {
    auto text = stringField(record, "text");
    if (!text || text->find_first_not_of(" \t\n\r\f\v") == std::string::npos) return std::nullopt;
    cover.kind = CoverKind::kPhrase;
    cover.text = *text;
  } else if (*kind == "motif") {
    auto motif = stringField(record, "motif");
    if (!motif || (*motif != "rayures" && *motif != "trame" && *motif != "pointille")) {
      return std::nullopt;
    }
    cover.kind = CoverKind::kMotif;
    cover.motif = *motif;
  } else {
    return std::nullopt;
  }
  return cover;
}

// Unsigned arithmetic wraps on long ids and keeps the remainder in 0 to 5. For "ab", 97 * 31 + 98
// = 3105, which gives tone 3.
int defaultCoverTone(std::u16string_view boxId) {
  std::uint32_t h = 0;
  for (char16_t unit : boxId) h = h * 31u + unit;
  return static_cast<int>(h % 6);
}

}  // namespace velisk::model
