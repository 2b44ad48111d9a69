// Tags and linked names for the chips of the search field.
#include "search/chips.h"

#include <algorithm>
#include <map>
#include <set>

#include "search/search.h"

namespace velisk::search {

Chips chipsOf(const model::Project& project, model::RefsCache& refs) {
  // The set drops repeated tags and leaves them sorted by code unit.
  std::set<std::u16string> tags;
  std::map<std::u16string, std::size_t> mentions;
  for (const model::NodePtr& doc : scopeDocs(project, Scope::kBookAndLoosePages)) {
    const model::RefsCache::DocRefs& own = refs.refsOf(doc->id, doc->content, doc);
    tags.insert(own.tags.begin(), own.tags.end());
    for (const model::Link& link : own.links) ++mentions[link.target];
  }
  Chips chips;
  chips.tags.assign(tags.begin(), tags.end());
  std::vector<std::pair<std::u16string, std::size_t>> names(mentions.begin(), mentions.end());
  // The names arrive from the map in code unit order and the stable sort keeps that order among
  // equal counts: b with 3 mentions, then a and c with 1 each.
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (auto& [name, count] : names) chips.names.push_back(std::move(name));
  return chips;
}

}  // namespace velisk::search
