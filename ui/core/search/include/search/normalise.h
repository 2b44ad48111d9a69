// The search normalisation: text compared the way a writer reads it, without
// regard to case or accents, and blind to the typographic spaces and
// apostrophes of French. Each position of the result maps back to the source,
// so that a match is shown and selected where it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/markup.h"

namespace velisk::search {

struct NormaliseOptions {
  bool foldCase = true;      // lower-case the text
  bool stripAccents = true;  // drop U+0300..U+036F after the decomposition (NFD)
  bool operator==(const NormaliseOptions&) const = default;
};

// A normalised text and, for each of its code units, the position in the
// source of the character it came from.
struct Normalised {
  std::u16string text;
  std::vector<std::uint32_t> source;  // text.size() entries
};

// 1. lower-case, NFD, combining marks U+0300..U+036F removed (by the options);
// 2. each white-space character becomes one blank, except that a run is
//    dropped before ";", ":", "!", "?", "»" and after "«";
// 3. œ Œ æ Æ become oe OE ae AE; ‘ ’ ʼ become '.
Normalised normalise(std::u16string_view source, NormaliseOptions options = {});
// The text alone (queries).
std::u16string normalisedText(std::u16string_view source, NormaliseOptions options = {});

// The source range of the normalised range [start, end): from the character
// the first unit came from to the end of the character the last came from,
// with the combining marks that followed it. An empty range maps to an empty
// range at its place.
model::Utf16Range sourceRange(const Normalised& normalised, std::u16string_view source,
                              std::size_t start, std::size_t end);

// Whether `c` is one of the white-space characters of step 2.
bool isSearchSpace(char32_t c);
// Whether `c` is a letter, a digit, a combining mark or "_" (the characters a
// whole word may not touch).
bool isWordChar(char32_t c);
// The code point at `i` of `text` (a lone surrogate as itself) and its length.
char32_t codePointAt(std::u16string_view text, std::size_t i, std::size_t* length = nullptr);
// The code point that ends just before `i`.
char32_t codePointBefore(std::u16string_view text, std::size_t i);

}  // namespace velisk::search
