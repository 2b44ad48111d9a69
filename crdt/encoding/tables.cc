// The meta section (peer and container tables, versions), op id and value
// coding, and the state index the snapshot history reads inserts from.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "codec.h"

namespace velisk::crdt::encoding {
namespace {

constexpr Counter kMaxCounter = std::numeric_limits<Counter>::max();

// These numbers are written into blobs, so changing one makes existing blobs unreadable. kAbsent
// is written by writeOptionalValue alone; inside a list or map readTagged refuses it as unknown.
enum ValueTag : std::uint8_t {
  kAbsent = 0,
  kNull = 1,
  kFalse = 2,
  kTrue = 3,
  kInteger = 4,
  kDouble = 5,
  kString = 6,
  kBytes = 7,
  kList = 8,
  kMap = 9,
};

// Doubles that are whole numbers within +-2^53 (but not -0) are coded as
// zigzag varints; every other double as its eight bytes.
bool isSmallInteger(double d) {
  // NaN fails the first test because it equals nothing, and infinity passes that one but fails the
  // bound. -0 is left out since the integer 0 would lose its sign.
  return d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0 && !(d == 0 && std::signbit(d));
}

// readEntries demands rising peer indexes and ends above 0, so the entries have to come in rising
// peer order. finish numbers peers by sorted id, which makes id order and index order the same.
void writeEntries(ByteWriter& out, const VersionVector& version, const TableBuilder& tables) {
  out.varint(version.entries().size());
  for (const auto& [peer, end] : version.entries()) {
    out.varint(tables.peerIndex(peer));
    out.varint(static_cast<std::uint64_t>(end));
  }
}

VersionVector readEntries(ByteReader& in, const Tables& tables) {
  // An entry takes at least two bytes, one for the index and one for the end, which bounds the
  // count by the bytes left before the loop starts.
  const std::size_t n = in.count(2, "version entry count past the end");
  VersionVector version;
  // Starts below 0 so that index 0 passes the check for rising indexes. The check is strict and
  // refuses a repeated peer too.
  std::int64_t last = -1;
  for (std::size_t i = 0; i < n && in.ok(); ++i) {
    const std::uint64_t index = in.varint();
    const PeerId peer = peerAt(index, in, tables);
    const std::uint64_t end = in.varintAtMost(kMaxCounter, "version end past the counter range");
    if (static_cast<std::int64_t>(index) <= last || end == 0) in.fail("version entries unsorted");
    last = static_cast<std::int64_t>(index);
    // After a failure `peer` may be the placeholder 0 from peerAt, which must not enter the
    // version.
    if (in.ok()) version.set(peer, static_cast<Counter>(end));
  }
  return version;
}

}  // namespace

TableBuilder::ContainerKey TableBuilder::keyOf(const ContainerId& id) {
  // isRoot is part of the key, so a root container and one made by an op cannot collide even where
  // the filler values (an empty name, or peer and counter 0) match.
  return {id.isRoot(), id.rootName, id.op ? id.op->peer : 0, id.op ? id.op->counter : 0, id.kind};
}

// Containers are numbered in the order they are first added, and adding one again returns its
// earlier number. The peer of a creating op is added too, because writeMeta codes that op by peer
// index.
std::uint32_t TableBuilder::addContainer(const ContainerId& id) {
  addId(id.op);
  const auto [it, added] =
      containerIndex_.emplace(keyOf(id), static_cast<std::uint32_t>(containers_.size()));
  if (added) containers_.push_back(id);
  return it->second;
}

std::uint32_t TableBuilder::containerIndex(const ContainerId& id) const {
  // at() throws for a container that was not added, so addChanges or addSeqState must have seen it
  // first.
  return containerIndex_.at(keyOf(id));
}

// Collects each peer and container that the writers will later look up. A MapSet names no further
// ids, so only its container counts.
void TableBuilder::addChanges(const ChangeRefs& changes) {
  // Ops in a row often share a container; comparing with the last one saves building a key and
  // looking it up for each op.
  const ContainerId* last = nullptr;
  for (const Change* c : changes) {
    const Change& change = *c;
    addPeer(change.peer);
    // A dep may name a peer that has no change of its own in the blob, yet it still needs a table
    // index.
    for (const OpId& dep : change.deps) addPeer(dep.peer);
    for (const Op& op : change.ops) {
      if (last == nullptr || !(*last == op.container)) addContainer(op.container);
      last = &op.container;
      if (const auto* insert = std::get_if<SeqInsert>(&op.content)) {
        addId(insert->originLeft);
        addId(insert->originRight);
      } else if (const auto* del = std::get_if<SeqDelete>(&op.content)) {
        for (const IdSpan& span : del->targets) addPeer(span.peer);
      } else if (const auto* move = std::get_if<TreeMove>(&op.content)) {
        addPeer(move->target.peer);
        addId(move->parent);
      }
    }
  }
}

// The runs' origins can name peers that no change in the history mentions, and writeSeqStates
// looks these up as well.
void TableBuilder::addSeqState(const SeqStateRecord& record) {
  addContainer(record.container);
  for (const SeqRun& run : record.runs) {
    addPeer(run.id.peer);
    addId(run.originLeft);
    addId(run.originRight);
  }
}

// Peer indexes are valid only after this call, and a peer added later makes it necessary again.
// Sorting gives the rising table that readMeta demands: peers 0x20 and 0x10, added in that order,
// get indexes 1 and 0.
void TableBuilder::finish() {
  peers_.clear();
  peers_.reserve(peerIndex_.size());
  for (const auto& entry : peerIndex_) peers_.push_back(entry.first);
  std::sort(peers_.begin(), peers_.end());
  for (std::uint32_t i = 0; i < peers_.size(); ++i) peerIndex_[peers_[i]] = i;
}

// The pointers lead into `changes` itself, so that vector must neither be resized nor destroyed
// while the refs are in use.
ChangeRefs refsOf(const std::vector<Change>& changes) {
  ChangeRefs refs;
  refs.reserve(changes.size());
  for (const Change& change : changes) refs.push_back(&change);
  return refs;
}

// Takes the lowest start and the highest end of each peer, whatever order the changes come in.
// Changes covering [4, 9) and [12, 15) give start 4 and end 15; the gap between them is not
// recorded.
void computeVersions(const ChangeRefs& changes, ImportMeta& meta) {
  std::map<PeerId, std::pair<Counter, Counter>> ranges;
  for (const Change* c : changes) {
    const Change& change = *c;
    const Counter end = changeEnd(change);
    auto [it, added] = ranges.emplace(change.peer, std::pair{change.start, end});
    if (!added) {
      it->second.first = std::min(it->second.first, change.start);
      it->second.second = std::max(it->second.second, end);
    }
  }
  meta.start = VersionVector();
  meta.end = VersionVector();
  for (const auto& [peer, range] : ranges) {
    // Zeros are left out of both versions, as readEntries refuses an entry of 0. An end of 0
    // occurs when a peer has nothing but empty changes at counter 0.
    if (range.first > 0) meta.start.set(peer, range.first);
    if (range.second > 0) meta.end.set(peer, range.second);
  }
  meta.changeCount = static_cast<std::uint32_t>(changes.size());
}

// The order of fields is the format and must match readMeta step by step. `state` is null for an
// updates blob, and the containers come last so that a reader interested in the versions alone can
// stop before them. The tables must be finished by now.
void writeMeta(const ImportMeta& meta, const SnapshotState* state, const TableBuilder& tables,
               ByteWriter& out) {
  out.varint(tables.peers().size());
  for (PeerId peer : tables.peers()) out.fixed64(peer);
  out.varint(meta.changeCount);
  writeEntries(out, meta.start, tables);
  writeEntries(out, meta.end, tables);
  if (state != nullptr) {
    writeEntries(out, state->version, tables);
    out.varint(state->frontiers.size());
    for (const OpId& id : state->frontiers) {
      out.varint(tables.peerIndex(id.peer));
      out.varint(static_cast<std::uint64_t>(id.counter));
    }
  }
  out.varint(tables.containers().size());
  for (const ContainerId& id : tables.containers()) {
    // The low two bits hold the kind and the bit of value 4 says that an op id follows instead of
    // a root name. Kind 1 made by an op is tag 5. A kind above 3 would run into that bit.
    out.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(id.kind) | (id.op ? 4 : 0)));
    if (id.op) {
      out.varint(tables.peerIndex(id.op->peer));
      out.varint(static_cast<std::uint64_t>(id.op->counter));
    } else {
      out.string(id.rootName);
    }
  }
}

// Failures stick to the reader and come out in the returned status, so `out` may be partly filled
// when the status is not ok and must not be used then.
Status readMeta(ByteSpan fields, BlobKind kind, bool tablesToo, MetaFields& out) {
  ByteReader in(fields, "meta section");
  const std::size_t peerCount = in.count(8, "peer count past the end");
  out.tables.peers.reserve(peerCount);
  for (std::size_t i = 0; i < peerCount && in.ok(); ++i) {
    const PeerId peer = in.fixed64();
    // The comparison is strict: a repeated peer would give two indexes for one id.
    if (i > 0 && peer <= out.tables.peers.back()) in.fail("peer table unsorted");
    out.tables.peers.push_back(peer);
  }
  out.meta.kind = kind;
  out.meta.changeCount = static_cast<std::uint32_t>(
      in.varintAtMost(std::numeric_limits<std::uint32_t>::max(), "change count too large"));
  out.meta.start = readEntries(in, out.tables);
  out.meta.end = readEntries(in, out.tables);
  // These fields lie between the versions and the containers. A caller that wants the tables of a
  // snapshot must therefore set out.state, or the container count would be read from the wrong
  // place.
  if (kind == BlobKind::kSnapshot && out.state != nullptr) {
    out.state->version = readEntries(in, out.tables);
    const std::size_t n = in.count(2, "frontier count past the end");
    out.state->frontiers.reserve(n);
    for (std::size_t i = 0; i < n && in.ok(); ++i) {
      const PeerId peer = peerAt(in.varint(), in, out.tables);
      out.state->frontiers.push_back(
          {peer, checkedCounter(static_cast<std::int64_t>(
                                    in.varintAtMost(kMaxCounter, "frontier counter too large")),
                                in)});
    }
  }
  // Leaves the container bytes unread, so this early return cannot call expectEnd; their form is
  // checked only when the tables are asked for.
  if (!tablesToo) return in.status();
  const std::size_t containerCount = in.count(2, "container count past the end");
  out.tables.containers.reserve(containerCount);
  for (std::size_t i = 0; i < containerCount && in.ok(); ++i) {
    const std::uint8_t tag = in.byte();
    if (tag > 7) in.fail("unknown container tag");
    ContainerId id;
    id.kind = static_cast<ContainerKind>(tag & 3);
    if (tag & 4) {
      const PeerId peer = peerAt(in.varint(), in, out.tables);
      id.op = OpId{peer, static_cast<Counter>(in.varintAtMost(kMaxCounter, "counter too large"))};
    } else {
      id.rootName = in.string();
    }
    out.tables.containers.push_back(std::move(id));
  }
  in.expectEnd();
  return in.status();
}

// On failure the 0 is just a filler that lets the caller run on; what counts is the failure now
// stuck to `in`, which has to be checked before the result is used. peerAt works the same way.
Counter checkedCounter(std::int64_t value, ByteReader& in) {
  if (value < 0 || value > kMaxCounter) {
    in.fail("counter out of range");
    return 0;
  }
  return static_cast<Counter>(value);
}

PeerId peerAt(std::uint64_t index, ByteReader& in, const Tables& tables) {
  if (index >= tables.peers.size()) {
    in.fail("peer index past the table");
    return 0;
  }
  return tables.peers[index];
}

// Tags 0, 1 and 2 (no id, the expected id, the alternate id) need no counter. Tag 3 is another id
// of the context's own peer, coded as a distance, and from 4 on the tag holds the peer's table
// index. readId must get a context that resolves to the same ids, or it returns a different one
// without failing.
void writeId(ByteWriter& tags, ByteWriter& counters, const std::optional<OpId>& id,
             const IdContext& context, const TableBuilder& tables) {
  if (!id) {
    tags.varint(0);
  } else if (context.expected && *id == *context.expected) {
    tags.varint(1);
  } else if (context.alternate && *id == *context.alternate) {
    tags.varint(2);
  } else if (id->peer == context.self) {
    tags.varint(3);
    // The distance counts backwards, so ids before selfCounter are positive: selfCounter 20 and
    // counter 17 store 3, which readId turns back into 20 - 3 = 17.
    counters.signedVarint(std::int64_t{context.selfCounter} - id->counter);
  } else {
    tags.varint(4 + std::uint64_t{tables.peerIndex(id->peer)});
    counters.varint(static_cast<std::uint64_t>(id->counter));
  }
}

std::optional<OpId> readId(ByteReader& tags, ByteReader& counters, const IdContext& context,
                           const Tables& tables) {
  const std::uint64_t tag = tags.varint();
  switch (tag) {
    case 0:
      return std::nullopt;
    case 1:
      // The default id returned after this failure only keeps decoding going until the caller
      // checks the reader.
      if (!context.expected) tags.fail("id refers to a missing neighbour");
      return context.expected.value_or(OpId{});
    case 2:
      if (!context.alternate) tags.fail("id refers to a missing neighbour");
      return context.alternate.value_or(OpId{});
    case 3:
      // The subtraction is done in 64 bits and its result then checked: with selfCounter 20, a
      // stored 21 gives -1 and fails instead of becoming a negative counter.
      return OpId{context.self, checkedCounter(std::int64_t{context.selfCounter} -
                                                   clampDelta(counters.signedVarint()),
                                               counters)};
    default: {
      // The index came out of the tag, so a bad one is charged to the tags reader, not to the
      // counters.
      const PeerId peer = peerAt(tag - 4, tags, tables);
      return OpId{peer, checkedCounter(static_cast<std::int64_t>(
                                           counters.varintAtMost(kMaxCounter, "counter too large")),
                                       counters)};
    }
  }
}

void writeValue(ByteWriter& out, const Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Null>) {
          out.byte(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.byte(v ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, double>) {
          // 5.0 becomes a tag and a varint, while 1.5 becomes a tag and eight bytes. Both decode
          // to a double, so the choice does not show in the value.
          if (isSmallInteger(v)) {
            out.byte(kInteger);
            out.signedVarint(static_cast<std::int64_t>(v));
          } else {
            out.byte(kDouble);
            out.fixed64(std::bit_cast<std::uint64_t>(v));
          }
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.byte(kString);
          out.string(v);
        } else if constexpr (std::is_same_v<T, Bytes>) {
          out.byte(kBytes);
          out.varint(v.size());
          out.bytes(v);
        } else if constexpr (std::is_same_v<T, ValueList>) {
          out.byte(kList);
          out.varint(v.size());
          for (const Value& item : v) writeValue(out, item);
        } else {
          // Takes whatever alternative is left, today ValueMap; a new alternative of Value needs
          // its own branch above. The entries must come in rising key order, which readTagged
          // checks.
          out.byte(kMap);
          out.varint(v.size());
          for (const auto& [key, item] : v) {
            out.string(key);
            writeValue(out, item);
          }
        }
      },
      value.variant());
}

void writeOptionalValue(ByteWriter& out, const std::optional<Value>& value) {
  if (value) {
    writeValue(out, *value);
  } else {
    out.byte(kAbsent);
  }
}

namespace {

// The tag is passed in already read, so that readOptionalValue can look at it first. The outermost
// value has depth 0 and each list or map adds one; the limit keeps nested input from exhausting
// the stack.
Value readTagged(ByteReader& in, std::uint8_t tag, int depth) {
  if (depth > kMaxValueDepth) {
    in.fail("value nested too deep");
    return {};
  }
  switch (tag) {
    case kNull:
      return Value();
    case kFalse:
      return Value(false);
    case kTrue:
      return Value(true);
    case kInteger: {
      const std::int64_t i = in.signedVarint();
      // The same bounds as in isSmallInteger, within which each integer converts to a double
      // exactly.
      if (i > (std::int64_t{1} << 53) || i < -(std::int64_t{1} << 53)) in.fail("integer too large");
      return Value(static_cast<double>(i));
    }
    case kDouble:
      return Value(std::bit_cast<double>(in.fixed64()));
    case kString:
      return Value(in.string());
    case kBytes: {
      const ByteSpan b = in.bytes(in.count(1, "bytes length past the end"));
      return Value(Bytes(b.begin(), b.end()));
    }
    case kList: {
      ValueList list;
      // Each item has at least its tag byte, so the count, and with it the reservation below,
      // cannot exceed the bytes left. A map entry needs two, for the key's length and the value's
      // tag.
      const std::size_t n = in.count(1, "list length past the end");
      list.reserve(n);
      for (std::size_t i = 0; i < n && in.ok(); ++i) {
        list.push_back(readTagged(in, in.byte(), depth + 1));
      }
      return Value(std::move(list));
    }
    case kMap: {
      ValueMap map;
      const std::size_t n = in.count(2, "map length past the end");
      for (std::size_t i = 0; i < n && in.ok(); ++i) {
        std::string key = in.string();
        // Strictly rising keys rule out duplicates and make the end of the map the right hint for
        // each insertion.
        if (!map.empty() && key <= map.rbegin()->first) in.fail("map keys unsorted");
        Value item = readTagged(in, in.byte(), depth + 1);
        map.emplace_hint(map.end(), std::move(key), std::move(item));
      }
      return Value(std::move(map));
    }
    default:
      in.fail("unknown value tag");
      return {};
  }
}

}  // namespace

Value readValue(ByteReader& in, int depth) { return readTagged(in, in.byte(), depth); }

std::optional<Value> readOptionalValue(ByteReader& in) {
  const std::uint8_t tag = in.byte();
  if (tag == kAbsent) return std::nullopt;
  return readTagged(in, tag, 0);
}

// A record's position is its container's table index, with null where a container has no record.
// The records are borrowed and must outlive the index. indexes_ takes its size from records_,
// since the parameter has been moved from, so records_ must be declared first.
StateIndex::StateIndex(std::vector<const SeqStateRecord*> records)
    : records_(std::move(records)), indexes_(records_.size()) {}

// Built on first use, so containers that are not asked for cost nothing. The caller must have
// checked that the container is in range and has a record.
const StateIndex::Index& StateIndex::indexOf(std::uint32_t container) {
  Index& index = indexes_[container];
  if (index.built) return index;
  index.built = true;
  const SeqStateRecord& record = *records_[container];
  index.runUnit.reserve(record.runs.size());
  std::size_t offset = 0;
  for (const SeqRun& run : record.runs) {
    // Joins runs that are neighbours both in the document and in their ids, such as pieces split
    // by a deletion. Runs at counters 0 (2 units), 2 (2), 25 (5) and 4 (21) of one peer give the
    // chunks 0 (4 units, offset 0), 25 (5, offset 4) and 4 (21, offset 9).
    const bool extends =
        !index.chunks.empty() && index.chunks.back().start.peer == run.id.peer &&
        index.chunks.back().start.counter + static_cast<std::int64_t>(index.chunks.back().units) ==
            run.id.counter;
    if (extends) {
      index.chunks.back().units += run.length;
    } else {
      index.chunks.push_back({run.id, run.length, offset});
    }
    // Kept per run and in document order, so the offsets never fall and walk can search them by
    // bisection.
    index.runUnit.push_back(offset);
    offset += run.length;
  }
  // Only now can the order change to ids: the offsets and the joining above depend on document
  // order.
  std::sort(index.chunks.begin(), index.chunks.end(),
            [](const Chunk& a, const Chunk& b) { return a.start < b.start; });
  return index;
}

// Finds the units of the insert starting at `id` and hands them to onPiece in id order, one piece
// per chunk. With the chunks 0 (4 units, offset 0) and 4 (21 units, offset 9), an insert of 19
// units at counter 0 gives 4 units from offset 0, then 15 from offset 9. When it returns false,
// pieces may already have been handed over, so the caller must drop what it gathered.
template <typename OnPiece>
bool StateIndex::walk(std::uint32_t container, OpId id, std::uint64_t units, SeqInsert& origins,
                      OnPiece onPiece) {
  // An insert of no units has nothing to locate it by, so its origins could not be recovered and
  // it counts as not found.
  if (container >= records_.size() || records_[container] == nullptr || units == 0) return false;
  const SeqStateRecord& record = *records_[container];
  const std::size_t available =
      record.container.kind == ContainerKind::kText ? record.text.size() : record.values.size();
  const Index& index = indexOf(container);
  std::uint64_t done = 0;
  while (done < units) {
    const std::int64_t at = std::int64_t{id.counter} + static_cast<std::int64_t>(done);
    // Finds the first chunk that starts after the unit; the one before it is the only chunk that
    // can hold the unit, and the peer and length checks below decide whether it does.
    auto it = std::upper_bound(index.chunks.begin(), index.chunks.end(),
                               OpId{id.peer, static_cast<Counter>(at)},
                               [](const OpId& a, const Chunk& c) { return a < c.start; });
    if (it == index.chunks.begin()) return false;
    const Chunk& chunk = *std::prev(it);
    const std::int64_t into = at - chunk.start.counter;
    if (chunk.start.peer != id.peer || into >= static_cast<std::int64_t>(chunk.units)) {
      return false;
    }
    const std::size_t from = chunk.unitOffset + static_cast<std::size_t>(into);
    if (done == 0) {
      // The run holding the first unit gives the origins.
      const auto run = std::upper_bound(index.runUnit.begin(), index.runUnit.end(), from) - 1;
      const SeqRun& head = record.runs[static_cast<std::size_t>(run - index.runUnit.begin())];
      // If the insert starts inside a run, it was merged with what was typed before it, and its
      // originLeft is simply the unit before. An insert at counter 19 within a run that starts at
      // 4 gets 18. originRight is the same for the whole run.
      origins.originLeft = *run == from ? head.originLeft : OpId{id.peer, id.counter - 1};
      origins.originRight = head.originRight;
    }
    const std::uint64_t take =
        std::min<std::uint64_t>(chunk.units - static_cast<std::uint64_t>(into), units - done);
    // The run lengths may add up to more than the record holds, so this check must come before
    // onPiece reads the units.
    if (from + take > available) return false;
    if (!onPiece(record, from, take)) return false;
    done += take;
  }
  return true;
}

// `insert` is also passed as the origins, so walk fills in its origins while the lambda appends
// the units. A partly filled insert is dropped when walk fails.
std::optional<SeqInsert> StateIndex::insertAt(std::uint32_t container, OpId id,
                                              std::uint64_t units) {
  SeqInsert insert;
  const bool found =
      walk(container, id, units, insert,
           [&insert](const SeqStateRecord& record, std::size_t from, std::size_t take) {
             if (record.container.kind == ContainerKind::kText) {
               insert.text.append(record.text, from, take);
             } else {
               insert.values.insert(insert.values.end(), record.values.begin() + from,
                                    record.values.begin() + from + take);
             }
             return true;
           });
  if (!found) return std::nullopt;
  return insert;
}

namespace {

// Whether units [a, a + n) of `x` equal units [b, b + n) of `y`. Compared as
// bytes: the character traits of char16_t compare unit by unit.
bool sameUnits(const std::u16string& x, std::size_t a, const std::u16string& y, std::size_t b,
               std::size_t n) {
  // Each start is compared with the size before it is subtracted; otherwise the unsigned
  // difference would wrap and let a range past the end through.
  return a <= x.size() && n <= x.size() - a && b <= y.size() && n <= y.size() - b &&
         (n == 0 || std::memcmp(x.data() + a, y.data() + b, n * sizeof(char16_t)) == 0);
}

}  // namespace

// True only if insertAt would give back this very insert, which is what allows its units to be
// stored in the state alone. Both go through walk, so a change to how walk derives origins affects
// them together.
bool StateIndex::holds(std::uint32_t container, OpId id, const SeqInsert& insert) {
  const bool isText = insert.values.empty();
  const std::size_t units = isText ? insert.text.size() : insert.values.size();
  SeqInsert origins;
  std::size_t done = 0;
  const bool found = walk(container, id, units, origins,
                          [&](const SeqStateRecord& record, std::size_t from, std::size_t take) {
                            const bool same =
                                isText ? record.container.kind == ContainerKind::kText &&
                                             sameUnits(record.text, from, insert.text, done, take)
                                       : record.container.kind != ContainerKind::kText &&
                                             std::equal(record.values.begin() + from,
                                                        record.values.begin() + from + take,
                                                        insert.values.begin() + done);
                            // Moves the position within the insert, and only after the comparison,
                            // which uses it as the start of the current piece.
                            done += take;
                            return same;
                          });
  // An insert with both text and values is refused, since a record yields just one of the two and
  // the other would be lost.
  return found && (isText || insert.text.empty()) && origins.originLeft == insert.originLeft &&
         origins.originRight == insert.originRight;
}

}  // namespace velisk::crdt::encoding
