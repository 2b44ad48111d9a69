// The shown state of a document: one state per container, indexed by the
// document's container registry, and the application of changes to it. The
// same code applies local edits, imports and the replays of checkout and fork,
// so every road reaches the same state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crdt/change.h"
#include "crdt/doc.h"
#include "map_state.h"
#include "seq_state.h"
#include "tree_state.h"

namespace velisk::crdt {

// Every container the document ever named, each with a stable index.
class ContainerRegistry {
 public:
  std::uint32_t indexOf(const ContainerId& id);
  std::optional<std::uint32_t> find(const ContainerId& id) const;
  const ContainerId& id(std::uint32_t index) const { return ids_[index]; }
  std::size_t size() const { return ids_.size(); }

 private:
  // Orders ids without building their text, so a lookup allocates nothing.
  struct Less {
    bool operator()(const ContainerId& a, const ContainerId& b) const {
      return std::tie(a.kind, a.op, a.rootName) < std::tie(b.kind, b.op, b.rootName);
    }
  };
  std::vector<ContainerId> ids_;
  std::map<ContainerId, std::uint32_t, Less> byId_;
};

// What one applied op did, for the undo manager: enough to invert it later.
struct SeqInserted {
  std::uint32_t container = 0;
  IdSpan span;
  bool operator==(const SeqInserted&) const = default;
};
struct SeqRemoved {
  std::uint32_t container = 0;
  IdSpan span;  // the units this op turned into tombstones
  bool operator==(const SeqRemoved&) const = default;
};
struct MapBefore {
  std::uint32_t container = 0;
  std::string key;
  std::optional<Value> value;
  bool operator==(const MapBefore&) const = default;
};
struct TreeBefore {
  std::uint32_t container = 0;
  TreeId node;
  bool existed = false;  // false: the op created the node
  TreeLocation at;
  bool operator==(const TreeBefore&) const = default;
};
using UndoItem = std::variant<SeqInserted, SeqRemoved, MapBefore, TreeBefore>;

// Collects the diffs of one event, joining neighbouring pieces of one container.
class DiffSink {
 public:
  void seq(const ContainerId& id, std::uint32_t pos, std::uint32_t remove,
           std::u16string insertText, ValueList insertValues);
  void map(const ContainerId& id, const std::string& key, std::optional<Value> value);
  void tree(const ContainerId& id, std::vector<TreeUpdate> updates);
  std::vector<ContainerDiff> take() { return std::move(diffs_); }
  bool empty() const { return diffs_.empty(); }

 private:
  ContainerDiff& slot(const ContainerId& id);
  std::vector<ContainerDiff> diffs_;
  // For seq diffs: the position right after the last piece, to join typing.
  std::uint32_t lastEnd_ = 0;
};

class DocState {
 public:
  explicit DocState(ContainerRegistry* registry, std::size_t seqChunkCapacity)
      : registry_(registry), seqChunkCapacity_(seqChunkCapacity) {}
  DocState(const DocState&) = delete;
  DocState& operator=(const DocState&) = delete;

  // The state of the container at `index`, made (empty) on first use. A
  // Text or List is looked up on every edit: inline.
  SeqState& seq(std::uint32_t index) {
    if (index < slots_.size() && slots_[index].seq) return *slots_[index].seq;
    return makeSeq(index);
  }
  MapState& map(std::uint32_t index);
  TreeState& tree(std::uint32_t index);
  const SeqState* findSeq(std::uint32_t index) const;
  const MapState* findMap(std::uint32_t index) const;
  const TreeState* findTree(std::uint32_t index) const;
  bool isEmpty(std::uint32_t index) const;

  // Applies one op of `change`; `sink` and `undo` may be null.
  void applyOp(const Change& change, const Op& op, DiffSink* sink, std::vector<UndoItem>* undo);
  // The same when the caller knows the op's container index.
  void applyOp(std::uint32_t index, const Change& change, const Op& op, DiffSink* sink,
               std::vector<UndoItem>* undo);
  void applyChange(const Change& change, DiffSink* sink);
  // Integrates the insert whose first unit is `id` into the Text or List at
  // `index` (the part of applyOp for a SeqInsert).
  void insertSeq(std::uint32_t index, const OpId& id, const SeqInsert& insert, DiffSink* sink,
                 std::vector<UndoItem>* undo);
  // The same for typing on at the caret (SeqState::typeAt); false when the
  // units do not extend the caret's run (nothing done).
  bool typeSeq(std::uint32_t index, std::uint32_t pos, const OpId& id, std::u16string_view text,
               const std::optional<OpId>& originRight, DiffSink* sink, std::vector<UndoItem>* undo);
  // Deletes the units of `targets` from the Text or List at `index` (the
  // part of applyOp for a SeqDelete).
  void eraseSeq(std::uint32_t index, const std::vector<IdSpan>& targets, DiffSink* sink,
                std::vector<UndoItem>* undo);
  // Applies the ops of `change` with counters in [first, end), cutting only
  // the ops that cross those bounds.
  void applyRange(const Change& change, Counter first, Counter end, DiffSink* sink);
  // Ends a batch of changes (the trees replay out-of-order moves).
  void finishBatch(DiffSink* sink);

  // The diffs that turn this state into `other` (for checkout events).
  void diffTo(const DocState& other, DiffSink& sink) const;
  // Canonical JSON of every non-empty container, sorted by container id.
  std::string toJson() const;
  void checkInvariants() const;

 private:
  struct Slot {
    std::unique_ptr<SeqState> seq;
    std::unique_ptr<MapState> map;
    std::unique_ptr<TreeState> tree;
  };
  Slot& slot(std::uint32_t index);
  const Slot* findSlot(std::uint32_t index) const;
  SeqState& makeSeq(std::uint32_t index);
  // The undo fact and the diff of units just inserted at `pos`: Text units
  // `text`, or List elements `values`.
  void noteInserted(std::uint32_t index, const OpId& id, std::uint32_t pos,
                    std::u16string_view text, const ValueList* values, DiffSink* sink,
                    std::vector<UndoItem>* undo);

  ContainerRegistry* registry_;
  std::size_t seqChunkCapacity_;
  std::vector<Slot> slots_;
};

}  // namespace velisk::crdt
