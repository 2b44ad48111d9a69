// The derived view: a depth-first walk of the three roots, or, after a text
// edit, a recount of the changed docs alone.
//
// Invariants:
// (1) The totals of a view are the sums of its `docs` entries by section.
// (2) A doc is counted only when its text changed since it was last counted
//     (the WordCounter's length-and-hash check, or the node's identity).
#include "store/derived_view.h"

#include <vector>

namespace velisk::store {
namespace {

void addWords(DerivedView& view, Section section, std::int64_t words) {
  switch (section) {
    case Section::kManuscript:
      view.manuscriptWords += words;
      break;
    case Section::kInbox:
      view.inboxWords += words;
      break;
    case Section::kTrash:
      view.trashWords += words;
      break;
  }
}

}  // namespace

DerivedViewPtr DerivedViewBuilder::update(const model::ProjectPtr& project) {
  if (last_ && lastProject_ == project) return last_;
  std::optional<std::vector<std::string>> changed;
  if (last_ && lastProject_) changed = model::Lineage::changedBetween(*lastProject_, *project);
  DerivedViewPtr next;
  if (changed) {
    auto view = std::make_shared<DerivedView>(*last_);
    for (const std::string& id : *changed) {
      auto entry = view->docs.find(id);
      model::NodePtr node = project->nodePtr(id);
      if (entry == view->docs.end() || !node || !node->isDoc()) {
        view.reset();  // the structure moved after all: walk the tree
        break;
      }
      std::int64_t words = counter_.sceneWordCount(id, node->content, node);
      addWords(*view, entry->second.section, words - entry->second.words);
      entry->second.words = words;
    }
    next = view;
  }
  if (!next) next = rebuild(*project);
  lastProject_ = project;
  last_ = next;
  return next;
}

DerivedViewPtr DerivedViewBuilder::rebuild(const model::Project& project) {
  auto view = std::make_shared<DerivedView>();
  view->docs.reserve(project.nodes.size());
  auto order = std::make_shared<std::vector<std::string>>();
  struct Item {
    const std::string* id;
    Section section;
  };
  std::vector<Item> stack;
  const std::pair<const std::string*, Section> roots[] = {{&project.trashId, Section::kTrash},
                                                          {&project.inboxId, Section::kInbox},
                                                          {&project.rootId, Section::kManuscript}};
  for (const auto& [id, section] : roots) stack.push_back({id, section});
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    model::NodePtr node = project.nodePtr(*item.id);
    if (!node) continue;
    if (node->isDoc()) {
      std::int64_t words = counter_.sceneWordCount(node->id, node->content, node);
      view->docs.emplace(node->id, DocFigures{item.section, words});
      order->push_back(node->id);
      addWords(*view, item.section, words);
      if (item.section == Section::kManuscript) ++view->scenes;
      continue;
    }
    bool holdsFolder = false;
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      stack.push_back({&*it, item.section});
      const model::Node* child = project.node(*it);
      if (child && child->isFolder()) holdsFolder = true;
    }
    if (item.section == Section::kManuscript && node->id != project.rootId && !holdsFolder) {
      ++view->chapters;
    }
  }
  view->docOrder = std::move(order);
  return view;
}

void DerivedViewBuilder::seedCache(std::string_view json, const model::Project& project) {
  std::vector<model::DocText> docs;
  project.nodes.forEach([&](const model::NodePtr& node) {
    if (node->isDoc()) docs.push_back({node->id, node->title, node->content});
  });
  counter_.seedFromJson(json, docs);
}

std::string DerivedViewBuilder::cacheJson() const { return counter_.toJson(); }

}  // namespace velisk::store
