// Pieces the section codecs share: the peer and container tables of a blob,
// the coding of op ids and values, the meta section, and the index that lets
// a snapshot's history read inserts back from its state.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "blob.h"
#include "byte_io.h"
#include "encoding.h"

namespace velisk::crdt::encoding {

// Deeper values are refused (they would only come from a hostile blob).
inline constexpr int kMaxValueDepth = 128;

// The peers and containers a blob names, each stored once in its meta section
// and referred to by index everywhere else. Built by the writer.
class TableBuilder {
 public:
  void addPeer(PeerId peer) {
    if (peer == lastPeer_ && !peerIndex_.empty()) return;  // runs of one peer are common
    peerIndex_.emplace(peer, 0);
    lastPeer_ = peer;
  }
  void addId(const std::optional<OpId>& id) {
    if (id) addPeer(id->peer);
  }
  std::uint32_t addContainer(const ContainerId& id);
  void addChanges(const ChangeRefs& changes);
  void addSeqState(const SeqStateRecord& record);
  // Sorts the peers; call once, after every add and before any index lookup.
  void finish();

  std::uint32_t peerIndex(PeerId peer) const { return peerIndex_.at(peer); }
  std::uint32_t containerIndex(const ContainerId& id) const;
  const std::vector<PeerId>& peers() const { return peers_; }
  const std::vector<ContainerId>& containers() const { return containers_; }

 private:
  using ContainerKey = std::tuple<bool, std::string, PeerId, Counter, ContainerKind>;
  static ContainerKey keyOf(const ContainerId& id);
  std::unordered_map<PeerId, std::uint32_t> peerIndex_;
  PeerId lastPeer_ = 0;
  std::vector<PeerId> peers_;
  std::map<ContainerKey, std::uint32_t> containerIndex_;
  std::vector<ContainerId> containers_;
};

// The tables as a reader decodes them.
struct Tables {
  std::vector<PeerId> peers;
  std::vector<ContainerId> containers;
};

// Everything the meta section holds.
struct MetaFields {
  ImportMeta meta;
  SnapshotState* state = nullptr;  // snapshot only: frontiers and version land here
  Tables tables;
};

// Start and end versions and change count of `changes` (see decodeImportMeta).
void computeVersions(const ChangeRefs& changes, ImportMeta& meta);
// The changes of `changes`, named without a copy.
ChangeRefs refsOf(const std::vector<Change>& changes);

void writeMeta(const ImportMeta& meta, const SnapshotState* state, const TableBuilder& tables,
               ByteWriter& out);
// Reads the meta section; stops after the versions when `tablesToo` is false.
Status readMeta(ByteSpan fields, BlobKind kind, bool tablesToo, MetaFields& out);

// How an op id is coded relative to its context: tag 0 is "none", tag 1 the
// `expected` id, tag 2 the `alternate` one, tag 3 an id of `self` coded as a
// zigzag delta (selfCounter - counter) in the counters column, tag 4 + i an
// id of peer i with its counter as is.
struct IdContext {
  PeerId self = 0;
  Counter selfCounter = 0;
  std::optional<OpId> expected;
  std::optional<OpId> alternate;
};
void writeId(ByteWriter& tags, ByteWriter& counters, const std::optional<OpId>& id,
             const IdContext& context, const TableBuilder& tables);
std::optional<OpId> readId(ByteReader& tags, ByteReader& counters, const IdContext& context,
                           const Tables& tables);
// A decoded delta clamped so that adding it to a counter or lamport cannot
// overflow; a clamped result is out of range and refused by the caller.
inline std::int64_t clampDelta(std::int64_t delta) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  return delta < -kLimit ? -kLimit : delta > kLimit ? kLimit : delta;
}
// A counter (0 .. INT32_MAX) from an int64 computation; fails `in` otherwise.
Counter checkedCounter(std::int64_t value, ByteReader& in);
// A peer by table index; fails `in` for an index past the table.
PeerId peerAt(std::uint64_t index, ByteReader& in, const Tables& tables);

void writeValue(ByteWriter& out, const Value& value);
void writeOptionalValue(ByteWriter& out, const std::optional<Value>& value);
Value readValue(ByteReader& in, int depth = 0);
std::optional<Value> readOptionalValue(ByteReader& in);

// Finds, for a sequence container, the state run where an insert starts and
// the units of any id range, so a snapshot stores an insert's content once.
class StateIndex {
 public:
  // `records[i]` is the state of container i of the tables (or null).
  explicit StateIndex(std::vector<const SeqStateRecord*> records);
  // The insert of `units` units at `id` in container `container`, rebuilt from
  // the state: units from the runs covering the range; origins from the run
  // that starts at `id`, or, when `id` lies inside a run (a typed run merged
  // into its predecessor), the unit before it and that run's originRight.
  // std::nullopt when the state does not hold it all.
  std::optional<SeqInsert> insertAt(std::uint32_t container, OpId id, std::uint64_t units);
  // Whether insertAt(container, id, units of `insert`) would equal `insert`
  // (compared in place, without building it).
  bool holds(std::uint32_t container, OpId id, const SeqInsert& insert);

 private:
  // Runs that follow each other in document order with contiguous ids form a
  // chunk, whose units are contiguous in the record's text or values too.
  struct Chunk {
    OpId start;
    std::uint64_t units = 0;
    std::size_t unitOffset = 0;  // of its first unit in the record's text or values
  };
  struct Index {
    bool built = false;
    std::vector<Chunk> chunks;         // sorted by start
    std::vector<std::size_t> runUnit;  // each run's first unit, in document order
  };
  const Index& indexOf(std::uint32_t container);
  // Finds the origins of an insert at `id` and calls onPiece(record, from,
  // take) for each stretch of its units; false when the state lacks any.
  template <typename OnPiece>
  bool walk(std::uint32_t container, OpId id, std::uint64_t units, SeqInsert& origins,
            OnPiece onPiece);
  std::vector<const SeqStateRecord*> records_;
  std::vector<Index> indexes_;  // by container, built on first use
};

void writeChanges(const ChangeRefs& changes, const TableBuilder& tables, StateIndex* state,
                  SectionParts& out);
Result<std::vector<Change>> readChanges(const SectionStreams& streams, const Tables& tables,
                                        std::size_t changeCount, StateIndex* state,
                                        std::string_view where);

void writeSeqStates(const std::vector<SeqStateRecord>& records, const TableBuilder& tables,
                    SectionParts& out);
Result<std::vector<SeqStateRecord>> readSeqStates(const SectionStreams& streams,
                                                  const Tables& tables);

}  // namespace velisk::crdt::encoding
