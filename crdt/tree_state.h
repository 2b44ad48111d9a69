// The state of one Tree container: the nodes, their parents and sibling order,
// derived from every move ever made. Moves apply in one total order (Lamport,
// peer, counter); a move that would put a node under itself or under one of
// its descendants, or under an unknown node, has no effect. Every replica thus
// reaches the same acyclic tree, whatever order the moves arrived in.
//
// Invariants:
// (1) Outside a batch, moves_ is sorted by (lamport, peer, counter) and the
//     node table is the result of applying moves_ in that order to an empty
//     tree. (The op log hands each move over once.)
// (2) Following parents from any node ends at the top level: no cycle.
// (3) children_[p] holds exactly the non-trashed nodes whose parent is p,
//     sorted by (position, node id), each once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "crdt/change.h"
#include "crdt/doc.h"

namespace velisk::crdt {

struct TreeMoveRecord {
  Lamport lamport = 0;
  OpId id;  // the move's op id
  TreeMove move;
  auto key() const { return std::tuple(lamport, id.peer, id.counter); }
};

// Where a node stands: under `parent` (std::nullopt: top level) or in the
// trash (`trashed`), ordered among its siblings by `position`.
struct TreeLocation {
  std::optional<TreeId> parent;
  bool trashed = false;
  std::string position;
  bool operator==(const TreeLocation&) const = default;
};

class TreeState {
 public:
  // Applies a move. Moves older than the newest one applied are queued and the
  // tree is rebuilt at finishBatch(); `updates` receives what changed.
  void apply(const TreeMoveRecord& record, std::vector<TreeUpdate>* updates);
  void finishBatch(std::vector<TreeUpdate>* updates);

  bool exists(const TreeId& node) const { return nodes_.count(node) != 0; }  // ever created
  // Trashed itself or below a trashed node.
  bool isDeleted(const TreeId& node) const;
  std::optional<TreeLocation> location(const TreeId& node) const;
  // Live children of `parent` (std::nullopt: top level) in sibling order.
  std::vector<TreeId> children(const std::optional<TreeId>& parent) const;
  std::vector<TreeId> liveNodes() const;
  // Whether `node` is `ancestor` or lies below it.
  bool isWithin(const TreeId& node, const TreeId& ancestor) const;
  // The number of non-trashed children of `parent`.
  std::size_t childCount(const std::optional<TreeId>& parent) const;
  // The index of a live node among its siblings.
  std::uint32_t indexOf(const TreeId& node) const;
  // A position for a new child of `parent` at `index` among its live children.
  // `op` is the id of the move that will carry it (it makes the key unique).
  std::string positionFor(const std::optional<TreeId>& parent, std::uint32_t index,
                          const std::optional<TreeId>& moving, const OpId& op) const;
  bool empty() const { return nodes_.empty(); }
  std::size_t moveCount() const { return moves_.size(); }
  void checkInvariants() const;

  // Every node's location, and the updates that lead from such a table to now.
  std::map<TreeId, TreeLocation> snapshot() const;
  void diff(const std::map<TreeId, TreeLocation>& before, std::vector<TreeUpdate>* updates) const;

 private:
  using SiblingKey = std::pair<std::string, TreeId>;
  struct Node {
    TreeLocation at;
  };
  // Applies one move to the node table; returns whether it took effect.
  bool applyMove(const TreeMoveRecord& record);
  void place(const TreeId& node, const TreeLocation& at);
  void unplace(const TreeId& node);
  void rebuild();

  std::vector<TreeMoveRecord> moves_;
  bool needsRebuild_ = false;
  struct IdHash {
    std::size_t operator()(const TreeId& id) const {
      return std::hash<std::uint64_t>()(id.peer * 0x9E3779B97F4A7C15ull ^
                                        static_cast<std::uint32_t>(id.counter));
    }
  };
  std::unordered_map<TreeId, Node, IdHash> nodes_;
  // Sorted, without repeats: a parent holds tens to hundreds of children,
  // and a move asks for the k-th of them.
  std::map<std::optional<TreeId>, std::vector<SiblingKey>> children_;
};

}  // namespace velisk::crdt
