// The changes section (updates blobs and a snapshot's history): columns of
// change fields and of op fields, every number a varint and most of them a
// delta from what the previous entry predicts, inserted text as WTF-8 in the
// section's text stream.
//
// Invariants of an encoded changes section:
// (1) Every change takes one entry in each change column and one op count;
//     every op one head, so counts never exceed the bytes that carry them.
// (2) Op counters are implicit: an op starts where the previous op of its
//     change ended, the first at the change's start.
// (3) An insert tagged "from state" has the units and origins of the state run
//     that starts at its id (checked by the writer, looked up by the reader).
#include <array>
#include <cassert>
#include <limits>

#include "codec.h"

namespace velisk::crdt::encoding {
namespace {

// Converts a list of changes to and from columns, one byte stream per kind of field, so that
// similar numbers sit together. The writer walks the changes and their ops once, filling the
// columns and the text stream, then emits the columns with length prefixes in the order of this
// enum. The reader splits them again and takes entries from whichever columns an op's tag calls
// for. Both sides predict values from the same running state, so they have to take entries and
// update that state in the same order.
enum Column : std::size_t {
  kChangePeer,     // peer index
  kChangeStart,    // zigzag(start - end of the peer's previous change here)
  kChangeLamport,  // zigzag(lamport - (previous lamport + previous length))
  kChangeTime,     // zigzag(timestamp - previous timestamp)
  kChangeDeps,     // (explicit deps << 1) | (deps[0] is the peer's own previous op)
  kDepIds,         // per explicit dep: peer index, counter
  kChangeOps,      // op count
  kOpHead,         // (container index << 3) | op tag
  kIdTags,         // see IdContext
  kIdCounters,
  kLengths,  // insert units, delete target counts and lengths
  kValues,   // list insert values, map values
  kStrings,  // map keys, tree positions
  kColumnCount,
};

// Indexed by Column, so its order has to follow the enum; readChanges uses these as region names
// in error messages.
constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "change peers column", "change starts column", "change lamports column",  "change times column",
    "change deps column",  "dep ids column",       "change op counts column", "op heads column",
    "id tags column",      "id counters column",   "lengths column",          "values column",
    "strings column"};

// Stored in the low three bits of an op head, which these eight values fill, so another tag would
// need a wider shift on both sides.
enum OpTag : std::uint8_t {
  kInsertText = 0,
  kInsertValues = 1,
  kInsertFromState = 2,
  kDelete = 3,
  kMapSet = 4,
  kMapDelete = 5,
  kTreeMove = 6,
  kTreeDelete = 7,
};

constexpr std::int64_t kMaxCounter = std::numeric_limits<Counter>::max();

struct ColumnWriters {
  std::array<ByteWriter, kColumnCount> col;
  ByteWriter& operator[](Column c) { return col[c]; }
};

// The state a writer and a reader both keep while walking the changes.
struct Walk {
  explicit Walk(std::size_t peers) : peerEnds(peers, 0) {}
  std::vector<Counter> peerEnds;  // by peer index
  std::int64_t nextLamport = 0;
  // Unsigned so that differences between far apart timestamps wrap instead of overflowing; adding
  // the delta back wraps the same way.
  std::uint64_t lastTime = 0;
  // Moves on only for inserts written out in full; one tagged from state leaves it alone on both
  // sides.
  std::optional<OpId> lastOriginRight;
  std::optional<IdSpan> lastTarget;  // of the previous delete
};

// What each id of an op is coded against (the same for writer and reader).
IdContext originLeftContext(PeerId peer, Counter counter) {
  return {peer, counter - 1, OpId{peer, counter - 1}, std::nullopt};
}
IdContext originRightContext(PeerId peer, Counter counter, const Walk& walk) {
  return {peer, counter, walk.lastOriginRight, std::nullopt};
}
// Deletes usually go on from the previous one: backwards (backspace) or
// forwards (delete key).
IdContext targetContext(PeerId peer, Counter counter, const Walk& walk) {
  if (!walk.lastTarget) return {peer, counter, std::nullopt, std::nullopt};
  const IdSpan& last = *walk.lastTarget;
  // With a previous span that starts at 10 and is 3 long, the two guesses are 9, just before it,
  // and 13, just after it. The forward guess is dropped when it would not fit a Counter.
  const std::int64_t after = std::int64_t{last.start} + last.length;
  std::optional<OpId> forward;
  if (after <= kMaxCounter) forward = OpId{last.peer, static_cast<Counter>(after)};
  return {last.peer, last.start, OpId{last.peer, last.start - 1}, forward};
}
IdContext treeTargetContext(PeerId peer, Counter counter) {
  return {peer, counter, OpId{peer, counter}, std::nullopt};
}
IdContext parentContext(PeerId peer, Counter counter) {
  return {peer, counter, std::nullopt, std::nullopt};
}

void writeInsert(ColumnWriters& c, ByteWriter& text, const SeqInsert& insert, PeerId peer,
                 Counter counter, Walk& walk, const TableBuilder& tables) {
  writeId(c[kIdTags], c[kIdCounters], insert.originLeft, originLeftContext(peer, counter), tables);
  // Coded against the previous insert's right origin, so the walk must be updated after this call
  // and not before; the reader does the same.
  writeId(c[kIdTags], c[kIdCounters], insert.originRight, originRightContext(peer, counter, walk),
          tables);
  walk.lastOriginRight = insert.originRight;
  if (insert.values.empty()) {
    c[kLengths].varint(insert.text.size());
    text.wtf8(insert.text);
  } else {
    c[kLengths].varint(insert.values.size());
    for (const Value& v : insert.values) writeValue(c[kValues], v);
  }
}

}  // namespace

// Columns are gathered separately because each is preceded by its size, known only at the end,
// while text goes straight to the section's text stream. Peers and containers are stored as their
// indexes in the tables. With a null state, inserts are written out in full.
void writeChanges(const ChangeRefs& changes, const TableBuilder& tables, StateIndex* state,
                  SectionParts& out) {
  ColumnWriters c;
  Walk walk(tables.peers().size());
  const ContainerId* lastContainer = nullptr;
  std::uint32_t containerIndex = 0;
  for (const Change* each : changes) {
    const Change& change = *each;
    const std::uint32_t peerIndex = tables.peerIndex(change.peer);
    c[kChangePeer].varint(peerIndex);
    // A change that picks up where the peer's last one ended stores 0. If that one ended at 5 and
    // this one starts at 8, the entry is zigzag(3) = 6.
    c[kChangeStart].signedVarint(std::int64_t{change.start} - walk.peerEnds[peerIndex]);
    c[kChangeLamport].signedVarint(std::int64_t{change.lamport} - walk.nextLamport);
    c[kChangeTime].signedVarint(
        static_cast<std::int64_t>(static_cast<std::uint64_t>(change.timestamp) - walk.lastTime));
    // Only the first dep is tested, since the reader puts the own dep back in front; this keeps
    // the deps in order. An own dep plus one other gives the entry (1 << 1) | 1 = 3.
    const bool selfDep = change.start > 0 && !change.deps.empty() &&
                         change.deps[0] == OpId{change.peer, change.start - 1};
    c[kChangeDeps].varint(((change.deps.size() - (selfDep ? 1 : 0)) << 1) | (selfDep ? 1 : 0));
    for (std::size_t i = selfDep ? 1 : 0; i < change.deps.size(); ++i) {
      c[kDepIds].varint(tables.peerIndex(change.deps[i].peer));
      c[kDepIds].varint(static_cast<std::uint64_t>(change.deps[i].counter));
    }
    c[kChangeOps].varint(change.ops.size());
    Counter counter = change.start;
    for (const Op& op : change.ops) {
      if (lastContainer == nullptr || !(*lastContainer == op.container)) {
        containerIndex = tables.containerIndex(op.container);
        lastContainer = &op.container;
      }
      const Counter length = opLength(op);
      // The counter is not stored, so a gap here would come back as different op ids on reading.
      assert(op.counter == counter && "ops of a change must be contiguous from its start");
      std::uint8_t tag = 0;
      if (const auto* insert = std::get_if<SeqInsert>(&op.content)) {
        // When the state already holds this insert, only its length is stored; the reader finds
        // the rest by the op's id.
        if (state != nullptr && state->holds(containerIndex, {change.peer, counter}, *insert)) {
          tag = kInsertFromState;
          c[kLengths].varint(static_cast<std::uint64_t>(length));
        } else {
          assert((insert->text.empty() || insert->values.empty()) && "an insert is text or values");
          tag = insert->values.empty() ? kInsertText : kInsertValues;
          writeInsert(c, out.text, *insert, change.peer, counter, walk, tables);
        }
      } else if (const auto* del = std::get_if<SeqDelete>(&op.content)) {
        tag = kDelete;
        c[kLengths].varint(del->targets.size());
        for (const IdSpan& span : del->targets) {
          writeId(c[kIdTags], c[kIdCounters], OpId{span.peer, span.start},
                  targetContext(change.peer, counter, walk), tables);
          c[kLengths].varint(static_cast<std::uint64_t>(span.length));
          // Updated inside the loop, so each further span of one delete is coded against the span
          // before it.
          walk.lastTarget = span;
        }
      } else if (const auto* set = std::get_if<MapSet>(&op.content)) {
        tag = set->value ? kMapSet : kMapDelete;
        c[kStrings].string(set->key);
        if (set->value) writeValue(c[kValues], *set->value);
      } else {
        const auto& move = std::get<TreeMove>(op.content);
        tag = move.deleted ? kTreeDelete : kTreeMove;
        writeId(c[kIdTags], c[kIdCounters], move.target, treeTargetContext(change.peer, counter),
                tables);
        writeId(c[kIdTags], c[kIdCounters], move.parent, parentContext(change.peer, counter),
                tables);
        c[kStrings].string(move.position);
      }
      // Container 2 with tag 3 gives 19. The head comes after the operands here, which does not
      // matter, as it has a column of its own.
      c[kOpHead].varint((std::uint64_t{containerIndex} << 3) | tag);
      counter += length;
    }
    walk.peerEnds[peerIndex] = counter;
    walk.nextLamport = std::int64_t{change.lamport} + (counter - change.start);
    walk.lastTime = static_cast<std::uint64_t>(change.timestamp);
  }
  for (const ByteWriter& column : c.col) {
    out.fields.varint(column.size());
    out.fields.bytes(column.data());
  }
}

// Rebuilds the changes by taking column entries in the order writeChanges put them in. A bad field
// marks its reader, and decoding carries on with a substitute value until the next check of
// failure(), so no half-read op or change reaches the result. If any insert was tagged from state,
// the caller has to pass a state that holds it.
Result<std::vector<Change>> readChanges(const SectionStreams& streams, const Tables& tables,
                                        std::size_t changeCount, StateIndex* state,
                                        std::string_view where) {
  ByteReader fields(streams.fields.bytes(), where);
  // ByteReader has no default constructor, so each slot gets an empty reader first; the
  // initializers must number kColumnCount.
  std::array<ByteReader, kColumnCount> c{
      ByteReader({}), ByteReader({}), ByteReader({}), ByteReader({}), ByteReader({}),
      ByteReader({}), ByteReader({}), ByteReader({}), ByteReader({}), ByteReader({}),
      ByteReader({}), ByteReader({}), ByteReader({})};
  for (std::size_t i = 0; i < kColumnCount; ++i) c[i] = fields.column(kColumnNames[i]);
  fields.expectEnd();
  ByteReader text(streams.text.bytes(), "changes text");
  // Looks at the readers in a fixed order and returns the first failure found, which need not be
  // the one that happened first.
  auto failure = [&]() -> Status {
    if (!fields.ok()) return fields.status();
    for (const ByteReader& r : c) {
      if (!r.ok()) return Status::corruption(std::string(where) + ", " + r.status().message());
    }
    if (!text.ok()) return Status::corruption(std::string(where) + ", " + text.status().message());
    return Status::ok();
  };
  VELISK_RETURN_IF_ERROR(failure());
  if (changeCount > c[kChangeOps].remaining()) {
    return Status::corruption(std::string(where) + ": change count past the op counts");
  }
  std::vector<Change> changes;
  changes.reserve(changeCount);
  Walk walk(tables.peers.size());
  bool ok = true;
  for (std::size_t ci = 0; ci < changeCount && ok; ++ci) {
    Change change;
    const std::uint64_t peerIndex = c[kChangePeer].varint();
    change.peer = peerAt(peerIndex, c[kChangePeer], tables);
    // Has to come before peerEnds is indexed with a number taken from the input.
    if (!c[kChangePeer].ok()) break;
    change.start = checkedCounter(
        walk.peerEnds[peerIndex] + clampDelta(c[kChangeStart].signedVarint()), c[kChangeStart]);
    const std::int64_t lamport = walk.nextLamport + clampDelta(c[kChangeLamport].signedVarint());
    if (lamport < 0 || lamport > std::numeric_limits<Lamport>::max()) {
      // Only recorded here; the narrowed value below is thrown away with the change once failure()
      // is checked.
      c[kChangeLamport].fail("lamport out of range");
    }
    change.lamport = static_cast<Lamport>(lamport);
    change.timestamp = static_cast<std::int64_t>(
        walk.lastTime + static_cast<std::uint64_t>(c[kChangeTime].signedVarint()));
    const std::uint64_t deps = c[kChangeDeps].varint();
    // A dep takes at least two bytes, a peer index and a counter. With 5 claimed and 6 bytes left
    // this gives 3, so the reserve stays small and the mismatch is failed next.
    const std::size_t explicitDeps =
        static_cast<std::size_t>(std::min<std::uint64_t>(deps >> 1, c[kDepIds].remaining() / 2));
    if ((deps >> 1) != explicitDeps) c[kChangeDeps].fail("dep count past the dep ids");
    if ((deps & 1) && change.start == 0) c[kChangeDeps].fail("own dep before the first op");
    change.deps.reserve(explicitDeps + (deps & 1));
    if (deps & 1) change.deps.push_back({change.peer, change.start - 1});
    for (std::size_t i = 0; i < explicitDeps && c[kDepIds].ok(); ++i) {
      const PeerId peer = peerAt(c[kDepIds].varint(), c[kDepIds], tables);
      const std::int64_t counter =
          static_cast<std::int64_t>(c[kDepIds].varintAtMost(kMaxCounter, "dep counter too large"));
      change.deps.push_back({peer, static_cast<Counter>(counter)});
    }
    // An op has at least one byte in the heads column, which bounds the reserve below.
    const std::size_t opCount =
        c[kChangeOps].varintAtMost(c[kOpHead].remaining(), "op count past the op heads");
    change.ops.reserve(opCount);
    std::int64_t counter = change.start;
    for (std::size_t oi = 0; oi < opCount; ++oi) {
      const std::uint64_t head = c[kOpHead].varint();
      const std::uint64_t containerIndex = head >> 3;
      if (containerIndex >= tables.containers.size()) {
        c[kOpHead].fail("container index past the table");
        break;
      }
      Op op;
      op.container = tables.containers[containerIndex];
      op.counter = static_cast<Counter>(counter);
      const Counter here = static_cast<Counter>(counter);
      // Map and tree ops keep this length of one; it has to agree with opLength, by which the
      // writer advances.
      std::int64_t length = 1;
      switch (static_cast<OpTag>(head & 7)) {
        case kInsertText:
        case kInsertValues: {
          SeqInsert insert;
          insert.originLeft =
              readId(c[kIdTags], c[kIdCounters], originLeftContext(change.peer, here), tables);
          insert.originRight = readId(c[kIdTags], c[kIdCounters],
                                      originRightContext(change.peer, here, walk), tables);
          walk.lastOriginRight = insert.originRight;
          if ((head & 7) == kInsertText) {
            const std::size_t units =
                c[kLengths].varintAtMost(text.remaining(), "insert longer than the text");
            text.wtf8(units, insert.text);
            length = static_cast<std::int64_t>(units);
          } else {
            const std::size_t n =
                c[kLengths].varintAtMost(c[kValues].remaining(), "insert past the values");
            insert.values.reserve(n);
            for (std::size_t i = 0; i < n && c[kValues].ok(); ++i) {
              insert.values.push_back(readValue(c[kValues]));
            }
            length = static_cast<std::int64_t>(n);
          }
          op.content = std::move(insert);
          break;
        }
        case kInsertFromState: {
          // Limited to what is left of the counter range, so the sum after the switch cannot pass
          // kMaxCounter.
          length = static_cast<std::int64_t>(
              c[kLengths].varintAtMost(kMaxCounter - counter, "insert past the counter range"));
          std::optional<SeqInsert> insert;
          if (state != nullptr && c[kLengths].ok()) {
            insert = state->insertAt(static_cast<std::uint32_t>(containerIndex),
                                     {change.peer, here}, static_cast<std::uint64_t>(length));
          }
          // Reached as well when no state was given: such a blob is refused, not read with a gap.
          // The break leaves only the switch; the failure() check after it ends the op loop.
          if (!insert) {
            c[kLengths].fail("insert not found in the state");
            break;
          }
          op.content = std::move(*insert);
          break;
        }
        case kDelete: {
          SeqDelete del;
          const std::size_t n = c[kLengths].count(1, "delete target count past the end");
          del.targets.reserve(n);
          // A delete takes as many counters as its spans have in total: spans of 3 and 2 advance
          // it by 5.
          length = 0;
          for (std::size_t i = 0; i < n && c[kLengths].ok(); ++i) {
            const std::optional<OpId> id =
                readId(c[kIdTags], c[kIdCounters], targetContext(change.peer, here, walk), tables);
            // The loop watches only the lengths column, so this pass goes on with a default id;
            // the op is dropped after the switch.
            if (!id) c[kIdTags].fail("delete target without an id");
            const std::int64_t span = static_cast<std::int64_t>(
                c[kLengths].varintAtMost(kMaxCounter, "delete span too long"));
            del.targets.push_back({id.value_or(OpId{}).peer, id.value_or(OpId{}).counter,
                                   static_cast<Counter>(span)});
            walk.lastTarget = del.targets.back();
            length += span;
          }
          op.content = std::move(del);
          break;
        }
        case kMapSet:
        case kMapDelete: {
          MapSet set;
          set.key = c[kStrings].string();
          if ((head & 7) == kMapSet) set.value = readValue(c[kValues]);
          op.content = std::move(set);
          break;
        }
        case kTreeMove:
        case kTreeDelete: {
          TreeMove move;
          const std::optional<OpId> target =
              readId(c[kIdTags], c[kIdCounters], treeTargetContext(change.peer, here), tables);
          if (!target) c[kIdTags].fail("tree move without a target");
          move.target = target.value_or(OpId{});
          move.parent =
              readId(c[kIdTags], c[kIdCounters], parentContext(change.peer, here), tables);
          move.deleted = (head & 7) == kTreeDelete;
          move.position = c[kStrings].string();
          op.content = std::move(move);
          break;
        }
      }
      counter += length;
      // Checked before the next op narrows the counter; an end equal to kMaxCounter is still
      // accepted.
      if (counter > kMaxCounter) c[kLengths].fail("ops past the counter range");
      if (!failure().isOk()) break;
      change.ops.push_back(std::move(op));
    }
    ok = failure().isOk();
    if (!ok) break;
    walk.peerEnds[peerIndex] = static_cast<Counter>(counter);
    walk.nextLamport = lamport + (counter - change.start);
    walk.lastTime = static_cast<std::uint64_t>(change.timestamp);
    changes.push_back(std::move(change));
  }
  // Asked before the leftover checks, so that a trailing-bytes error in an earlier column does not
  // hide the real cause. Unread bytes after a full walk mean that the counts and the columns
  // disagree.
  VELISK_RETURN_IF_ERROR(failure());
  for (ByteReader& r : c) r.expectEnd();
  text.expectEnd();
  VELISK_RETURN_IF_ERROR(failure());
  return changes;
}

}  // namespace velisk::crdt::encoding
