// The outline's rows and entries, built on the export's outline entries so
// that what the outline shows and what its exports write are one walk.
#include "outline/outline.h"

#include <map>
#include <set>

#include "binder/binder.h"
#include "model/synopsis.h"

namespace velisk::outline {
namespace {

const model::NodeMeta* metaOf(const model::Node& node) { return node.meta ? &*node.meta : nullptr; }

// A missing filter leaves the walk as it is, while a filter holding an empty list still goes
// through keptEntries, so "no filter" and "keep no scene" must not be confused.
std::vector<exporter::OutlineEntry> filtered(std::vector<exporter::OutlineEntry> entries,
                                             const SceneFilter& filter) {
  if (!filter) return entries;
  return exporter::keptEntries(entries, *filter);
}

// A scene that has no figure counts as 0 words, so a row can still be built for it.
std::int64_t sceneWords(const store::DerivedView& figures, const std::string& id) {
  auto figure = figures.docs.find(id);
  return figure == figures.docs.end() ? 0 : figure->second.words;
}

// Each folder's words: the sum of the scenes that follow it at a greater
// depth (the entries are depth first, so these are its subtree's).
void addFolderWords(std::vector<ColumnRow>& rows, const std::vector<exporter::OutlineEntry>& all,
                    const store::DerivedView& figures) {
  // Positions are looked up by id because `rows` may be filtered, so a row's index says nothing
  // about its place in the full walk.
  std::map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < all.size(); ++i) at.emplace(all[i].id, i);
  for (ColumnRow& row : rows) {
    auto found = at.find(row.id);
    // Scene rows already carry their own count; only folder rows are summed here.
    if (!row.folder || found == at.end()) continue;
    const std::size_t i = found->second;
    // The subtree ends at the first entry no deeper than the folder. With depths 0, 1, 1, 2, 0 the
    // first folder takes the three entries after it and stops at the second 0. A nested chapter
    // adds nothing itself, as its scenes are met further on in the same loop.
    for (std::size_t j = i + 1; j < all.size() && all[j].depth > all[i].depth; ++j)
      if (!all[j].chapter) row.words += sceneWords(figures, all[j].id);
  }
}

// The synopsis state of each scene of `entries`, and the changed ones in order.
struct SceneStates {
  std::map<std::string, std::string> byId;
  std::vector<std::string> changed;
};

SceneStates sceneStates(const model::Project& project,
                        const std::vector<exporter::OutlineEntry>& entries) {
  SceneStates out;
  for (const exporter::OutlineEntry& entry : entries) {
    const model::Node* node = entry.chapter ? nullptr : project.node(entry.id);
    if (!node) continue;
    std::string state = model::synopsisState(*node);
    if (state == "change") out.changed.push_back(entry.id);
    out.byId.emplace(entry.id, std::move(state));
  }
  return out;
}

}  // namespace

std::vector<ColumnRow> columnRows(const model::Project& project, const store::DerivedView& figures,
                                  const SceneFilter& filter) {
  // The unfiltered walk is kept beside the rows because the folder sums need the scenes the filter
  // hides.
  const std::vector<exporter::OutlineEntry> all = exporter::outlineEntries(project);
  std::vector<ColumnRow> rows;
  for (const exporter::OutlineEntry& entry : filtered(all, filter)) {
    const model::Node* node = project.node(entry.id);
    if (!node) continue;
    const binder::DisplayTitle title = binder::displayTitle(*node);
    ColumnRow row{entry.id, entry.chapter, title.title, title.untitled, entry.depth, "", true, 0};
    if (const model::NodeMeta* meta = metaOf(*node)) {
      row.status = meta->status.value_or("");
      // Only a stored false leaves a scene out. A folder is reported as included whatever its meta
      // says.
      row.included = entry.chapter || meta->includeInCompile != false;
    }
    if (!entry.chapter) row.words = sceneWords(figures, entry.id);
    rows.push_back(std::move(row));
  }
  addFolderWords(rows, all, figures);
  return rows;
}

Sequence sequence(const model::Project& project, const SceneFilter& filter, bool onlyChanged) {
  std::vector<exporter::OutlineEntry> all = exporter::outlineEntries(project);
  SceneStates scenes = sceneStates(project, all);
  std::vector<std::string>& changed = scenes.changed;
  Sequence out;
  // Counted before the filter trims `changed`, so the figure covers the whole Manuscript in either
  // mode.
  out.changed = changed.size();
  if (onlyChanged) {
    if (filter) {
      const std::set<std::string> allowed(filter->begin(), filter->end());
      std::erase_if(changed, [&](const std::string& id) { return allowed.count(id) == 0; });
    }
    // When no changed scene is left the list is empty, and the result is empty too, without even
    // the chapters.
    all = exporter::keptEntries(all, changed);
  } else {
    all = filtered(std::move(all), filter);
  }
  for (exporter::OutlineEntry& entry : all) {
    const model::Node* node = project.node(entry.id);
    if (!node) continue;
    std::string title = binder::displayTitle(*node).title;
    // Title and state are read through entry.id before the entry is moved into the result on the
    // next line.
    std::string state = entry.chapter ? "" : scenes.byId[entry.id];
    out.entries.push_back({std::move(entry), std::move(title), std::move(state)});
  }
  return out;
}

}  // namespace velisk::outline
