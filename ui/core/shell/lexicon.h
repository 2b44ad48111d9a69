// The distinct words of a book, each with a small id, so that a word's text is
// hashed once per occurrence and everything that depends on the word alone
// (its lower-case form, whether it is capitalised or a title) is worked out
// once per distinct word. Private to the recurring names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velisk::shell {

using WordId = std::uint32_t;

class Lexicon {
 public:
  struct Entry {
    std::uint32_t start = 0;  // in text_
    std::uint32_t length = 0;
    std::uint64_t hash = 0;
    WordId lower = 0;               // the id of the word in lower case
    bool capitalised = false;       // an upper-case letter and at least two more letters
    bool title = false;             // never a name (Mrs, Madame, ...)
    bool abbreviatedTitle = false;  // not a name when its full stop follows (Prof, ...)
  };

  // The id of `word` (a run of letters with their marks), added when new.
  WordId intern(std::u16string_view word);
  // The same with the word's `hashOf`, whose slot `prefetch` may ask the
  // memory for a little before: a long book's table is far larger than the
  // caches, and reading words in a row this way waits on several at once.
  WordId intern(std::u16string_view word, std::uint64_t hash);
  static std::uint64_t hashOf(std::u16string_view word);
  void prefetch(std::uint64_t hash) const;
  const Entry& entry(WordId id) const { return entries_[id]; }
  std::u16string_view text(WordId id) const {
    const Entry& e = entries_[id];
    return std::u16string_view(text_).substr(e.start, e.length);
  }
  std::size_t size() const { return entries_.size(); }

 private:
  WordId add(std::u16string_view word, std::uint64_t hash);
  void place(WordId id);
  void grow();

  std::u16string text_;         // every word, one after the other
  std::vector<Entry> entries_;  // by id
  // Open addressing: the hash's high half beside id + 1, 0 when free, so that
  // most probes never reach the entries.
  static constexpr std::uint64_t kTagMask = 0xffffffff00000000ull;
  std::vector<std::uint64_t> slots_;
};

// ICU's rules, with the ASCII letters answered without a call.
bool isWordLetter(std::int32_t c);
bool isWordMark(std::int32_t c);
bool isUpperLetter(std::int32_t c);
std::u16string lowerCase(std::u16string_view word);

}  // namespace velisk::shell
