// Matching a query as words for replace and the review, the replace plan, and
// the replacement's case rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"
#include "model/project_model.h"
#include "search/fields.h"
#include "search/search.h"

namespace velisk::search {

struct MatchOptions {
  bool accentSensitive = false;
  bool wholeWord = true;
  bool caseSensitive = false;
};

// The source ranges of the query's matches in a doc's text, in order and
// disjoint; none overlaps a note to self. A blank query matches nothing.
std::vector<model::Utf16Range> matchesIn(const DocFields& fields, std::u16string_view query,
                                         MatchOptions options = {});

struct PlanEntry {
  std::string id;
  std::string title;
  std::size_t count = 0;
};
struct ReplacePlan {
  std::vector<PlanEntry> entries;  // the docs with at least one match
  std::size_t total = 0;
};

// The whole-word matches of the query, without regard to case or accents,
// over the docs of the Manuscript (book) or the Manuscript then the Inbox.
ReplacePlan replacePlan(const model::Project& project, std::u16string_view query, Scope scope,
                        FieldCache& cache);

// `replacement` for the text `matched`: typed all in lower case, it takes the
// case of the match (all capitals for a match in capitals of two letters or
// more, a capital first letter for a capitalised match); otherwise as typed.
std::u16string withCaseOf(std::u16string_view replacement, std::u16string_view matched);

// `text` with each of `matches` (in order, disjoint) replaced.
std::u16string replaced(std::u16string_view text, const std::vector<model::Utf16Range>& matches,
                        std::u16string_view replacement, bool keepTyped);

struct Rewrite {
  std::vector<model::ContentChange> changes;
  std::size_t total = 0;  // replacements made
};

// The new texts of the plan's docs with every match replaced.
Rewrite replaceAll(const model::Project& project, std::u16string_view query,
                   std::u16string_view replacement, Scope scope, FieldCache& cache);

}  // namespace velisk::search
