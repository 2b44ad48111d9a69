// The binder cache: one computation of the rows and markers per change.
//
// Invariants:
// (1) A row of the new state is the previous state's row object whenever its
//     value is unchanged; `changedRows` lists exactly the ids whose row object
//     or markers differ from the previous state's (or that are new).
// (2) The rows are rebuilt by walking the tree only when the tree, the
//     collapsed set or the reading mode changed, or the lineage cannot tell what
//     changed; otherwise only the rows of the edited docs are replaced.
// (3) The markers are recomputed only when the rows were rebuilt or the open
//     nodes or the cursor scene changed.
#include <string>
#include <unordered_set>
#include <vector>

#include "binder/binder.h"
#include "rows.h"

namespace velisk::binder {
namespace {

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

}  // namespace

BinderUpdate BinderCache::update(const BinderInput& input) {
  BinderUpdate update;
  auto next = std::make_shared<BinderState>();
  bool rowsKept = state_ && input.collapsed == last_.collapsed &&
                  input.foldersOnly == last_.foldersOnly && refreshTexts(input, *next, update);
  if (!rowsKept) {
    update.changedRows.clear();
    rebuild(input, *next, update);
    ++treeWalks_;
  }
  refreshMarks(input, rowsKept, *next, update);
  next->head = headTitle(*input.project, input.boxName);
  update.headChanged = !state_ || next->head.title != state_->head.title ||
                       next->head.untitled != state_->head.untitled;

  if (!rowsKept) {
    places_.clear();
    for (int section = 0; section < 3; ++section) {
      const Entries& rows = *sectionOf(*next, section);
      for (std::size_t i = 0; i < rows.size(); ++i) places_[rows[i]->id] = {section, i};
    }
  }
  state_ = next;
  last_ = input;
  update.state = state_;
  return update;
}

const EntryPtr* BinderCache::previousRow(const std::string& id) const {
  auto place = places_.find(id);
  if (place == places_.end()) return nullptr;
  return &(*sectionOf(*state_, place->second.section))[place->second.index];
}

// Keeps the previous rows, replacing those of the docs whose text changed.
// False when the lineage cannot tell what changed (the caller rebuilds).
bool BinderCache::refreshTexts(const BinderInput& input, BinderState& next,
                               BinderUpdate& update) const {
  next.manuscript = state_->manuscript;
  next.inbox = state_->inbox;
  next.trash = state_->trash;
  if (input.project == last_.project) return true;
  std::optional<std::vector<std::string>> changed =
      model::Lineage::changedBetween(*last_.project, *input.project);
  if (!changed) return false;
  std::shared_ptr<Entries> copies[3];
  for (const std::string& id : *changed) {
    auto place = places_.find(id);
    if (place == places_.end()) continue;  // not shown
    const model::Node* node = input.project->node(id);
    if (!node || !node->isDoc()) return false;
    auto [section, index] = place->second;
    const Entry& old = *(*sectionOf(next, section))[index];
    Entry entry = old;
    entry.words = wordsOf(*input.figures, id);
    DisplayTitle title = displayTitle(*node);
    entry.title = std::move(title.title);
    entry.untitled = title.untitled;
    if (entry == old) continue;
    if (!copies[section]) {
      copies[section] = std::make_shared<Entries>(*sectionOf(next, section));
      sectionOf(next, section) = copies[section];
    }
    (*copies[section])[index] = std::make_shared<const Entry>(std::move(entry));
    update.changedRows.push_back(id);
  }
  return true;
}

// Walks the tree again, keeping the previous row of every node that did not change.
void BinderCache::rebuild(const BinderInput& input, BinderState& next, BinderUpdate& update) const {
  const model::Project& project = *input.project;
  const store::DerivedView& figures = *input.figures;
  // The previous row of an unchanged node at the same level in the same section.
  auto reuseIn = [&](int section) -> ReuseRow {
    if (!state_) return {};
    return [this, &input, section](const model::NodePtr& node, int level) -> EntryPtr {
      auto place = places_.find(node->id);
      if (place == places_.end() || place->second.section != section) return nullptr;
      const EntryPtr& old = (*sectionOf(*state_, section))[place->second.index];
      const model::NodePtr* before = last_.project->nodes.find(node->id);
      if (old->level != level || !before || *before != node) return nullptr;
      if (node->isDoc() && old->words != wordsOf(*input.figures, node->id)) return nullptr;
      return old;
    };
  };
  Entries sections[3] = {
      sectionEntries(project, project.rootId, figures, &input.collapsed, input.foldersOnly, false,
                     reuseIn(0)),
      sectionEntries(project, project.inboxId, figures, nullptr, false, true, reuseIn(1)),
      sectionEntries(project, project.trashId, figures, nullptr, false, false, reuseIn(2))};

  update.layoutChanged = !state_;
  for (int section = 0; section < 3; ++section) {
    Entries& rows = sections[section];
    if (state_ && !sameIds(rows, *sectionOf(*state_, section))) update.layoutChanged = true;
    for (EntryPtr& row : rows) {
      const EntryPtr* old = state_ ? previousRow(row->id) : nullptr;
      if (old && *old == row) continue;
      if (old && **old == *row) {
        row = *old;  // rebuilt with the same value: keep the previous object
        continue;
      }
      update.changedRows.push_back(row->id);
    }
    sectionOf(next, section) = std::make_shared<const Entries>(std::move(rows));
  }
}

void BinderCache::refreshMarks(const BinderInput& input, bool rowsKept, BinderState& next,
                               BinderUpdate& update) const {
  if (rowsKept && input.open == last_.open && input.cursorScene == last_.cursorScene) {
    next.marks = state_->marks;
    return;
  }
  auto marks = std::make_shared<const std::vector<Marks>>(
      manuscriptMarks(*input.project, *next.manuscript, input.open, input.cursorScene));
  next.marks = marks;
  if (!state_) return;  // every row is reported already
  std::unordered_set<std::string> reported(update.changedRows.begin(), update.changedRows.end());
  const Entries& rows = *next.manuscript;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto place = places_.find(rows[i]->id);
    bool markedBefore = place != places_.end() && place->second.section == 0;
    if (markedBefore && (*state_->marks)[place->second.index] == (*marks)[i]) continue;
    if (!reported.contains(rows[i]->id)) update.changedRows.push_back(rows[i]->id);
  }
}

}  // namespace velisk::binder
