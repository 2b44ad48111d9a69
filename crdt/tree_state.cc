// Tree state: moves in total order, cycle-free application, sibling order.
#include "tree_state.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "fractional_index.h"

namespace velisk::crdt {

// Keeps a tree as a log of moves whose result depends on their keys, not on their arrival order.
// apply() logs a move and applies it at once when its key is the highest; otherwise it only marks
// the tree for a rebuild, and finishBatch() sorts the log, replays it through applyMove() and
// reports the difference from a snapshot. Callers must therefore end a batch with finishBatch()
// before relying on what they read. nodes_ holds each node's location and children_ the sorted
// siblings under each parent; place() and unplace() keep the two in step.
bool TreeState::isWithin(const TreeId& node, const TreeId& ancestor) const {
  std::optional<TreeId> at = node;
  // A chain without a cycle has at most nodes_.size() nodes, so the bound ends the walk even if
  // the parents ever formed a loop.
  for (std::size_t steps = 0; at && steps <= nodes_.size(); ++steps) {
    // A node counts as within itself, so applyMove() also refuses to put a node under itself.
    if (*at == ancestor) return true;
    auto it = nodes_.find(*at);
    if (it == nodes_.end()) return false;
    at = it->second.at.parent;
  }
  return false;
}

// Trashing a node leaves its descendants' own locations untouched, so the flag has to be looked
// for up the whole chain. An unknown node, or an unknown ancestor, counts as deleted.
bool TreeState::isDeleted(const TreeId& node) const {
  std::optional<TreeId> at = node;
  for (std::size_t steps = 0; at && steps <= nodes_.size(); ++steps) {
    auto it = nodes_.find(*at);
    if (it == nodes_.end()) return true;
    if (it->second.at.trashed) return true;
    at = it->second.at.parent;
  }
  return false;
}

// The node must not be in a sibling list any more: this overwrites the location unplace() needs to
// find the old entry. A trashed node keeps its record but is in no list.
void TreeState::place(const TreeId& node, const TreeLocation& at) {
  nodes_[node].at = at;
  if (at.trashed) return;
  std::vector<SiblingKey>& siblings = children_[at.parent];
  // The id breaks ties between equal positions, so siblings have one total order.
  SiblingKey key{at.position, node};
  const auto where = std::lower_bound(siblings.begin(), siblings.end(), key);
  siblings.insert(where, std::move(key));
}

// Removes only the list entry; the node's record stays until place() overwrites it.
void TreeState::unplace(const TreeId& node) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return;
  const TreeLocation& at = it->second.at;
  if (!at.trashed) {
    auto c = children_.find(at.parent);
    if (c != children_.end()) {
      const SiblingKey key{at.position, node};
      const auto where = std::lower_bound(c->second.begin(), c->second.end(), key);
      if (where != c->second.end() && *where == key) c->second.erase(where);
      // Empty lists are dropped, so a parent without placed children has no entry in children_.
      if (c->second.empty()) children_.erase(c);
    }
  }
}

// Returns false, with the tree unchanged, when the move cannot apply to the current state.
bool TreeState::applyMove(const TreeMoveRecord& r) {
  const TreeMove& m = r.move;
  // A move whose target is its own id creates that node.
  bool creates = m.target == r.id;
  if (!creates && !exists(m.target)) return false;
  if (creates && exists(m.target)) return false;
  if (m.parent && !m.deleted) {
    // Keeps the tree free of cycles: once A is under B, moving B under A finds A within B and is
    // refused.
    if (!exists(*m.parent) || isWithin(*m.parent, m.target)) return false;
  }
  TreeLocation at;
  at.trashed = m.deleted;
  // A trashed node has no parent, so trashing cannot form a cycle and needs no parent check.
  at.parent = m.deleted ? std::nullopt : m.parent;
  at.position = m.position;
  unplace(m.target);
  place(m.target, at);
  return true;
}

std::map<TreeId, TreeLocation> TreeState::snapshot() const {
  std::map<TreeId, TreeLocation> out;
  for (const auto& [id, node] : nodes_) out.emplace(id, node.at);
  return out;
}

void TreeState::diff(const std::map<TreeId, TreeLocation>& before,
                     std::vector<TreeUpdate>* updates) const {
  if (!updates) return;
  // The updates apply one after the other: a mirror of `before` that follows
  // them ends as this tree. `shown` is that mirror, kept as the updates go.
  std::map<std::optional<TreeId>, std::vector<TreeId>> shown;
  // Nodes under a trashed parent are included, since only their own flag is tested.
  for (const auto& [id, at] : before) {
    if (!at.trashed) shown[at.parent].push_back(id);
  }
  for (auto& [parent, list] : shown) {
    std::sort(list.begin(), list.end(), [&](const TreeId& a, const TreeId& b) {
      return SiblingKey{before.at(a).position, a} < SiblingKey{before.at(b).position, b};
    });
  }
  // Takes the old location, because the mirror still lists the node under its old parent.
  auto unlink = [&](const TreeId& node, const TreeLocation& at) {
    auto& list = shown[at.parent];
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
  };
  // Nodes that left the tree go first.
  for (const auto& [id, at] : before) {
    if (at.trashed) continue;
    auto now = nodes_.find(id);
    if (now == nodes_.end() || now->second.at.trashed) {
      updates->push_back(TreeUpdate{TreeAction::kDelete, id, at.parent, 0});
      unlink(id, at);
    }
  }
  // Then each parent's children in their order: a changed node goes right
  // after the sibling before it, which is already in place.
  std::vector<std::optional<TreeId>> parents;
  for (const auto& [parent, keys] : children_) parents.push_back(parent);
  // Sorting makes the order of the updates independent of how children_ iterates.
  std::sort(parents.begin(), parents.end());
  for (const auto& parent : parents) {
    std::optional<TreeId> previous;
    for (const auto& [position, id] : children_.at(parent)) {
      const TreeLocation& now = nodes_.at(id).at;
      auto old = before.find(id);
      bool wasShown = old != before.end() && !old->second.trashed;
      if (!(wasShown && old->second == now)) {
        // The old entry goes before the index is computed. With a, b, c shown and a moving last,
        // removal leaves b, c; c is at 1, so a goes to index 2.
        if (wasShown) unlink(id, old->second);
        auto& list = shown[parent];
        std::size_t index = 0;
        // The previous sibling is in the mirror already, either unchanged or inserted a step
        // earlier. The index counts mirror entries, which may include nodes that a later parent's
        // turn moves away.
        if (previous) {
          index = static_cast<std::size_t>(std::find(list.begin(), list.end(), *previous) -
                                           list.begin()) +
                  1;
        }
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), id);
        updates->push_back(TreeUpdate{wasShown ? TreeAction::kMove : TreeAction::kCreate, id,
                                      parent, static_cast<std::uint32_t>(index)});
      }
      previous = id;
    }
  }
}

void TreeState::apply(const TreeMoveRecord& record, std::vector<TreeUpdate>* updates) {
  // Must be tested before the push, which makes this record the last one.
  bool inOrder = moves_.empty() || moves_.back().key() < record.key();
  moves_.push_back(record);
  if (!inOrder) needsRebuild_ = true;
  if (needsRebuild_) return;  // finishBatch() sorts and replays everything
  const TreeId& node = record.move.target;
  // A copy, since applyMove() overwrites the location and a delete must report the old parent.
  std::optional<TreeLocation> before = location(node);
  bool wasLive = before && !before->trashed;
  // A refused move stays in the log: a rebuild may accept it once a move with a lower key has
  // created its target or parent.
  if (!applyMove(record) || !updates) return;
  TreeUpdate u;
  u.node = node;
  const TreeLocation& at = nodes_.at(node).at;
  if (at.trashed) {
    // Trashing a node that was already trashed changes nothing a listener shows.
    if (!wasLive) return;
    u.action = TreeAction::kDelete;
    u.parent = before->parent;
  } else {
    u.action = wasLive ? TreeAction::kMove : TreeAction::kCreate;
    u.parent = at.parent;
    u.index = indexOf(node);
  }
  updates->push_back(u);
}

void TreeState::finishBatch(std::vector<TreeUpdate>* updates) {
  if (!needsRebuild_) return;
  // The copy must be taken first, as rebuild() clears the nodes it is compared with.
  auto before = snapshot();
  rebuild();
  diff(before, updates);
}

// Starts from an empty tree because whether each move is accepted depends on all moves before it.
void TreeState::rebuild() {
  std::sort(moves_.begin(), moves_.end(),
            [](const auto& a, const auto& b) { return a.key() < b.key(); });
  nodes_.clear();
  children_.clear();
  for (const auto& r : moves_) applyMove(r);
  needsRebuild_ = false;
}

std::optional<TreeLocation> TreeState::location(const TreeId& node) const {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return std::nullopt;
  return it->second.at;
}

std::vector<TreeId> TreeState::children(const std::optional<TreeId>& parent) const {
  std::vector<TreeId> out;
  // children_ may still list the nodes under a deleted parent, so the parent is checked first.
  if (parent && isDeleted(*parent)) return out;
  auto it = children_.find(parent);
  if (it == children_.end()) return out;
  for (const auto& key : it->second) out.push_back(key.second);
  return out;
}

std::vector<TreeId> TreeState::liveNodes() const {
  std::vector<TreeId> out;
  for (const auto& [id, node] : nodes_) {
    if (!isDeleted(id)) out.push_back(id);
  }
  return out;
}

// Unknown and trashed nodes give 0, the same as a first child, so callers must tell them apart
// beforehand.
std::uint32_t TreeState::indexOf(const TreeId& node) const {
  auto it = nodes_.find(node);
  if (it == nodes_.end() || it->second.at.trashed) return 0;
  const auto& siblings = children_.at(it->second.at.parent);
  const auto at =
      std::lower_bound(siblings.begin(), siblings.end(), SiblingKey{it->second.at.position, node});
  return static_cast<std::uint32_t>(at - siblings.begin());
}

std::size_t TreeState::childCount(const std::optional<TreeId>& parent) const {
  auto it = children_.find(parent);
  return it == children_.end() ? 0 : it->second.size();
}

// The index counts the siblings without the moving node. For a, b, c with a moving to index 1, a
// is skipped, so the position is made between b and c.
std::string TreeState::positionFor(const std::optional<TreeId>& parent, std::uint32_t index,
                                   const std::optional<TreeId>& moving, const OpId& op) const {
  auto it = children_.find(parent);
  if (it == children_.end()) return uniqueBetween({}, {}, op.peer, op.counter);
  const auto& siblings = it->second;
  std::size_t count = siblings.size();
  // The moving node's index among the siblings, when it is one: left out.
  std::size_t skipped = count;
  // If the node is not under this parent, skipped stays at the list's size and nth() shifts
  // nothing.
  if (moving) {
    auto node = nodes_.find(*moving);
    if (node != nodes_.end() && !node->second.at.trashed && node->second.at.parent == parent) {
      skipped = indexOf(*moving);
      --count;
    }
  }
  std::size_t k = std::min<std::size_t>(index, count);
  auto nth = [&](std::size_t n) -> const std::string& {
    return siblings[n < skipped ? n : n + 1].first;
  };
  // Static, so that low and high can refer to it; an empty string stands for an open end.
  static const std::string kNone;
  const std::string& low = k > 0 ? nth(k - 1) : kNone;
  const std::string& high = k < count ? nth(k) : kNone;
  return uniqueBetween(low, high, op.peer, op.counter);
}

// Needs finishBatch() to have run: a pending out-of-order move leaves the log unsorted and aborts
// here.
void TreeState::checkInvariants() const {
  auto fail = [](bool ok) {
    if (!ok) std::abort();
  };
  for (std::size_t i = 1; i < moves_.size(); ++i) fail(moves_[i - 1].key() < moves_[i].key());
  std::size_t placed = 0;
  for (const auto& [id, node] : nodes_) {
    fail(!node.at.parent || !isWithin(*node.at.parent, id));  // (2)
    if (!node.at.trashed) {
      ++placed;
      auto c = children_.find(node.at.parent);
      fail(c != children_.end() && std::binary_search(c->second.begin(), c->second.end(),
                                                      SiblingKey{node.at.position, id}));
    }
  }
  std::size_t listed = 0;
  for (const auto& [parent, keys] : children_) {
    listed += keys.size();
    // Finds a neighbour pair that is equal or descending, so this demands strict order and no
    // duplicates.
    fail(std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end());
  }
  // Each placed node was found in its list above, so equal totals leave no room for stale entries.
  fail(listed == placed);  // (3)
}

}  // namespace velisk::crdt
