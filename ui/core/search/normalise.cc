// The search normalisation with its map back to the source. Case folding and
// decomposition come from ICU, looked up once per character of the Basic
// Multilingual Plane and kept in a table per option set, so that a book is
// normalised at the speed of a table walk.
#include "search/normalise.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace velisk::search {
namespace {

// What one character becomes under step 1: at most 4 code units.
struct Folded {
  std::array<char16_t, 4> units{};
  std::uint8_t length = 0;
};

bool isStrippedMark(char32_t c) { return c >= 0x300 && c <= 0x36F; }

// Writes the code point whole or not at all: a unit that finds the four slots full is left out, so
// `length` never passes the array's end.
void append(Folded& out, char32_t c) {
  if (c <= 0xFFFF) {
    if (out.length < out.units.size()) out.units[out.length++] = static_cast<char16_t>(c);
    return;
  }
  // A surrogate pair needs two free slots. With three units already held, 3 + 2 is over 4 and
  // nothing is written, rather than half a pair.
  if (out.length + 2u > out.units.size()) return;
  c -= 0x10000;
  // For U+1F600 the subtraction leaves 0xF600: its upper bits, 0x3D, give 0xD83D, and its low ten,
  // 0x200, give 0xDE00.
  out.units[out.length++] = static_cast<char16_t>(0xD800 + (c >> 10));
  out.units[out.length++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

Folded foldWithIcu(char32_t c, NormaliseOptions options) {
  Folded out;
  // Lowering comes before the decomposition, one code point for one: "É" becomes "é", then "e" and
  // U+0301, and the filter below leaves "e".
  UChar32 lowered = options.foldCase ? u_tolower(static_cast<UChar32>(c)) : static_cast<UChar32>(c);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed;
  // `getDecomposition` returns false for a character that has no decomposition, which then stands
  // for itself.
  if (U_FAILURE(status) || !nfd->getDecomposition(lowered, decomposed)) {
    decomposed = icu::UnicodeString(lowered);
  }
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 part = decomposed.char32At(i);
    i += U16_LENGTH(part);
    // A combining mark met on its own in the source is dropped here too. It folds to zero units,
    // and `normalise` writes nothing for it.
    if (!options.stripAccents || !isStrippedMark(static_cast<char32_t>(part))) {
      append(out, static_cast<char32_t>(part));
    }
  }
  return out;
}

using FoldTable = std::vector<Folded>;

FoldTable makeTable(NormaliseOptions options) {
  // One entry for each 16-bit value, so `normalise` can index by the character without a bounds
  // check.
  FoldTable table(0x10000);
  for (char32_t c = 0; c < 0x10000; ++c) {
    // Surrogate halves are no characters to ICU. They are stored as themselves, so a lone one in
    // the source passes through unchanged.
    if (c >= 0xD800 && c <= 0xDFFF) {
      append(table[c], c);
    } else {
      table[c] = foldWithIcu(c, options);
    }
  }
  return table;
}

// Each table is made the first time its options are used.
const FoldTable& tableFor(NormaliseOptions options) {
  // Each static is built once, even if several threads arrive together, and lives until the
  // program ends, so the returned reference stays valid.
  if (options.foldCase && options.stripAccents) {
    static const FoldTable table = makeTable({true, true});
    return table;
  }
  if (options.foldCase) {
    static const FoldTable table = makeTable({true, false});
    return table;
  }
  if (options.stripAccents) {
    static const FoldTable table = makeTable({false, true});
    return table;
  }
  static const FoldTable table = makeTable({false, false});
  return table;
}

bool dropsRunBefore(char32_t c) {
  return c == u';' || c == u':' || c == u'!' || c == u'?' || c == u'»';
}

// Pushes to `text` and `source` together, which keeps the two the same length. It holds only a
// reference, so the `Normalised` must outlive it.
class Writer {
 public:
  explicit Writer(Normalised& out) : out_(out) {}
  void put(char16_t unit, std::uint32_t from) {
    out_.text.push_back(unit);
    out_.source.push_back(from);
  }
  // Step 3 on one unit of step 1's result.
  void putFolded(char16_t unit, std::uint32_t from) {
    // Works on letters already folded: with `foldCase` on, "Œ" arrives as "œ", and the capital
    // cases serve only the options that keep case.
    switch (unit) {
      case u'œ':
        // Both units point at the one ligature, so a match on "o" alone still selects the whole
        // "œ".
        put(u'o', from), put(u'e', from);
        break;
      case u'Œ':
        put(u'O', from), put(u'E', from);
        break;
      case u'æ':
        put(u'a', from), put(u'e', from);
        break;
      case u'Æ':
        put(u'A', from), put(u'E', from);
        break;
      case u'‘':
      case u'’':
      case u'ʼ':
        put(u'\'', from);
        break;
      default:
        put(unit, from);
    }
  }
  // Looks at what was written, not at the source. At the start of a text nothing is written yet,
  // and leading blanks are kept.
  bool endsWithOpeningGuillemet() const { return !out_.text.empty() && out_.text.back() == u'«'; }

 private:
  Normalised& out_;
};

}  // namespace

// `i` must be below `text.size()`. Only a high half followed directly by a low half is joined;
// D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
char32_t codePointAt(std::u16string_view text, std::size_t i, std::size_t* length) {
  char16_t unit = text[i];
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    if (length) *length = 2;
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  if (length) *length = 1;
  return unit;
}

char32_t codePointBefore(std::u16string_view text, std::size_t i) {
  // The start of the text yields 0, which `isWordChar` rejects, so it counts as a word boundary.
  if (i == 0) return 0;
  char16_t unit = text[i - 1];
  if (unit >= 0xDC00 && unit <= 0xDFFF && i >= 2 && text[i - 2] >= 0xD800 &&
      text[i - 2] <= 0xDBFF) {
    return codePointAt(text, i - 2);
  }
  return unit;
}

// All of these fit in one code unit, which is why `normalise` can scan a run unit by unit.
bool isSearchSpace(char32_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

bool isWordChar(char32_t c) {
  if (c == u'_') return true;
  // ASCII is settled without calling ICU.
  if (c < 0x80)
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  if (u_isalnum(static_cast<UChar32>(c))) return true;
  // Marks count as part of the word, so a decomposed accent after a letter does not look like the
  // word's end.
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK)) != 0;
}

Normalised normalise(std::u16string_view source, NormaliseOptions options) {
  const FoldTable& table = tableFor(options);
  Normalised out;
  // Only a first estimate: ligatures and kept accents can make the result longer than the source.
  out.text.reserve(source.size());
  out.source.reserve(source.size());
  Writer writer(out);
  std::size_t i = 0;
  while (i < source.size()) {
    std::size_t length = 1;
    char32_t c = codePointAt(source, i, &length);
    if (isSearchSpace(c)) {
      std::size_t end = i;
      while (end < source.size() && isSearchSpace(source[end])) ++end;
      // A run is judged as a whole, by the last unit written and the first character after it. A
      // run that ends the source has nothing after it and is kept unless "«" came before.
      bool dropped =
          writer.endsWithOpeningGuillemet() || (end < source.size() && dropsRunBefore(source[end]));
      if (!dropped) {
        // Runs are not collapsed: each blank keeps the position of its own character.
        for (std::size_t k = i; k < end; ++k) writer.put(u' ', static_cast<std::uint32_t>(k));
      }
      i = end;
      continue;
    }
    auto from = static_cast<std::uint32_t>(i);
    if (c <= 0xFFFF) {
      const Folded& folded = table[c];
      for (std::uint8_t k = 0; k < folded.length; ++k) writer.putFolded(folded.units[k], from);
    } else {
      // The table stops at U+FFFF, so characters beyond it are folded anew each time. `from` is
      // the first half of their pair.
      Folded folded = foldWithIcu(c, options);
      for (std::uint8_t k = 0; k < folded.length; ++k) writer.putFolded(folded.units[k], from);
    }
    i += length;
  }
  return out;
}

std::u16string normalisedText(std::u16string_view source, NormaliseOptions options) {
  return normalise(source, options).text;
}

model::Utf16Range sourceRange(const Normalised& normalised, std::u16string_view source,
                              std::size_t start, std::size_t end) {
  // Nothing is selected here: a start past the last unit maps to the end of the source, any other
  // to its character's position. Otherwise `end` must not exceed the normalised length, since `end
  // - 1` is used as an index.
  if (start >= normalised.source.size() || end <= start) {
    std::size_t at = start < normalised.source.size() ? normalised.source[start] : source.size();
    return {at, at};
  }
  std::size_t from = normalised.source[start];
  std::size_t last = normalised.source[end - 1];
  std::size_t length = 1;
  // A character written as a surrogate pair is taken with both halves.
  codePointAt(source, last, &length);
  std::size_t to = last + length;
  // The marks the normalisation dropped belong to the character before them.
  while (to < source.size()) {
    std::size_t markLength = 1;
    char32_t next = codePointAt(source, to, &markLength);
    if (!isStrippedMark(next)) break;
    // When accents are kept, a mark has its own entry and may lie outside the match. For "e" and
    // U+0301, the range [0, 1) has the next entry at 1, which is not past `to`, so the result
    // stays {0, 1}.
    if (end < normalised.source.size() && normalised.source[end] <= to) break;
    to += markLength;
  }
  return {from, to};
}

}  // namespace velisk::search
