// The lexicon: an open-addressing table of ids over one buffer of words.
#include "lexicon.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <optional>

namespace velisk::shell {
namespace {

// Titles that are never names themselves, wherever they stand.
constexpr std::array<std::u16string_view, 9> kTitles = {
    u"Mrs", u"Messrs", u"Miss", u"Mme", u"Mlle", u"Sir", u"Lady", u"Madame", u"Monsieur"};
// Titles that are not names when written as an abbreviation with its full stop.
constexpr std::array<std::u16string_view, 7> kAbbreviatedTitles = {u"Mgr", u"Capt", u"Col", u"Gen",
                                                                   u"Sgt", u"Rev",  u"Prof"};

template <std::size_t N>
bool among(const std::array<std::u16string_view, N>& list, std::u16string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

// FNV-1a over the UTF-16 units, then mixed so that the low bits spread.
std::uint64_t Lexicon::hashOf(std::u16string_view word) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char16_t c : word) h = (h ^ c) * 0x100000001b3ull;
  // The shifts bring high bits down and the multiplication carries low bits up. Both halves
  // matter: intern takes the slot from the low bits and the tag from the high half.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  return h ^ (h >> 33);
}

namespace {

// ASCII without capitals: its own lower-case form.
bool plainLowerCase(std::u16string_view word) {
  return std::all_of(word.begin(), word.end(),
                     [](char16_t c) { return c < 0x80 && !(c >= u'A' && c <= u'Z'); });
}

// Counts code points, not UTF-16 units, and passes over marks, stopping at the third letter: "Al"
// gives false, "Ana" true. The word must not be empty, as the first read is unchecked.
bool capitalisedWord(std::u16string_view word) {
  std::size_t i = 0;
  UChar32 first;
  U16_NEXT(word.data(), i, word.size(), first);
  if (!isUpperLetter(first)) return false;
  std::size_t letters = 1;
  while (i < word.size() && letters < 3) {
    UChar32 c;
    U16_NEXT(word.data(), i, word.size(), c);
    if (isWordLetter(c)) ++letters;
  }
  return letters >= 3;
}

}  // namespace

bool isWordLetter(std::int32_t c) {
  // Setting bit 0x20 folds capitals onto small letters, and the unsigned cast makes whatever falls
  // below 'a' huge: '@' becomes 0x60, one below 'a', and fails the test.
  if (c < 0x80) return static_cast<unsigned>((c | 0x20) - 'a') < 26u;
  return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

bool isWordMark(std::int32_t c) { return c >= 0x80 && (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

bool isUpperLetter(std::int32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_isupper(c);
}

std::u16string lowerCase(std::u16string_view word) {
  std::u16string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) {
    UChar32 c;
    U16_NEXT(word.data(), i, word.size(), c);
    UChar32 lower = u_tolower(c);
    if (U_IS_BMP(lower)) {
      out.push_back(static_cast<char16_t>(lower));
    } else {
      out.push_back(U16_LEAD(lower));
      out.push_back(U16_TRAIL(lower));
    }
  }
  return out;
}

void Lexicon::prefetch(std::uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

WordId Lexicon::intern(std::u16string_view word) { return intern(word, hashOf(word)); }

// Probes from the slot the hash names to the first free one. The table is kept at most half full,
// so a free slot is there to end the loop. `hash` must be hashOf(word), or the same word could get
// a second id.
WordId Lexicon::intern(std::u16string_view word, std::uint64_t hash) {
  // A power of two, which doubling keeps, so that size - 1 works as a mask.
  if (slots_.empty()) slots_.assign(1024, 0);
  std::uint64_t tag = hash & kTagMask;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    if ((slots_[i] & kTagMask) != tag) continue;
    WordId id = static_cast<WordId>(slots_[i]) - 1;
    if (text(id) == word) return id;
  }
  // Its lower-case form first (itself when already so), then the word.
  std::optional<WordId> lowerId;
  if (!plainLowerCase(word)) {
    std::u16string lower = lowerCase(word);
    if (lower != word) lowerId = intern(lower);
  }
  // The nested intern may have filled slots or doubled the table, so the slot where the probe
  // stopped is not reused; place searches again.
  WordId id = add(word, hash);
  entries_[id].lower = lowerId.value_or(id);
  place(id);
  // With 1024 slots, the 512th word leaves the table as it is and the 513th doubles it, 1026 being
  // above 1024.
  if (2 * entries_.size() > slots_.size()) grow();
  return id;
}

WordId Lexicon::add(std::u16string_view word, std::uint64_t hash) {
  WordId id = static_cast<WordId>(entries_.size());
  Entry e;
  e.start = static_cast<std::uint32_t>(text_.size());
  e.length = static_cast<std::uint32_t>(word.size());
  e.hash = hash;
  e.capitalised = capitalisedWord(word);
  e.title = among(kTitles, word);
  e.abbreviatedTitle = among(kAbbreviatedTitles, word);
  text_.append(word);
  entries_.push_back(e);
  return id;
}

// Does not look for duplicates: the caller has made sure the word is new, and its entry must
// already be in entries_.
void Lexicon::place(WordId id) {
  std::uint64_t hash = entries_[id].hash;
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (hash & kTagMask) | (id + 1);
}

void Lexicon::grow() {
  // A slot depends on the mask, so each id is placed anew, from the hash kept in its entry.
  slots_.assign(slots_.size() * 2, 0);
  for (WordId id = 0; id < entries_.size(); ++id) place(id);
}

}  // namespace velisk::shell
