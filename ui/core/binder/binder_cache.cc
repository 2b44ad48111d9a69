// The binder cache: one computation of the rows and markers per change.
//
// Invariants:
// (1) A row of the new state is the previous state's row object whenever its
//     value is unchanged; `changedRows` lists exactly the ids whose row object
//     or markers differ from the previous state's (or that are new).
// (2) The rows are rebuilt by walking the tree only when the tree, the
//     collapsed set or the reading mode changed, or the lineage cannot tell what
//     changed; otherwise only the rows of the edited docs are replaced.
// (3) A row is built anew (display title included) only for a node whose
//     object changed since its row was last built, or that moved to another
//     level or section; rows hidden by a collapse are remembered for this.
// (4) The markers are recomputed only when the rows were rebuilt or the open
//     nodes or the cursor scene changed.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "binder/binder.h"
#include "rows.h"

namespace velisk::binder {
namespace {

constexpr int kSections = 3;  // 0 Manuscript, 1 inbox, 2 trash
using SectionPtr = std::shared_ptr<const Entries>;

SectionPtr& sectionOf(BinderState& state, int section) {
  if (section == 0) return state.manuscript;
  return section == 1 ? state.inbox : state.trash;
}

const SectionPtr& sectionOf(const BinderState& state, int section) {
  if (section == 0) return state.manuscript;
  return section == 1 ? state.inbox : state.trash;
}

bool sameIds(const Entries& a, const Entries& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i]->id != b[i]->id) return false;
  }
  return true;
}

// Where a row of the last state stands.
struct Place {
  int section;
  std::size_t index;
};

// A row as last built, and the node it was built from.
struct Built {
  int section;
  model::NodePtr node;
  EntryPtr entry;
};

}  // namespace

struct BinderCache::Impl {
  BinderStatePtr state;
  BinderInput last;                               // the inputs of `state`
  std::unordered_map<std::string, Place> places;  // the rows of `state`
  std::unordered_map<std::string, Built> built;   // every row built, shown or not
  std::size_t treeWalks = 0;

  BinderUpdate update(const BinderInput& input);
  bool refreshTexts(const BinderInput& input, BinderState& next, BinderUpdate& update);
  void rebuild(const BinderInput& input, BinderState& next, BinderUpdate& update);
  void refreshMarks(const BinderInput& input, bool rowsKept, BinderState& next,
                    BinderUpdate& update) const;
  void placeRows(const BinderState& next);
  void forgetGone(const model::Project& project);
};

BinderUpdate BinderCache::Impl::update(const BinderInput& input) {
  BinderUpdate update;
  auto next = std::make_shared<BinderState>();
  bool rowsKept = state && input.collapsed == last.collapsed &&
                  input.foldersOnly == last.foldersOnly && refreshTexts(input, *next, update);
  if (!rowsKept) {
    update.changedRows.clear();
    rebuild(input, *next, update);
    ++treeWalks;
  }
  refreshMarks(input, rowsKept, *next, update);
  if (!rowsKept) placeRows(*next);
  next->head = headTitle(*input.project, input.boxName);
  update.headChanged = !state || next->head.title != state->head.title ||
                       next->head.untitled != state->head.untitled;
  state = next;
  last = input;
  update.state = state;
  return update;
}

// Keeps the previous rows, replacing those of the docs whose text changed.
// False when the lineage cannot tell what changed (the caller rebuilds).
bool BinderCache::Impl::refreshTexts(const BinderInput& input, BinderState& next,
                                     BinderUpdate& update) {
  for (int section = 0; section < kSections; ++section) {
    sectionOf(next, section) = sectionOf(*state, section);
  }
  if (input.project == last.project) return true;
  std::optional<std::vector<std::string>> changed =
      model::Lineage::changedBetween(*last.project, *input.project);
  if (!changed) return false;
  std::shared_ptr<Entries> copies[kSections];
  std::vector<Built> renewed;  // recorded once all is well
  for (const std::string& id : *changed) {
    auto place = places.find(id);
    if (place == places.end()) continue;  // not shown
    model::NodePtr node = input.project->nodePtr(id);
    if (!node || !node->isDoc()) return false;
    const int section = place->second.section;
    const std::size_t index = place->second.index;
    const EntryPtr& old = (*sectionOf(next, section))[index];
    Entry entry = *old;
    entry.words = wordsOf(*input.figures, id);
    DisplayTitle title = displayTitle(*node);
    entry.title = std::move(title.title);
    entry.untitled = title.untitled;
    if (entry == *old) {
      renewed.push_back({section, std::move(node), old});
      continue;
    }
    if (!copies[section]) {
      copies[section] = std::make_shared<Entries>(*sectionOf(next, section));
      sectionOf(next, section) = copies[section];
    }
    EntryPtr row = std::make_shared<const Entry>(std::move(entry));
    (*copies[section])[index] = row;
    renewed.push_back({section, std::move(node), std::move(row)});
    update.changedRows.push_back(id);
  }
  for (Built& row : renewed) {
    std::string id = row.entry->id;
    built[id] = std::move(row);
  }
  return true;
}

// Walks the tree again, keeping the row of every node that did not change.
void BinderCache::Impl::rebuild(const BinderInput& input, BinderState& next, BinderUpdate& update) {
  const model::Project& project = *input.project;
  const store::DerivedView& figures = *input.figures;
  std::vector<model::NodePtr> nodes;
  auto reuseIn = [&](int section) -> ReuseRow {
    return [this, &input, section](const model::NodePtr& node, int level) -> EntryPtr {
      auto known = built.find(node->id);
      if (known == built.end()) return nullptr;
      const Built& row = known->second;
      if (row.section != section || row.node != node || row.entry->level != level) return nullptr;
      if (node->isDoc() && row.entry->words != wordsOf(*input.figures, node->id)) return nullptr;
      return row.entry;
    };
  };
  for (int section = 0; section < kSections; ++section) {
    const std::string& rootId = section == 0   ? project.rootId
                                : section == 1 ? project.inboxId
                                               : project.trashId;
    nodes.clear();
    Entries rows =
        sectionEntries(project, rootId, figures, section == 0 ? &input.collapsed : nullptr,
                       section == 0 && input.foldersOnly, section == 1, reuseIn(section), &nodes);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Built& known = built[rows[i]->id];
      // A changed node may still give the same row (a folder whose children moved).
      if (known.entry && known.entry != rows[i] && *known.entry == *rows[i]) rows[i] = known.entry;
      known = Built{section, std::move(nodes[i]), rows[i]};
    }
    sectionOf(next, section) = std::make_shared<const Entries>(std::move(rows));
  }
  forgetGone(project);

  update.layoutChanged = !state;
  for (int section = 0; section < kSections; ++section) {
    const Entries& rows = *sectionOf(next, section);
    if (state && !sameIds(rows, *sectionOf(*state, section))) update.layoutChanged = true;
    for (const EntryPtr& row : rows) {
      auto place = places.find(row->id);
      bool shownBefore = state && place != places.end();
      if (shownBefore && (*sectionOf(*state, place->second.section))[place->second.index] == row) {
        continue;
      }
      update.changedRows.push_back(row->id);
    }
  }
}

// Drops remembered rows of nodes the view no longer holds as they were, once
// there are many more of them than nodes.
void BinderCache::Impl::forgetGone(const model::Project& project) {
  if (built.size() <= 2 * project.nodes.size() + 64) return;
  std::erase_if(built, [&](const auto& item) {
    const model::NodePtr* node = project.nodes.find(item.first);
    return !node || *node != item.second.node;
  });
}

void BinderCache::Impl::placeRows(const BinderState& next) {
  places.clear();
  for (int section = 0; section < kSections; ++section) {
    const Entries& rows = *sectionOf(next, section);
    for (std::size_t i = 0; i < rows.size(); ++i) places.emplace(rows[i]->id, Place{section, i});
  }
}

void BinderCache::Impl::refreshMarks(const BinderInput& input, bool rowsKept, BinderState& next,
                                     BinderUpdate& update) const {
  if (rowsKept && input.open == last.open && input.cursorScene == last.cursorScene) {
    next.marks = state->marks;
    return;
  }
  auto marks = std::make_shared<const std::vector<Marks>>(
      manuscriptMarks(*input.project, *next.manuscript, input.open, input.cursorScene));
  next.marks = marks;
  if (!state) return;  // every row is reported already
  std::unordered_set<std::string> reported(update.changedRows.begin(), update.changedRows.end());
  const Entries& rows = *next.manuscript;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto place = places.find(rows[i]->id);
    bool markedBefore = place != places.end() && place->second.section == 0;
    if (markedBefore && (*state->marks)[place->second.index] == (*marks)[i]) continue;
    if (!reported.contains(rows[i]->id)) update.changedRows.push_back(rows[i]->id);
  }
}

BinderCache::BinderCache() : impl_(std::make_unique<Impl>()) {}
BinderCache::~BinderCache() = default;
BinderUpdate BinderCache::update(const BinderInput& input) { return impl_->update(input); }
BinderStatePtr BinderCache::state() const { return impl_->state; }
std::size_t BinderCache::treeWalks() const { return impl_->treeWalks; }

}  // namespace velisk::binder
