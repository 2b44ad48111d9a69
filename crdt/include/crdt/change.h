// The op log's plain records, as the encodings read and write them: a Change is
// a run of ops by one peer with consecutive counters, made on top of `deps`.
// These records are the contract between the engine and its encodings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "crdt/doc.h"
#include "crdt/value.h"
#include "crdt/version.h"

namespace velisk::crdt {

// `length` consecutive counters of one peer, from `start`.
struct IdSpan {
  PeerId peer = 0;
  Counter start = 0;
  Counter length = 0;
  bool operator==(const IdSpan&) const = default;
};

// Inserts a run of units into a Text (UTF-16 units in `text`) or a List (one
// element of `values` per unit). The run's first unit has the op's id; each next
// unit follows the previous one. `originLeft` / `originRight` are the units that
// stood left and right of the insertion point when it was made.
struct SeqInsert {
  std::optional<OpId> originLeft;
  std::optional<OpId> originRight;
  std::u16string text;
  ValueList values;
  bool operator==(const SeqInsert&) const = default;
};

// Deletes units of a Text or List, named by the ids of their inserts. Consumes
// as many counters as units it deletes.
struct SeqDelete {
  std::vector<IdSpan> targets;
  bool operator==(const SeqDelete&) const = default;
};

// Sets (value) or deletes (std::nullopt) one key of a Map.
struct MapSet {
  std::string key;
  std::optional<Value> value;
  bool operator==(const MapSet&) const = default;
};

// Creates or moves a tree node. A node is created by the first move whose
// `target` equals its own op id. `deleted` moves the node to the trash of the
// tree (a delete); otherwise it goes under `parent` (std::nullopt: top level)
// at `position`, a fractional index ordering siblings (ties broken by op id).
struct TreeMove {
  TreeId target;
  std::optional<TreeId> parent;
  bool deleted = false;
  std::string position;
  bool operator==(const TreeMove&) const = default;
};

using OpContent = std::variant<SeqInsert, SeqDelete, MapSet, TreeMove>;

struct Op {
  ContainerId container;
  Counter counter = 0;  // the op's first counter within its change's peer
  OpContent content;
  bool operator==(const Op&) const = default;
};

// The number of counters an op consumes.
Counter opLength(const Op& op);

struct Change {
  PeerId peer = 0;
  Counter start = 0;           // counter of the first op
  Lamport lamport = 0;         // Lamport time of the first op
  std::int64_t timestamp = 0;  // seconds since the epoch, when it was committed
  Frontiers deps;              // ops this change was made on top of
  std::vector<Op> ops;         // in counter order, contiguous
  bool operator==(const Change&) const = default;
};

// One past the change's last counter.
Counter changeEnd(const Change& change);

// The state of one sequence container (Text or List) as the snapshot stores it:
// every run ever inserted, in document order, with deleted runs kept, so that
// loading needs no re-integration.
struct SeqRun {
  OpId id;  // first unit
  std::uint32_t length = 0;
  std::optional<OpId> originLeft;
  std::optional<OpId> originRight;
  bool deleted = false;
  bool operator==(const SeqRun&) const = default;
};

struct SeqStateRecord {
  ContainerId container;
  std::vector<SeqRun> runs;
  std::u16string text;  // Text: the units of every run, in run order
  ValueList values;     // List: the elements of every run, in run order
  bool operator==(const SeqStateRecord&) const = default;
};

}  // namespace velisk::crdt
