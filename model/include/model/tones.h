// The colour tones a node's `label` may name, and the box covers: the stored
// cover record and the flat cover a box shows without one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velisk::model {

struct Tone {
  std::string_view key;         // stored in meta.label
  std::string_view light;       // colour in the light theme
  std::string_view dark;        // colour in the dark theme
  std::string_view messageKey;  // names the tone in the interface
};

inline constexpr std::array<Tone, 8> kTones = {{
    {"ocre", "#9a7b3f", "#d4b073", "tone_ocre"},
    {"brique", "#9c5a48", "#d08e7b", "tone_brique"},
    {"olive", "#6f7444", "#a9b078", "tone_olive"},
    {"sauge", "#5f8271", "#9fb9a6", "tone_sauge"},
    {"ardoise", "#5b6b7a", "#93a7b8", "tone_ardoise"},
    {"prune", "#7a5670", "#b78fae", "tone_prune"},
    {"sable", "#8d7a55", "#cbbb9a", "tone_sable"},
    {"encre-claire", "#6f6a5e", "#a9a496", "tone_encre_claire"},
}};

// The tone of `key`, or nullptr for a key that is not one of the eight.
const Tone* findTone(std::string_view key);

// The six cover tones, in index order.
inline constexpr std::array<std::string_view, 6> kCoverTones = {"#6b5b45", "#85614a", "#5d6b5c",
                                                                "#55606b", "#6f5a63", "#3f3b33"};

enum class CoverKind { kFlat, kPhrase, kMotif, kImage };

// A valid cover record.
struct Cover {
  CoverKind kind = CoverKind::kFlat;
  int tone = 0;       // flat, phrase, motif
  std::string text;   // phrase
  std::string motif;  // "rayures", "trame" or "pointille"
  std::string src;    // image
};

// The cover a stored JSON text describes, or std::nullopt when it does not
// parse or does not validate (the box then shows its default flat cover).
std::optional<Cover> parseCover(std::string_view json);

// The default flat cover tone of a box: h = h * 31 + code unit (unsigned 32
// bits) over the box id, modulo 6.
int defaultCoverTone(std::u16string_view boxId);

}  // namespace velisk::model
