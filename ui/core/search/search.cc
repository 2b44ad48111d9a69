// Search hits: every term in some field; the best place is the earliest
// occurrence in the first of text, synopsis and note.
#include "search/search.h"

#include <algorithm>

namespace velisk::search {

std::optional<Scope> scopeFromName(std::string_view name) {
  if (name == "book-and-loose-pages") return Scope::kBookAndLoosePages;
  if (name == "book") return Scope::kBook;
  if (name == "library") return Scope::kLibrary;
  return std::nullopt;
}

// Each term is at least one unit long, which termMarks relies on to advance. A trailing space
// leaves i at the end, where end > i fails and nothing is added.
std::vector<std::u16string> searchTerms(std::u16string_view query) {
  std::u16string normalised = normalisedText(query);
  std::vector<std::u16string> terms;
  std::size_t i = 0;
  while (i < normalised.size()) {
    while (i < normalised.size() && normalised[i] == u' ') ++i;
    std::size_t end = normalised.find(u' ', i);
    if (end == std::u16string::npos) end = normalised.size();
    if (end > i) terms.push_back(normalised.substr(i, end - i));
    i = end;
  }
  return terms;
}

// Book docs come first, then the inbox, and searchHits keeps this order. kLibrary gets the same
// docs as kBookAndLoosePages, since only one project is at hand.
std::vector<model::NodePtr> scopeDocs(const model::Project& project, Scope scope) {
  std::vector<model::NodePtr> docs = docsUnder(project, project.rootId);
  if (scope != Scope::kBook) {
    std::vector<model::NodePtr> inbox = docsUnder(project, project.inboxId);
    docs.insert(docs.end(), inbox.begin(), inbox.end());
  }
  return docs;
}

std::vector<model::Utf16Range> termMarks(std::u16string_view text,
                                         const std::vector<std::u16string>& terms) {
  Normalised normalised = normalise(text);
  std::vector<model::Utf16Range> marks;
  std::u16string_view hay = normalised.text;
  for (const std::u16string& term : terms) {
    for (std::size_t at = hay.find(term); at != std::u16string_view::npos;
         at = hay.find(term, at + term.size())) {
      marks.push_back(sourceRange(normalised, text, at, at + term.size()));
    }
  }
  std::sort(marks.begin(), marks.end(),
            [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<model::Utf16Range> merged;
  for (const model::Utf16Range& mark : marks) {
    // Touching marks are joined as well as overlapping ones. The max matters when a mark lies
    // inside the one before: 0 to 6 followed by 1 to 3 must stay 0 to 6.
    if (!merged.empty() && mark.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, mark.end);
    } else {
      merged.push_back(mark);
    }
  }
  return merged;
}

namespace {

struct Place {
  Where where;
  std::size_t start;  // normalised
  std::size_t length;
};

constexpr Where kPlaceOrder[] = {Where::kText, Where::kSynopsis, Where::kNote};

// The best place of the terms, or none when a term is found nowhere (a
// term found only in the title leaves the place to the others).
std::optional<std::optional<Place>> placeOf(const DocFields& fields,
                                            const std::vector<std::u16string>& terms) {
  // The outer optional says whether the doc matches; an empty inner one means that the terms were
  // found in the title alone.
  std::optional<Place> best;
  for (const std::u16string& term : terms) {
    bool found = fields.title.normalised.text.find(term) != std::u16string::npos;
    for (Where where : kPlaceOrder) {
      std::size_t at = fields.field(where).normalised.text.find(term);
      if (at == std::u16string::npos) continue;
      found = true;
      auto rank = [](Where w) { return static_cast<int>(w); };
      // Rank is the numeric value of Where, so the enum's order has to agree with kPlaceOrder.
      // Within one field the earlier offset wins, whatever the order of the terms.
      if (!best || rank(where) < rank(best->where) || (where == best->where && at < best->start)) {
        best = Place{where, at, term.size()};
      }
      break;
    }
    if (!found) return std::nullopt;
  }
  return best;
}

std::u16string collapseSpaces(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    bool blank = c == u' ' || c == u'\n' || c == u'\t';
    if (blank && !out.empty() && out.back() == u' ') continue;
    out.push_back(blank ? u' ' : c);
  }
  return out;
}

// 24 characters on each side of the match, "…" where cut; a note's snippet
// stays inside its note.
std::u16string snippetAround(const DocFields& fields, Where where, model::Utf16Range range) {
  const std::u16string& source = fields.field(where).source;
  std::size_t low = 0;
  std::size_t high = source.size();
  if (where == Where::kNote) {
    for (const model::Utf16Range& note : fields.notes) {
      if (note.start <= range.start && range.end <= note.end) {
        // Drops the two-unit %% marker at each end, so neither shows in the snippet.
        low = note.start + 2;
        high = note.end - 2;
        break;
      }
    }
  }
  // Compares by adding to low, since range.start - kSnippetSide would wrap near the start of the
  // text. With low at 0 and a side of 24, a match at 10 starts the snippet at 0 and one at 34
  // starts it at 10.
  std::size_t from = range.start > low + kSnippetSide ? range.start - kSnippetSide : low;
  std::size_t to = std::min(high, range.end + kSnippetSide);
  std::u16string snippet(source.substr(from, to - from));
  // Runs after the cut, so the snippet may show fewer than 24 characters a side. The synopsis
  // keeps its own spacing.
  if (where != Where::kSynopsis) snippet = collapseSpaces(snippet);
  if (from > low) snippet = u"…" + snippet;
  if (to < high) snippet += u"…";
  return snippet;
}

std::u16string titleSnippet(const model::Node& doc) {
  std::u16string text = collapseSpaces(model::stripNotes(doc.content));
  if (text.size() <= kTitleSnippet) return text;
  return text.substr(0, kTitleSnippet) + u"…";
}

}  // namespace

std::optional<Hit> docHit(const model::NodePtr& doc, const std::vector<std::u16string>& terms,
                          FieldCache& cache) {
  const DocFields& fields = cache.fields(doc);
  auto place = placeOf(fields, terms);
  if (!place) return std::nullopt;
  Hit hit{doc->id, doc->title, Where::kTitle, std::nullopt, {}, {}};
  if (*place) {
    const Place& at = **place;
    const Field& field = fields.field(at.where);
    hit.where = at.where;
    hit.range = sourceRange(field.normalised, field.source, at.start, at.start + at.length);
    hit.snippet = snippetAround(fields, at.where, *hit.range);
  } else {
    hit.snippet = titleSnippet(*doc);
  }
  // Marks are searched afresh in the finished snippet, because the ellipsis and collapsed spaces
  // shift offsets away from hit.range.
  hit.marks = termMarks(hit.snippet, terms);
  return hit;
}

std::vector<Hit> searchHits(const model::Project& project, std::u16string_view query, Scope scope,
                            FieldCache& cache) {
  std::vector<std::u16string> terms = searchTerms(query);
  std::vector<Hit> hits;
  // Without terms placeOf would refuse nothing, and each doc would come back as a title hit.
  if (terms.empty()) return hits;
  std::vector<model::NodePtr> docs = scopeDocs(project, scope);
  for (const model::NodePtr& doc : docs) {
    if (std::optional<Hit> hit = docHit(doc, terms, cache)) hits.push_back(std::move(*hit));
  }
  // Cache entries beyond the docs of this scope are tolerated up to 64: with 100 docs, pruning
  // starts at 165 entries. It waits for the end of the loop, when no reference to cached fields is
  // in use.
  if (cache.size() > docs.size() + 64) cache.prune(project);
  return hits;
}

}  // namespace velisk::search
