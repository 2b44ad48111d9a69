// The fuzzy score and the quick-open list.
#include "search/quick_open.h"

#include <algorithm>
#include <functional>

#include "model/markup.h"
#include "search/fields.h"
#include "search/normalise.h"

namespace velisk::search {

// Takes the first find for each character and never goes back for a better one: "ab" in "a cab"
// scores 8 for the "a" at 0, then loses 3 for the "b" at 4, though "ab" stands together further
// on.
std::optional<int> fuzzyScore(std::u16string_view query, std::u16string_view candidate) {
  std::u16string q = normalisedText(query);
  std::u16string c = normalisedText(candidate);
  // Returns before the length penalty, so an empty query rates all candidates equally.
  if (q.empty()) return 0;
  int score = 0;
  std::size_t from = 0;
  std::optional<std::size_t> previous;
  for (char16_t unit : q) {
    std::size_t p = c.find(unit, from);
    if (p == std::u16string::npos) return std::nullopt;
    // Position 0 is handled first because the other branch reads the character before `p`.
    if (p == 0) {
      score += 8;
    } else if (char16_t before = c[p - 1]; before == u' ' || before == u'-' || before == u'\'') {
      score += 6;
    }
    if (previous && p == *previous + 1) score += 4;
    // `from` is the place just after the previous find, so only the gap between the two counts,
    // and a long gap costs no more than 3.
    score -= static_cast<int>(std::min<std::size_t>(3, p - from));
    previous = p;
    from = p + 1;
  }
  // Short titles win among equal finds: up to 7 extra characters cost nothing, and 17 cost 2.
  auto extra = static_cast<long>(c.size()) - static_cast<long>(q.size());
  long penalty = extra >= 0 ? extra / 8 : -((-extra + 7) / 8);
  return score - static_cast<int>(penalty);
}

namespace {

std::u16string firstLine(std::u16string_view content) {
  // Looks at the first 80 units only, so a long line is cut there, and a text that opens with 80
  // blanks has no first line.
  std::u16string_view head = content.substr(0, std::min<std::size_t>(80, content.size()));
  std::size_t from = 0;
  while (from < head.size()) {
    std::size_t end = head.find(u'\n', from);
    if (end == std::u16string_view::npos) end = head.size();
    std::u16string_view line = head.substr(from, end - from);
    std::size_t a = line.find_first_not_of(u" \t");
    if (a != std::u16string_view::npos) {
      std::size_t b = line.find_last_not_of(u" \t");
      return std::u16string(line.substr(a, b - a + 1));
    }
    // After the last line `end` is the size of `head`, so this steps past it and ends the loop.
    from = end + 1;
  }
  return {};
}

// Climbs from the doc's parent, collecting the innermost folder first, then joins in reverse: a
// doc in "Chapter 2" inside "Act I" gives "Act I › Chapter 2". A doc directly under a root has an
// empty context.
std::u16string contextOf(const model::Project& project, const model::Node& doc) {
  std::vector<std::u16string> titles;
  std::optional<std::string> parent = doc.parent;
  while (parent) {
    const model::Node* folder = project.node(*parent);
    if (!folder || !folder->parent) break;  // the roots are left out
    titles.push_back(model::utf8ToUtf16(folder->title));
    parent = folder->parent;
  }
  std::u16string context;
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
    if (!context.empty()) context += u" › ";
    context += *it;
  }
  return context;
}

// This order, Manuscript then Inbox, is the tree order that ties fall back on.
std::vector<model::NodePtr> candidates(const model::Project& project) {
  std::vector<model::NodePtr> docs = docsUnder(project, project.rootId);
  std::vector<model::NodePtr> inbox = docsUnder(project, project.inboxId);
  docs.insert(docs.end(), inbox.begin(), inbox.end());
  return docs;
}

bool blank(std::u16string_view text) {
  // True for an empty text as well.
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return isSearchSpace(c); });
}

}  // namespace

std::vector<QuickOpenEntry> quickOpen(const model::Project& project, std::u16string_view query,
                                      const std::vector<std::string>& recent, std::size_t limit) {
  std::vector<model::NodePtr> docs = candidates(project);
  auto entry = [&](const model::NodePtr& doc, std::u16string title) {
    return QuickOpenEntry{doc->id, std::move(title), contextOf(project, *doc)};
  };
  std::vector<QuickOpenEntry> out;
  if (blank(query)) {
    std::vector<model::NodePtr> ordered;
    for (const std::string& id : recent) {
      // Ids that are not among the candidates, such as those of deleted docs, are passed over.
      auto it = std::find_if(docs.begin(), docs.end(), [&](const auto& d) { return d->id == id; });
      // An id listed twice in `recent` keeps its first place only.
      if (it != docs.end() && std::find(ordered.begin(), ordered.end(), *it) == ordered.end()) {
        ordered.push_back(*it);
      }
    }
    for (const model::NodePtr& doc : docs) {
      if (std::find(ordered.begin(), ordered.end(), doc) == ordered.end()) ordered.push_back(doc);
    }
    for (const model::NodePtr& doc : ordered) {
      // The limit applies after the ordering, and contexts are built only for the entries
      // returned.
      if (out.size() >= limit) break;
      out.push_back(entry(doc, model::utf8ToUtf16(doc->title)));
    }
    return out;
  }
  struct Scored {
    int score;
    // Points into `docs`, which must not change until the entries are built.
    const model::NodePtr* doc;
    std::u16string title;
  };
  std::vector<Scored> scored;
  const auto recentCount = static_cast<int>(recent.size());
  for (const model::NodePtr& doc : docs) {
    std::u16string title = model::utf8ToUtf16(doc->title);
    bool titled = !blank(title);
    // An untitled doc is matched by its first line, and without the 100 below it normally ranks
    // under titled ones.
    if (!titled) title = firstLine(doc->content);
    std::optional<int> score = fuzzyScore(query, title);
    if (!score) continue;
    int total = *score + (titled ? 100 : 0);
    auto at = std::find(recent.begin(), recent.end(), doc->id);
    // With five recent docs the latest gains 5 and the oldest 1, enough to settle near ties.
    if (at != recent.end()) total += recentCount - static_cast<int>(at - recent.begin());
    scored.push_back({total, &doc, std::move(title)});
  }
  // The stable sort keeps docs of equal score in the order of `docs`.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  for (Scored& s : scored) {
    if (out.size() >= limit) break;
    out.push_back(entry(*s.doc, std::move(s.title)));
  }
  return out;
}

std::vector<FolderMatch> folderMatches(const model::Project& project, std::u16string_view query) {
  std::vector<FolderMatch> out;
  // A `std::function`, so that the lambda can call itself by name.
  std::function<void(const std::string&)> walk = [&](const std::string& id) {
    const model::Node* node = project.node(id);
    if (!node || !node->isFolder()) return;
    std::u16string title = model::utf8ToUtf16(node->title);
    // A folder is added before its children, and a folder that does not match is still searched
    // for ones that do. An empty query scores 0 everywhere and lists all folders in tree order.
    if (std::optional<int> score = fuzzyScore(query, title)) out.push_back({id, title, *score});
    for (const std::string& child : node->children) walk(child);
  };
  walk(project.rootId);
  walk(project.inboxId);
  // Stability matters here too: equal scores keep the order of the walk, the Manuscript's folders
  // before the Inbox.
  std::stable_sort(out.begin(), out.end(),
                   [](const FolderMatch& a, const FolderMatch& b) { return a.score > b.score; });
  return out;
}

}  // namespace velisk::search
