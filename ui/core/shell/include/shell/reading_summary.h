// The reading view's figures: the book's length and reading time, its
// contents with each doc's card line, and what recurs in it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/project.h"
#include "model/word_count.h"
#include "shell/recurring_names.h"

namespace velisk::shell {

// At most this many recurring names are shown.
inline constexpr std::size_t kShownRecurrences = 12;
// A Manuscript made of one doc at least this long came in one piece.
inline constexpr std::int64_t kSingleBlockWords = 2000;

struct ReadingLength {
  std::int64_t words = 0;    // the Manuscript's words
  std::int64_t minutes = 0;  // at 200 words a minute, at least 1 with words
  bool singleBlock = false;  // one doc of kSingleBlockWords or more
  bool operator==(const ReadingLength&) const = default;
};

struct ContentsEntry {
  std::string id;
  std::string title;     // empty when untitled
  std::string cardLine;  // the synopsis, or the opening sentence
  bool inInbox = false;
  bool operator==(const ContentsEntry&) const = default;
};

struct ReadingSummary {
  ReadingLength length;
  std::vector<ContentsEntry> contents;
  std::vector<RecurringName> recurs;   // the first ones not dismissed
  std::vector<std::string> dismissed;  // as the box keeps them
};

// The docs' card lines as last made, made again only for a doc whose text or
// synopsis changed: a card line reads its doc's whole text.
class CardLines {
 public:
  const std::string& of(const model::NodePtr& doc);
  // Forgets the docs not asked for since the last call.
  void keepAskedOnly();

 private:
  struct Line {
    model::NodePtr doc;  // as last read
    std::string text;
  };
  std::unordered_map<std::string, Line> lines_, asked_;  // by doc id
};

// The length of a Manuscript of `docs` docs holding `words` words.
ReadingLength readingLength(std::int64_t words, std::int64_t docs);
// The length of the Manuscript, counted with `counter`.
ReadingLength readingLength(const model::Project& project, model::WordCounter& counter);
// Every doc of the Manuscript, then of the Inbox, depth first.
std::vector<ContentsEntry> readingContents(const model::Project& project);
std::vector<ContentsEntry> readingContents(const model::Project& project, CardLines& lines);
// The first kShownRecurrences names of `names` that `dismissed` does not hold.
std::vector<RecurringName> shownRecurrences(const std::vector<RecurringName>& names,
                                            const std::vector<std::string>& dismissed);

// The summary with the length already known (the box's own word counts).
ReadingSummary readingSummary(const model::Project& project, const ReadingLength& length,
                              const std::vector<RecurringName>& names, CardLines& lines);
ReadingSummary readingSummary(const model::Project& project, model::WordCounter& counter,
                              const std::vector<RecurringName>& names);

}  // namespace velisk::shell
