// What recurs in a book: the capitalised words that turn up in several scenes
// and read as names, because they stand mid-sentence and are seldom written in
// lower case. Pure functions over scene texts, plus a cache that keeps the
// answer while the texts of the Manuscript and the Inbox stay the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/project.h"
#include "shell/book_docs.h"

namespace velisk::shell {

struct RecurringName {
  std::u16string name;
  std::int64_t scenes = 0;  // the docs where it occurs
  bool operator==(const RecurringName&) const = default;
};

// The recurring names of `texts` (one per doc; notes to self are removed
// here), by number of scenes descending, then by name. Empty when the texts
// capitalise so many words mid-sentence that names cannot be told apart.
std::vector<RecurringName> recurringNames(const std::vector<std::u16string_view>& texts);

// Whether the text before `position` ends a sentence, for telling a
// capitalised word at a sentence start from one in the middle of a sentence.
bool endsSentence(std::u16string_view text, std::size_t position);

struct DocTally;
class DocReader;
class BookTally;
class Lexicon;

// The recurring names of a box's successive views, computed again only when
// the texts of the Manuscript and the Inbox changed, and then from the docs
// that changed alone (each doc's words are kept, and the book's sums).
class RecurrenceCache {
 public:
  RecurrenceCache();
  ~RecurrenceCache();
  RecurrenceCache(const RecurrenceCache&) = delete;
  RecurrenceCache& operator=(const RecurrenceCache&) = delete;

  const std::vector<RecurringName>& names(const model::ProjectPtr& project);
  // How many times the names were computed.
  std::uint64_t computations() const { return computations_; }

 private:
  // How many words that left the book are kept before everything is read again.
  static constexpr std::size_t kSpareWords = 1 << 16;

  bool sameTexts(const model::ProjectPtr& project, const std::vector<model::NodePtr>& docs) const;
  void restart();
  struct Tallied {
    model::NodePtr doc;  // as last read
    std::unique_ptr<DocTally> tally;
  };
  model::ProjectPtr project_;
  std::vector<model::NodePtr> docs_;
  std::vector<RecurringName> names_;
  std::unordered_map<std::string, Tallied> tallies_;  // by doc id
  std::unique_ptr<Lexicon> lexicon_;
  std::unique_ptr<DocReader> reader_;
  std::unique_ptr<BookTally> book_;
  std::uint64_t computations_ = 0;
};

}  // namespace velisk::shell
