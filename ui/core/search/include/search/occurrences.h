// Occurrences of a query, one by one, with their excerpts: the review of the
// search field (whole words) and the find panel of the write view (parts of
// words too).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"
#include "search/fields.h"
#include "search/replace.h"

namespace velisk::search {

inline constexpr std::size_t kExcerptSide = 40;
inline constexpr std::size_t kKeySide = 16;
inline constexpr std::size_t kFindListLimit = 200;

struct Excerpt {
  std::u16string before;
  std::u16string match;
  std::u16string after;
};

struct Occurrence {
  // The doc, the 16 characters before and after the match within its line,
  // and how many earlier occurrences of the doc had that context: a key that
  // survives edits elsewhere.
  std::string key;
  std::string id;
  std::string title;
  std::size_t start = 0;
  std::size_t end = 0;
  std::u16string match;
  Excerpt excerpt;  // up to 40 characters on each side, within the match's line
};

// The occurrences of the matches of `docs`, in order.
std::vector<Occurrence> occurrencesIn(const std::vector<model::NodePtr>& docs,
                                      std::u16string_view query, MatchOptions options,
                                      FieldCache& cache);

// The docs the review covers: those of the scope, or of one folder's subtree
// when `from` names a node.
std::vector<model::NodePtr> reviewDocs(const model::Project& project, Scope scope,
                                       const std::optional<std::string>& from);

struct FindPlace {
  std::string id;
  std::size_t start = 0;
  std::size_t end = 0;
};

struct FindList {
  std::vector<FindPlace> places;  // every match, for stepping through them
  std::vector<Occurrence> shown;  // the first kFindListLimit, with excerpts
};

// Adds one doc's matches to `list` (the find panel's rule, below).
void addFindMatches(FindList& list, const model::NodePtr& doc, std::u16string_view query,
                    FieldCache& cache, std::size_t limit = kFindListLimit);

// The find panel's matches: in each of `docs` in order, parts of words too,
// without regard to case or accents, outside notes.
FindList findMatches(const std::vector<model::NodePtr>& docs, std::u16string_view query,
                     FieldCache& cache, std::size_t limit = kFindListLimit);

}  // namespace velisk::search
