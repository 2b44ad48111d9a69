// Quick open: a scene by a few letters of its title, the recent ones first;
// and the fuzzy score it ranks by (also the "move to…" picker's).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"

namespace velisk::search {

inline constexpr std::size_t kQuickOpenLimit = 12;

// The score of `candidate` for `query`, both normalised as for search: 0 for
// an empty query; none when the query's characters are not all found in
// order. Each find at p adds 8 at the start, else 6 after a blank, "-" or
// "'"; 4 right after the previous find; minus the skipped characters (at
// most 3). Then minus (candidate length - query length) / 8.
std::optional<int> fuzzyScore(std::u16string_view query, std::u16string_view candidate);

struct QuickOpenEntry {
  std::string id;
  std::u16string title;    // the title, or for an untitled doc its first line (may be empty)
  std::u16string context;  // the ancestor folders' titles below the roots, joined by " › "
};

// The docs of the Manuscript and the Inbox: for a blank query the recent ones
// that exist, in that order, then the others in tree order; otherwise those
// with a score (titled +100, recent + L - i), best first, ties in tree order.
std::vector<QuickOpenEntry> quickOpen(const model::Project& project, std::u16string_view query,
                                      const std::vector<std::string>& recent,
                                      std::size_t limit = kQuickOpenLimit);

struct FolderMatch {
  std::string id;
  std::u16string title;
  int score = 0;
};

// The folders of the Manuscript (the Manuscript itself first) and the Inbox
// whose title the query fuzzily matches, best first, ties in tree order.
std::vector<FolderMatch> folderMatches(const model::Project& project, std::u16string_view query);

}  // namespace velisk::search
