// Applies change events to plain values: text and list deltas, map updates, and
// tree creates, moves and deletes.
#include "event_mirror.h"

#include <algorithm>

namespace velisk::crdt {
namespace {

// The mirror keys its containers by the text form of their ids, so this must give the same string
// as `diff.container.toString()` does for a root.
std::string rootId(std::string_view name, ContainerKind kind) {
  return ContainerId::root(name, kind).toString();
}

// A node's data map is the map container whose id carries the node's own op id. treeView() uses
// this key to find the data that apply() stored.
std::string dataMapId(TreeId node) {
  ContainerId id;
  id.op = node;
  id.kind = ContainerKind::kMap;
  return id.toString();
}

// Applies one text or list delta to `units` (UTF-16 units or list elements).
template <typename Units, typename InsertOf>
bool applyDelta(Units& units, const std::vector<DeltaItem>& delta, InsertOf insertOf) {
  // Counts in the already edited sequence. On "abcd", {retain 1, remove 2, insert "X"} gives "aXd"
  // and pos 2; a following {retain 1, insert "Y"} moves to 3 and gives "aXdY".
  std::size_t pos = 0;
  for (const DeltaItem& item : delta) {
    pos += item.retain;
    // Also catches a retain past the end, as pos already includes it. Items before the bad one
    // stay applied.
    if (pos + item.remove > units.size()) return false;
    units.erase(units.begin() + pos, units.begin() + pos + item.remove);
    const auto& inserted = insertOf(item);
    units.insert(units.begin() + pos, inserted.begin(), inserted.end());
    pos += inserted.size();
  }
  return pos <= units.size();
}

}  // namespace

// No snapshot is taken: the mirror starts empty and knows only what events tell it. The callback
// holds `this`, so the mirror must stay at its address, and the document must outlive it.
EventMirror::EventMirror(Doc& doc) : doc_(doc) {
  subscription_ = doc_.subscribe([this](const DocEvent& event) { apply(event); });
}

EventMirror::~EventMirror() { doc_.unsubscribe(subscription_); }

void EventMirror::fail(const std::string& what) {
  // Keeps the first failure, since later ones may merely follow from it.
  if (status_.isOk())
    status_ = Status::corruption("event " + std::to_string(events_) + ": " + what);
}

void EventMirror::apply(const DocEvent& event) {
  ++events_;
  for (const ContainerDiff& diff : event.diffs) {
    switch (diff.container.kind) {
      case ContainerKind::kText:
      case ContainerKind::kList:
        applySequence(diff);
        break;
      case ContainerKind::kMap: {
        // Stored by id without asking whether a tree node owns the map, so a node's data may
        // arrive before or after its create.
        ValueMap& map = maps_[diff.container.toString()];
        for (const MapUpdate& update : diff.map) {
          if (update.value.has_value()) {
            map[update.key] = *update.value;
          } else {
            map.erase(update.key);
          }
        }
        break;
      }
      case ContainerKind::kTree:
        // nodes_ and children_ describe a single tree, so updates of other trees are skipped.
        if (diff.container.toString() == rootId(kBinderTree, ContainerKind::kTree)) {
          applyTree(diff.tree);
        }
        break;
    }
  }
}

void EventMirror::applySequence(const ContainerDiff& diff) {
  const std::string id = diff.container.toString();
  // The lookup by id creates an empty sequence on first sight, which is what a container's first
  // delta applies to.
  bool ok = diff.container.kind == ContainerKind::kText
                ? applyDelta(
                      texts_[id], diff.delta,
                      [](const DeltaItem& item) -> const auto& { return item.insertText; })
                : applyDelta(
                      lists_[id], diff.delta,
                      [](const DeltaItem& item) -> const auto& { return item.insertValues; });
  if (!ok) fail("a delta of " + id + " runs past the end");
}

void EventMirror::unlink(TreeId node) {
  auto found = nodes_.find(node);
  if (found == nodes_.end()) return;
  // Relies on the parent last recorded in nodes_. For a deleted node, already out of that list,
  // the removal does nothing.
  std::vector<TreeId>& siblings = children_[found->second.parent];
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
}

void EventMirror::applyTree(const std::vector<TreeUpdate>& updates) {
  for (const TreeUpdate& update : updates) {
    if (update.action == TreeAction::kDelete) {
      if (!nodes_.contains(update.node)) {
        fail("delete of unknown node " + toString(update.node));
        continue;
      }
      unlink(update.node);
      // The entry stays, marked dead, so a repeated delete is no error. The node's children keep
      // their list but can no longer be reached from the root.
      nodes_[update.node].live = false;
      continue;
    }
    // A create of a node seen before (an undelete, a checkout) places it again.
    unlink(update.node);
    // The index counts siblings without the node itself. Moving A to 2 in [A, B, C] first leaves
    // [B, C], then gives [B, C, A].
    std::vector<TreeId>& siblings = children_[update.parent];
    // An index equal to the size is valid and appends.
    if (update.index > siblings.size()) {
      fail("node " + toString(update.node) + " placed at " + std::to_string(update.index) + " of " +
           std::to_string(siblings.size()));
      continue;
    }
    siblings.insert(siblings.begin() + update.index, update.node);
    nodes_[update.node] = {update.parent, true};
  }
}

std::vector<TreeNodeView> EventMirror::treeView(std::optional<TreeId> parent) const {
  std::vector<TreeNodeView> view;
  auto found = children_.find(parent);
  if (found == children_.end()) return view;
  for (const TreeId& node : found->second) {
    // at() cannot miss: applyTree() records a node in nodes_ whenever it puts it in a sibling
    // list.
    if (!nodes_.at(node).live) continue;
    auto data = maps_.find(dataMapId(node));
    view.push_back({node, data == maps_.end() ? ValueMap{} : data->second, treeView(node)});
  }
  return view;
}

// Containers that no event has touched show as empty. Lookups use find(), as this const method
// must not create entries.
StateView EventMirror::state() const {
  auto text = [&](std::string_view name) {
    auto found = texts_.find(rootId(name, ContainerKind::kText));
    return found == texts_.end() ? std::u16string() : found->second;
  };
  auto map = maps_.find(rootId(kMetaMap, ContainerKind::kMap));
  auto list = lists_.find(rootId(kItemsList, ContainerKind::kList));
  return {text(kBodyText), text(kNotesText), map == maps_.end() ? ValueMap{} : map->second,
          list == lists_.end() ? ValueList{} : list->second, treeView(std::nullopt)};
}

}  // namespace velisk::crdt
