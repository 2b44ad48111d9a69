// The search field's hits: the docs whose title, text, synopsis or notes hold
// every term of the query, each with its best place and a snippet, in tree
// order, filtered by scope.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"
#include "search/fields.h"

namespace velisk::search {

// Where the search field searches. The Trash never is.
enum class Scope { kBookAndLoosePages, kBook, kLibrary };
std::optional<Scope> scopeFromName(std::string_view name);

inline constexpr std::size_t kSnippetSide = 24;
inline constexpr std::size_t kTitleSnippet = 48;

struct Hit {
  std::string id;
  std::string title;  // as stored; empty when untitled
  Where where = Where::kText;
  std::optional<model::Utf16Range> range;  // in the source field; none for a title hit
  std::u16string snippet;
  std::vector<model::Utf16Range> marks;  // where the query's terms stand in the snippet
};

// The normalised trimmed query split on blanks (empty for a blank query).
std::vector<std::u16string> searchTerms(std::u16string_view query);

// The hits of `query` over the docs of the Manuscript and (but for the book
// scope) the Inbox, in tree order; nothing for a blank query. The library
// scope is the open box's own hits; the caller adds other boxes'.
std::vector<Hit> searchHits(const model::Project& project, std::u16string_view query, Scope scope,
                            FieldCache& cache);

// The hit of one doc for `terms` (searchTerms of the query), or none.
std::optional<Hit> docHit(const model::NodePtr& doc, const std::vector<std::u16string>& terms,
                          FieldCache& cache);

// The docs a scope covers: the Manuscript's, then the Inbox's but for the book.
std::vector<model::NodePtr> scopeDocs(const model::Project& project, Scope scope);

// Where each term stands in `text` (normalised the same way), in order.
std::vector<model::Utf16Range> termMarks(std::u16string_view text,
                                         const std::vector<std::u16string>& terms);

}  // namespace velisk::search
