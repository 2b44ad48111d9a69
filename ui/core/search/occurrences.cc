// Occurrences with their excerpts and keys.
#include "search/occurrences.h"

#include <map>

#include "search/search.h"

namespace velisk::search {
namespace {

std::size_t lineStart(std::u16string_view text, std::size_t at) {
  // At 0, `at - 1` would wrap round and `rfind` would search the whole text. Just after a line
  // feed the result is `at` itself.
  std::size_t feed = at == 0 ? std::u16string_view::npos : text.rfind(u'\n', at - 1);
  return feed == std::u16string_view::npos ? 0 : feed + 1;
}

// A position that stands on a line feed is its own line's end, so nothing follows it in the
// excerpt.
std::size_t lineEnd(std::u16string_view text, std::size_t at) {
  std::size_t feed = text.find(u'\n', at);
  return feed == std::u16string_view::npos ? text.size() : feed;
}

std::u16string_view sideBefore(std::u16string_view text, std::size_t at, std::size_t side) {
  std::size_t low = lineStart(text, at);
  // Compared by addition because the sizes are unsigned and a subtraction could wrap. With the
  // line at 10 and a side of 16, a match at 30 starts its context at 14, and one at 20 starts it
  // at 10.
  std::size_t from = at > low + side ? at - side : low;
  return text.substr(from, at - from);
}

std::u16string_view sideAfter(std::u16string_view text, std::size_t at, std::size_t side) {
  std::size_t high = lineEnd(text, at);
  return text.substr(at, std::min(high, at + side) - at);
}

void keyPart(std::string& key, std::u16string_view part) {
  // The separator keeps the parts distinct: "ab" then "c" gives another key than "a" then "bc".
  key += '\x1f';
  key += model::utf16ToUtf8(part);
}

std::vector<Occurrence> occurrencesOf(const model::Node& doc,
                                      const std::vector<model::Utf16Range>& matches) {
  std::vector<Occurrence> out;
  // Counts each context within this call only, so `matches` must start with the doc's first match
  // for the numbers to be right.
  std::map<std::string, std::size_t> seen;
  std::u16string_view text = doc.content;
  for (const model::Utf16Range& range : matches) {
    Occurrence occurrence;
    occurrence.id = doc.id;
    occurrence.title = doc.title;
    occurrence.start = range.start;
    occurrence.end = range.end;
    occurrence.match = std::u16string(text.substr(range.start, range.end - range.start));
    // A match that runs over a line feed keeps its excerpt to its first line.
    std::size_t matchEnd = std::min(range.end, lineEnd(text, range.start));
    // `match` above keeps the full text, line feeds included; only the excerpt is cut.
    occurrence.excerpt = {std::u16string(sideBefore(text, range.start, kExcerptSide)),
                          std::u16string(text.substr(range.start, matchEnd - range.start)),
                          std::u16string(sideAfter(text, matchEnd, kExcerptSide))};
    std::string context = doc.id;
    keyPart(context, sideBefore(text, range.start, kKeySide));
    keyPart(context, sideAfter(text, matchEnd, kKeySide));
    // The first occurrence in a context gets 0 and the next with the same surroundings gets 1, so
    // two keys of a doc differ even when a phrase is repeated word for word.
    std::size_t earlier = seen[context]++;
    occurrence.key = context + '\x1f' + std::to_string(earlier);
    out.push_back(std::move(occurrence));
  }
  return out;
}

}  // namespace

std::vector<Occurrence> occurrencesIn(const std::vector<model::NodePtr>& docs,
                                      std::u16string_view query, MatchOptions options,
                                      FieldCache& cache) {
  std::vector<Occurrence> out;
  for (const model::NodePtr& doc : docs) {
    std::vector<model::Utf16Range> matches = matchesIn(cache.fields(doc), query, options);
    if (matches.empty()) continue;
    std::vector<Occurrence> own = occurrencesOf(*doc, matches);
    out.insert(out.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
  }
  return out;
}

std::vector<model::NodePtr> reviewDocs(const model::Project& project, Scope scope,
                                       const std::optional<std::string>& from) {
  // A given node overrides the scope. An id that no longer exists yields no docs, rather than
  // falling back to the whole scope.
  if (from) {
    model::NodePtr node = project.nodePtr(*from);
    if (!node) return {};
    if (node->isDoc()) return {node};
    return docsUnder(project, *from);
  }
  // The review stays within the open box, so the library scope is treated as the book and the
  // loose pages.
  return scopeDocs(project, scope == Scope::kLibrary ? Scope::kBookAndLoosePages : scope);
}

// Only appends, so a caller can build the list one doc at a time and get the same result as
// `findMatches`.
void addFindMatches(FindList& list, const model::NodePtr& doc, std::u16string_view query,
                    FieldCache& cache, std::size_t limit) {
  MatchOptions parts;
  parts.wholeWord = false;
  std::vector<model::Utf16Range> matches = matchesIn(cache.fields(doc), query, parts);
  if (matches.empty()) return;
  // Places are stored before `matches` is cut below, because stepping needs them all.
  for (const model::Utf16Range& range : matches) {
    list.places.push_back({doc->id, range.start, range.end});
  }
  if (list.shown.size() >= limit) return;
  // With a limit of 200 and 195 shown, a doc with 12 matches adds 5 excerpts but 12 places.
  // Cutting from the end leaves the repeat counts in the keys unchanged.
  if (list.shown.size() + matches.size() > limit) matches.resize(limit - list.shown.size());
  std::vector<Occurrence> own = occurrencesOf(*doc, matches);
  list.shown.insert(list.shown.end(), std::make_move_iterator(own.begin()),
                    std::make_move_iterator(own.end()));
}

FindList findMatches(const std::vector<model::NodePtr>& docs, std::u16string_view query,
                     FieldCache& cache, std::size_t limit) {
  FindList list;
  for (const model::NodePtr& doc : docs) addFindMatches(list, doc, query, cache, limit);
  return list;
}

}  // namespace velisk::search
