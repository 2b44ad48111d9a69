// The state of one sequence container (a Text or a List): every unit ever
// inserted, deleted ones kept as tombstones, in document order. Units are kept
// as runs (consecutive ids of one peer, one element each) in chunks of bounded
// size, so an edit touches one chunk and no unit costs an allocation.
//
// Invariants:
// (1) Each run holds `length` > 0 consecutive ids of one peer; runs never overlap.
// (2) Every unit after the first of a run has the previous unit as its left
//     origin and the run's `originRight` as its right origin.
// (3) `index_` maps, per peer, ranges of counters to chunks: every unit of
//     every run lies in a range mapped to the chunk that holds the run, and
//     below its peer's `end`.
// (4) A chunk's `visible` is the number of live units of its runs; no chunk is
//     empty unless it is the only one; a chunk holds at most `capacity_` runs.
// (5) A run's content is content_[offset, offset + length).
// (6) sums_ is a Fenwick tree of the chunks' `visible`; total_ is their sum.
// (7) When `caret_.valid`, `caret_.start` is the number of live units before the
//     run at `caret_.loc`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crdt/change.h"
#include "crdt/version.h"

namespace velisk::crdt {

// 56 bytes: the origins are kept as peer and counter, a counter of -1
// standing for no origin (counters are never negative).
struct SeqRunState {
  OpId id;
  std::uint32_t length = 0;
  std::uint32_t offset = 0;  // into the content buffer
  bool deleted = false;

  std::optional<OpId> originLeft() const { return unpack(leftPeer_, leftCounter_); }
  std::optional<OpId> originRight() const { return unpack(rightPeer_, rightCounter_); }
  void setOriginLeft(const std::optional<OpId>& o) { pack(o, leftPeer_, leftCounter_); }
  void setOriginRight(const std::optional<OpId>& o) { pack(o, rightPeer_, rightCounter_); }
  bool originLeftIs(const std::optional<OpId>& o) const {
    return o ? leftCounter_ == o->counter && leftPeer_ == o->peer : leftCounter_ < 0;
  }
  bool originRightIs(const std::optional<OpId>& o) const {
    return o ? rightCounter_ == o->counter && rightPeer_ == o->peer : rightCounter_ < 0;
  }

  OpId lastId() const { return OpId{id.peer, id.counter + static_cast<Counter>(length) - 1}; }
  bool holds(const OpId& unit) const {
    return unit.peer == id.peer && unit.counter >= id.counter &&
           unit.counter < id.counter + static_cast<Counter>(length);
  }

 private:
  static std::optional<OpId> unpack(PeerId peer, Counter counter) {
    if (counter < 0) return std::nullopt;
    return OpId{peer, counter};
  }
  static void pack(const std::optional<OpId>& o, PeerId& peer, Counter& counter) {
    peer = o ? o->peer : 0;
    counter = o ? o->counter : -1;
  }
  PeerId leftPeer_ = 0;
  PeerId rightPeer_ = 0;
  Counter leftCounter_ = -1;
  Counter rightCounter_ = -1;
};

static_assert(sizeof(SeqRunState) <= 56, "a run record stays compact");

// Where a unit sits right now: its index among the live units before it, and
// whether it is live itself.
struct UnitPlace {
  std::uint32_t position = 0;
  bool live = true;
};

class SeqState {
 public:
  static constexpr std::size_t kDefaultChunkCapacity = 128;

  // `isText`: the content is UTF-16 units; otherwise Values.
  explicit SeqState(bool isText, std::size_t chunkCapacity = kDefaultChunkCapacity);
  SeqState(const SeqState&) = delete;
  SeqState& operator=(const SeqState&) = delete;

  bool isText() const { return isText_; }
  std::uint32_t length() const;  // live units
  bool empty() const { return length() == 0; }

  // The origins a local insert at live position `pos` gets. REQUIRES pos <= length().
  SeqInsert originsAt(std::uint32_t pos) const;
  // The origins of an insert placed right after the unit `left` (live or not).
  SeqInsert originsAfter(const OpId& left) const;

  // Integrates an insert whose first unit is `id`. REQUIRES its origins are
  // known units (checked by the caller). Returns the live position it landed at.
  std::uint32_t integrate(const OpId& id, const SeqInsert& insert);
  // Typing: integrates the Text units `text` from `id` inserted at live
  // position `pos` when that extends the caret's run (7): `pos` is right
  // after it, the units go on from it, and its right origin, which must be
  // `originRight`, follows it. Returns false (nothing done) otherwise.
  bool typeAt(std::uint32_t pos, const OpId& id, std::u16string_view text,
              const std::optional<OpId>& originRight);

  // Deletes the units of `span` that are still live; calls `removed(position,
  // count)` for each piece, positions counted after the previous pieces went.
  // REQUIRES every unit of the span is known.
  void erase(const IdSpan& span,
             const std::function<void(std::uint32_t, std::uint32_t)>& removed = {});

  // The ids of the live units [pos, pos + count), as spans. REQUIRES in range.
  std::vector<IdSpan> spansAt(std::uint32_t pos, std::uint32_t count) const;
  void spansAt(std::uint32_t pos, std::uint32_t count,
               std::vector<IdSpan>& out) const;  // into `out`
  // The pieces of `span` that are live (or, with live = false, deleted) now.
  std::vector<IdSpan> piecesOf(const IdSpan& span, bool live) const;

  bool knows(const OpId& unit) const;  // whether the unit was ever inserted
  std::optional<UnitPlace> placeOf(const OpId& unit) const;
  std::optional<OpId> idAt(std::uint32_t pos) const;  // the live unit at pos

  std::u16string text() const;
  // The Text units integrated last: every insert appends its units to the
  // end of the content. REQUIRES count <= the units ever inserted.
  std::u16string_view lastContent(std::size_t count) const {
    return std::u16string_view(text_).substr(text_.size() - count);
  }
  ValueList values() const;
  std::optional<Value> valueAt(std::uint32_t pos) const;
  // Content of `span` (every unit known); for restoring deleted units.
  std::u16string textOf(const IdSpan& span) const;
  ValueList valuesOf(const IdSpan& span) const;
  // Calls `piece(contentOffset, count)` for each known stretch of `span`, in
  // order, stopping at the first unit that was never inserted.
  void forEachPiece(const IdSpan& span,
                    const std::function<void(std::uint32_t, std::uint32_t)>& piece) const;

  // Builds the state of an empty SeqState from the runs of a snapshot record
  // taken at `version` (its content is moved in) in one pass, joining each
  // run to the one before when it continues it. Returns false, changing
  // nothing, when the record cannot be that state: an empty run, a unit
  // outside `version` or seen twice, or content that does not match the runs.
  bool load(SeqStateRecord&& record, const VersionVector& version);

  // Builds the state of an empty SeqState as `source` was at `version`: its
  // units inserted within `version`, in the same order, those of `deleted`
  // (the targets of the deletions within `version`) as tombstones. Units are
  // ordered the same whatever was inserted later, so this equals integrating
  // the history up to `version`. REQUIRES source holds every unit of version.
  void loadCut(const SeqState& source, const VersionVector& version, std::vector<IdSpan> deleted);

  // Appends every run, in document order, and their units to `record` (the
  // form a snapshot stores; load() reads it back).
  void exportRuns(SeqStateRecord& record) const;

  std::size_t runCount() const;
  std::size_t chunkCount() const { return chunks_.size(); }
  void forEachRun(const std::function<void(const SeqRunState&)>& fn) const;
  // Aborts when an invariant does not hold (tests and fuzzers call it).
  void checkInvariants() const;

 private:
  struct Chunk {
    std::vector<SeqRunState> runs;
    std::uint32_t visible = 0;
    std::size_t index = 0;
  };
  struct Loc {
    std::size_t chunk = 0;
    std::size_t run = 0;
    auto operator<=>(const Loc&) const = default;  // document order
  };

  std::optional<Loc> find(const OpId& unit) const;
  // The origins of an insert right after the unit `offset` of the run at `loc`.
  SeqInsert originsAfter(Loc loc, std::uint32_t offset) const;
  void appendContent(const SeqInsert& insert);
  // Integrates an insert that continues the caret's run right where it
  // ends; its live position, or std::nullopt (nothing done) otherwise.
  std::optional<std::uint32_t> typeAtCaret(const OpId& id, const SeqInsert& insert,
                                           std::uint32_t length);
  // Whether units from `id` with right origin `originRight` may extend the
  // caret's run (7) from its end: they go on from it and nothing stands
  // between it and that origin.
  bool caretGoesOnTo(const OpId& id, const std::optional<OpId>& originRight) const;
  // Extends the caret's run by `length` units from `id` (its content
  // appended already); returns the position of the first.
  std::uint32_t extendCaretRun(const OpId& id, std::uint32_t length);
  // Splits the run holding `unit` so that a run starts at it; returns nothing.
  void splitBefore(const OpId& unit);
  void splitRun(Loc loc, std::uint32_t at);  // REQUIRES 0 < at < length
  // Joins the run at `loc` with the runs beside it in its chunk that go on
  // from it or that it goes on from: a backspace deletes the unit before the
  // last one deleted, which would otherwise stay a run of its own.
  void joinNeighbours(Loc loc);
  // Deletes the units of the live run holding `unit` from it to `end` (or
  // its end) when they are its last units and the run after it is deleted
  // and goes on from them, or its first ones and the run before is so: they
  // join that run, and no run is split or joined. Returns the counter after
  // them, or std::nullopt (nothing done).
  std::optional<Counter> eraseAtEdge(
      const OpId& unit, Counter end,
      const std::function<void(std::uint32_t, std::uint32_t)>& removed);
  std::optional<Loc> first() const;
  std::optional<Loc> next(Loc loc) const;
  const SeqRunState& run(Loc loc) const { return chunks_[loc.chunk]->runs[loc.run]; }
  SeqRunState& run(Loc loc) { return chunks_[loc.chunk]->runs[loc.run]; }
  // Inserts `r` after `after` (std::nullopt: at the start); returns where it went.
  Loc insertRun(std::optional<Loc> after, SeqRunState r);
  void splitChunkIfFull(std::size_t chunk);
  // Loading: appends a run after the last (joining it when it continues
  // that one), then builds the index and sums; false (the state emptied) when
  // a unit is held twice.
  void appendLoaded(const SeqRunState& s);
  // The two halves of appendLoaded: joining the run to the last one, or a
  // new last run (its live units counted) for the caller to fill.
  bool joinLoaded(bool deleted, const OpId& id, std::uint32_t length,
                  const std::optional<OpId>& originLeft, const std::optional<OpId>& originRight,
                  std::uint32_t offset);
  SeqRunState& newLoadedRun(bool deleted, std::uint32_t length);
  bool finishLoad();
  void clearLoaded();  // back to the empty state after a refused load
  // Maps the counters [start, end) of `peer` to `chunk` in the index (3).
  void indexRange(PeerId peer, Counter start, Counter end, Chunk* chunk);
  // The same for counters that all map to `from` now (a chunk split).
  void moveRange(PeerId peer, Counter start, Counter end, Chunk* from, Chunk* to);
  std::uint32_t positionOf(Loc loc) const;  // live units before the run
  // The run and unit offset of the live unit at pos. REQUIRES pos < length().
  std::pair<Loc, std::uint32_t> locate(std::uint32_t pos) const;

  // Live-unit sums by chunk, so positions are found in logarithmic time.
  void addVisible(std::size_t chunk, std::int64_t delta);
  void rebuildSums();  // also sets each chunk's index
  std::uint32_t visibleBefore(std::size_t chunk) const;

  bool isText_;
  std::size_t capacity_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  // Per peer: the first counter of each range -> the chunk its units are in,
  // and one past the greatest counter any range was set for.
  struct PeerRanges {
    std::map<Counter, Chunk*> starts;
    Counter end = 0;
  };
  std::unordered_map<PeerId, PeerRanges> index_;
  PeerRanges& rangesOf(PeerId peer);  // index_[peer], the last one cached
  PeerRanges* lastRanges_ = nullptr;
  PeerId lastRangesPeer_ = 0;
  mutable Loc hint_;  // the run found or made last (checked before use)
  // The run located or typed into last and its position (7): typing and
  // backspacing at one place find their run without a lookup. A split moves
  // it along; a change of the runs or live units before it drops it.
  struct Caret {
    Loc loc;
    std::uint32_t start = 0;
    bool valid = false;
  };
  mutable Caret caret_;
  // Keeps the caret (7) across a change of the live units of the run at
  // `at`, or drops it.
  void caretAfterResize(Loc at) { caret_.valid = caret_.valid && caret_.loc <= at; }
  std::vector<std::uint32_t> sums_;
  std::uint32_t total_ = 0;
  std::u16string text_;
  ValueList values_;
};

}  // namespace velisk::crdt
