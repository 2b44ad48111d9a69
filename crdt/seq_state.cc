// Sequence state: run storage and the integration of concurrent inserts.
//
// Concurrent inserts at one place are ordered as YATA orders them: an insert
// goes right of its left origin; among the runs that already sit between its
// origins, it skips those whose left origin lies further left, and orders
// against those with the same left origin by peer (lower peer first). A run
// behaves as one unit here because each of its units follows the previous one.
#include "seq_state.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "utf.h"

namespace velisk::crdt {
namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool spanHolds(const std::vector<IdSpan>& spans, const OpId& unit) {
  for (const auto& s : spans) {
    if (s.peer == unit.peer && unit.counter >= s.start && unit.counter < s.start + s.length) {
      return true;
    }
  }
  return false;
}

}  // namespace

SeqState::SeqState(bool isText, std::size_t chunkCapacity)
    : isText_(isText), capacity_(std::max<std::size_t>(chunkCapacity, 2)) {
  chunks_.push_back(std::make_unique<Chunk>());
  rebuildSums();
}

std::uint32_t SeqState::length() const { return total_; }

void SeqState::addVisible(std::size_t chunk, std::int64_t delta) {
  chunks_[chunk]->visible = static_cast<std::uint32_t>(chunks_[chunk]->visible + delta);
  total_ = static_cast<std::uint32_t>(total_ + delta);
  for (std::size_t i = chunk + 1; i <= sums_.size(); i += i & (~i + 1)) {
    sums_[i - 1] = static_cast<std::uint32_t>(sums_[i - 1] + delta);
  }
}

void SeqState::rebuildSums() {
  // resize() grows the buffer geometrically (assign() would reallocate on
  // every new chunk).
  sums_.resize(chunks_.size());
  std::fill(sums_.begin(), sums_.end(), 0);
  // One pass over the chunks also numbers them, for a split that moved them.
  for (std::size_t i = 1; i <= sums_.size(); ++i) {
    Chunk& chunk = *chunks_[i - 1];
    chunk.index = i - 1;
    sums_[i - 1] += chunk.visible;
    std::size_t parent = i + (i & (~i + 1));
    if (parent <= sums_.size()) sums_[parent - 1] += sums_[i - 1];
  }
}

std::uint32_t SeqState::visibleBefore(std::size_t chunk) const {
  std::uint32_t sum = 0;
  for (std::size_t i = chunk; i > 0; i -= i & (~i + 1)) sum += sums_[i - 1];
  return sum;
}

std::optional<SeqState::Loc> SeqState::find(const OpId& unit) const {
  // Edits come in runs at one place: the run found last, or a neighbour of
  // it, usually holds the unit.
  if (hint_.chunk < chunks_.size()) {
    const auto& runs = chunks_[hint_.chunk]->runs;
    for (std::size_t i = hint_.run > 0 ? hint_.run - 1 : 0; i < runs.size() && i <= hint_.run + 1;
         ++i) {
      if (runs[i].holds(unit)) {
        hint_.run = i;
        return hint_;
      }
    }
  }
  auto peerIt = index_.find(unit.peer);
  if (peerIt == index_.end()) return std::nullopt;
  auto it = peerIt->second.starts.upper_bound(unit.counter);
  if (it == peerIt->second.starts.begin()) return std::nullopt;
  --it;
  const Chunk* chunk = it->second;
  for (std::size_t i = 0; i < chunk->runs.size(); ++i) {
    if (chunk->runs[i].holds(unit)) {
      hint_ = Loc{chunk->index, i};
      return hint_;
    }
  }
  return std::nullopt;
}

SeqState::PeerRanges& SeqState::rangesOf(PeerId peer) {
  // Edits come from one peer at a time; map elements never move.
  if (!lastRanges_ || lastRangesPeer_ != peer) {
    lastRanges_ = &index_[peer];
    lastRangesPeer_ = peer;
  }
  return *lastRanges_;
}

void SeqState::indexRange(PeerId peer, Counter start, Counter end, Chunk* chunk) {
  PeerRanges& peerRanges = rangesOf(peer);
  auto& ranges = peerRanges.starts;
  if (start >= peerRanges.end) {
    // Counters no range was set for yet (typing, a new run): the last range
    // is extended or a new one starts.
    peerRanges.end = end;
    if (ranges.empty() || ranges.rbegin()->second != chunk) {
      ranges.insert_or_assign(ranges.end(), start, chunk);  // a range may start at `start`
    }
    return;
  }
  peerRanges.end = std::max(peerRanges.end, end);
  // Already so: one range covers [start, end) with this chunk.
  auto cover = ranges.upper_bound(start);
  if (cover != ranges.begin() && std::prev(cover)->second == chunk &&
      (cover == ranges.end() || cover->first >= end)) {
    return;
  }
  // The chunk that counters from `end` on map to now; it keeps them.
  auto after = ranges.upper_bound(end);
  Chunk* atEnd = nullptr;
  bool endStarts = false;
  if (after != ranges.begin()) {
    auto it = std::prev(after);
    atEnd = it->second;
    endStarts = it->first == end;
  }
  auto first = ranges.lower_bound(start);
  ranges.erase(first, ranges.lower_bound(end));
  auto at = ranges.emplace_hint(ranges.lower_bound(start), start, chunk);
  if (!endStarts && atEnd && atEnd != chunk) ranges.emplace(end, atEnd);
  // Neighbouring ranges of one chunk are joined.
  auto next = std::next(at);
  if (next != ranges.end() && next->second == chunk) ranges.erase(next);
  if (at != ranges.begin() && std::prev(at)->second == chunk) ranges.erase(at);
}

void SeqState::moveRange(PeerId peer, Counter start, Counter end, Chunk* from, Chunk* to) {
  PeerRanges& peerRanges = index_[peer];
  auto& ranges = peerRanges.starts;
  // Every counter of [start, end) maps to `from` now, and so does the one at
  // `end` unless a range starts there.
  auto after = ranges.upper_bound(start);
  auto at = std::prev(after);
  if (at->first == start) {
    at->second = to;
  } else {
    at = ranges.emplace_hint(after, start, to);
  }
  auto next = std::next(at);
  while (next != ranges.end() && next->first < end) next = ranges.erase(next);
  if ((next == ranges.end() || next->first != end) && end < peerRanges.end) {
    next = ranges.emplace_hint(next, end, from);
  }
  // Neighbouring ranges of one chunk are joined.
  if (next != ranges.end() && next->second == to) ranges.erase(next);
  if (at != ranges.begin() && std::prev(at)->second == to) ranges.erase(at);
}

bool SeqState::knows(const OpId& unit) const { return find(unit).has_value(); }

std::optional<SeqState::Loc> SeqState::first() const {
  if (chunks_[0]->runs.empty()) return std::nullopt;  // (4): only when the state is empty
  return Loc{0, 0};
}

std::optional<SeqState::Loc> SeqState::next(Loc loc) const {
  if (loc.run + 1 < chunks_[loc.chunk]->runs.size()) return Loc{loc.chunk, loc.run + 1};
  for (std::size_t c = loc.chunk + 1; c < chunks_.size(); ++c) {
    if (!chunks_[c]->runs.empty()) return Loc{c, 0};
  }
  return std::nullopt;
}

void SeqState::splitRun(Loc loc, std::uint32_t at) {
  SeqRunState& left = run(loc);
  SeqRunState right = left;
  right.id.counter += static_cast<Counter>(at);
  right.length = left.length - at;
  right.setOriginLeft(OpId{left.id.peer, right.id.counter - 1});
  right.offset = left.offset + at;
  left.length = at;
  Chunk* chunk = chunks_[loc.chunk].get();
  chunk->runs.insert(chunk->runs.begin() + static_cast<std::ptrdiff_t>(loc.run) + 1, right);
  (void)chunk;  // (3): the units stay in their chunk
  // No position moves; the runs after the split one move up by one (7).
  if (caret_.loc.chunk == loc.chunk && caret_.loc.run > loc.run) ++caret_.loc.run;
  splitChunkIfFull(loc.chunk);
}

namespace {

// Whether the units of `b` go on from those of `a` as within one run (2):
// one peer, the next counter, the next content, the same right origin.
bool followsOn(const SeqRunState& a, const SeqRunState& b) {
  return a.id.peer == b.id.peer && a.id.counter + static_cast<Counter>(a.length) == b.id.counter &&
         a.offset + a.length == b.offset && b.originLeftIs(a.lastId()) &&
         b.originRightIs(a.originRight());
}

// Whether `a` and `b` could be one run.
bool continues(const SeqRunState& a, const SeqRunState& b) {
  return a.deleted == b.deleted && followsOn(a, b);
}

}  // namespace

void SeqState::joinNeighbours(Loc loc) {
  std::vector<SeqRunState>& runs = chunks_[loc.chunk]->runs;
  auto joinNext = [&](std::size_t i) {
    runs[i].length += runs[i + 1].length;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    // The runs after the joined one move down by one (7); the units of the
    // chunk stay in it (3).
    if (caret_.loc.chunk == loc.chunk && caret_.loc.run > i) {
      if (caret_.loc.run == i + 1) caret_.valid = false;
      --caret_.loc.run;
    }
    hint_ = Loc{loc.chunk, i};
  };
  if (loc.run + 1 < runs.size() && continues(runs[loc.run], runs[loc.run + 1])) joinNext(loc.run);
  if (loc.run > 0 && continues(runs[loc.run - 1], runs[loc.run])) joinNext(loc.run - 1);
}

void SeqState::splitBefore(const OpId& unit) {
  // After the last unit of a run there is nothing to split.
  if (hint_.chunk < chunks_.size() && hint_.run < chunks_[hint_.chunk]->runs.size() &&
      run(hint_).lastId() == OpId{unit.peer, unit.counter - 1}) {
    return;
  }
  auto loc = find(unit);
  if (!loc) return;
  std::uint32_t at = static_cast<std::uint32_t>(unit.counter - run(*loc).id.counter);
  if (at > 0) splitRun(*loc, at);
}

void SeqState::splitChunkIfFull(std::size_t c) {
  Chunk* chunk = chunks_[c].get();
  if (chunk->runs.size() <= capacity_) return;
  auto fresh = std::make_unique<Chunk>();
  std::size_t half = chunk->runs.size() / 2;
  fresh->runs.assign(chunk->runs.begin() + static_cast<std::ptrdiff_t>(half), chunk->runs.end());
  chunk->runs.resize(half);
  chunk->runs.shrink_to_fit();  // the buffer grew past capacity_ on the insert that split it
  // The moved units, as few ranges as they make (a typed run split by
  // deletions is one range), go to the fresh chunk in the index (3).
  std::vector<IdSpan> moved;
  moved.reserve(fresh->runs.size());
  for (const auto& r : fresh->runs) {
    moved.push_back(IdSpan{r.id.peer, r.id.counter, static_cast<Counter>(r.length)});
  }
  std::sort(moved.begin(), moved.end(), [](const IdSpan& a, const IdSpan& b) {
    return a.peer != b.peer ? a.peer < b.peer : a.start < b.start;
  });
  for (std::size_t i = 0; i < moved.size();) {
    IdSpan range = moved[i];
    for (++i; i < moved.size() && moved[i].peer == range.peer &&
              moved[i].start == range.start + range.length;
         ++i) {
      range.length += moved[i].length;
    }
    moveRange(range.peer, range.start, range.start + range.length, chunk, fresh.get());
  }
  for (const auto& r : fresh->runs) {
    if (!r.deleted) {
      fresh->visible += r.length;
      chunk->visible -= r.length;
    }
  }
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(fresh));
  rebuildSums();  // and renumbers the chunks
  // The caret's run may have moved to the fresh chunk or one chunk on (7).
  if (caret_.loc.chunk > c) {
    ++caret_.loc.chunk;
  } else if (caret_.loc.chunk == c && caret_.loc.run >= half) {
    caret_.loc = Loc{c + 1, caret_.loc.run - half};
  }
}

SeqState::Loc SeqState::insertRun(std::optional<Loc> after, SeqRunState r) {
  Loc loc = after ? Loc{after->chunk, after->run + 1} : Loc{0, 0};
  caret_.valid = caret_.valid && caret_.loc < loc;  // (7): nothing before it moved
  Chunk* chunk = chunks_[loc.chunk].get();
  if (!r.deleted) addVisible(loc.chunk, r.length);
  indexRange(r.id.peer, r.id.counter, r.id.counter + static_cast<Counter>(r.length), chunk);
  chunk->runs.insert(chunk->runs.begin() + static_cast<std::ptrdiff_t>(loc.run), r);
  if (chunk->runs.size() > capacity_) {
    splitChunkIfFull(loc.chunk);
    return *find(r.id);
  }
  hint_ = loc;
  return loc;
}

std::uint32_t SeqState::positionOf(Loc loc) const {
  if (caret_.valid && caret_.loc == loc) return caret_.start;
  std::uint32_t pos = visibleBefore(loc.chunk);
  const auto& runs = chunks_[loc.chunk]->runs;
  for (std::size_t i = 0; i < loc.run; ++i) {
    if (!runs[i].deleted) pos += runs[i].length;
  }
  return pos;
}

std::pair<SeqState::Loc, std::uint32_t> SeqState::locate(std::uint32_t pos) const {
  if (caret_.valid) {
    const SeqRunState& r = run(caret_.loc);
    if (!r.deleted && pos >= caret_.start && pos - caret_.start < r.length) {
      hint_ = caret_.loc;
      return {caret_.loc, pos - caret_.start};
    }
  }
  const std::uint32_t wanted = pos;
  // Descend the sums to the first chunk whose live units reach past pos.
  std::size_t c = 0;
  std::size_t step = 1;
  while (step * 2 <= sums_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    if (c + step <= sums_.size() && sums_[c + step - 1] <= pos) {
      c += step;
      pos -= sums_[c - 1];
    }
  }
  for (; c < chunks_.size(); ++c) {
    const Chunk& chunk = *chunks_[c];
    if (pos >= chunk.visible) {
      pos -= chunk.visible;
      continue;
    }
    for (std::size_t i = 0; i < chunk.runs.size(); ++i) {
      const auto& r = chunk.runs[i];
      if (r.deleted) continue;
      if (pos < r.length) {
        hint_ = Loc{c, i};
        caret_ = Caret{hint_, wanted - pos, true};
        return {hint_, pos};
      }
      pos -= r.length;
    }
  }
  std::abort();  // REQUIRES pos < length()
}

SeqInsert SeqState::originsAfter(const OpId& left) const {
  auto loc = find(left);
  if (!loc) {
    SeqInsert ins;
    ins.originLeft = left;
    return ins;
  }
  return originsAfter(*loc, static_cast<std::uint32_t>(left.counter - run(*loc).id.counter));
}

SeqInsert SeqState::originsAfter(Loc loc, std::uint32_t offset) const {
  SeqInsert ins;
  const auto& r = run(loc);
  ins.originLeft = OpId{r.id.peer, r.id.counter + static_cast<Counter>(offset)};
  if (offset + 1 < r.length) {
    ins.originRight = OpId{r.id.peer, ins.originLeft->counter + 1};
  } else if (auto n = next(loc)) {
    ins.originRight = run(*n).id;
  }
  return ins;
}

SeqInsert SeqState::originsAt(std::uint32_t pos) const {
  if (pos == 0) {
    SeqInsert ins;
    if (auto f = first()) ins.originRight = run(*f).id;
    return ins;
  }
  auto [loc, offset] = locate(pos - 1);
  return originsAfter(loc, offset);
}

void SeqState::appendContent(const SeqInsert& insert) {
  if (isText_) {
    appendUnits(text_, insert.text);
  } else {
    values_.insert(values_.end(), insert.values.begin(), insert.values.end());
  }
}

bool SeqState::caretGoesOnTo(const OpId& id, const std::optional<OpId>& originRight) const {
  if (!caret_.valid) return false;
  const SeqRunState& l = run(caret_.loc);
  const std::size_t content = isText_ ? text_.size() : values_.size();
  if (l.deleted || l.id.peer != id.peer ||
      l.id.counter + static_cast<Counter>(l.length) != id.counter ||
      !l.originRightIs(originRight) || l.offset + l.length != content) {
    return false;
  }
  // Nothing may stand between the run and the insert's right origin: the
  // integration would then stop at once and extend the run, as here.
  const std::optional<Loc> n = next(caret_.loc);
  return n ? originRight && run(*n).id == *originRight : !originRight.has_value();
}

std::uint32_t SeqState::extendCaretRun(const OpId& id, std::uint32_t length) {
  SeqRunState& l = run(caret_.loc);
  indexRange(id.peer, id.counter, id.counter + static_cast<Counter>(length),
             chunks_[caret_.loc.chunk].get());
  const std::uint32_t pos = caret_.start + l.length;
  l.length += length;
  addVisible(caret_.loc.chunk, length);
  hint_ = caret_.loc;
  return pos;
}

std::optional<std::uint32_t> SeqState::typeAtCaret(const OpId& id, const SeqInsert& insert,
                                                   std::uint32_t length) {
  if (!insert.originLeft || !caretGoesOnTo(id, insert.originRight) ||
      !(run(caret_.loc).lastId() == *insert.originLeft)) {
    return std::nullopt;
  }
  appendContent(insert);
  return extendCaretRun(id, length);
}

bool SeqState::typeAt(std::uint32_t pos, const OpId& id, std::u16string_view text,
                      const std::optional<OpId>& originRight) {
  // Right after the caret's run, the insert's origins are the run's last
  // unit and the unit after the run, which caretGoesOnTo() checks.
  if (!isText_ || text.empty() || !caretGoesOnTo(id, originRight) ||
      pos != caret_.start + run(caret_.loc).length) {
    return false;
  }
  appendUnits(text_, text);
  extendCaretRun(id, static_cast<std::uint32_t>(text.size()));
  return true;
}

std::uint32_t SeqState::integrate(const OpId& id, const SeqInsert& insert) {
  std::uint32_t length =
      static_cast<std::uint32_t>(isText_ ? insert.text.size() : insert.values.size());
  if (auto typed = typeAtCaret(id, insert, length)) return *typed;
  if (insert.originLeft) splitBefore(OpId{insert.originLeft->peer, insert.originLeft->counter + 1});
  if (insert.originRight) splitBefore(*insert.originRight);

  std::optional<Loc> left;
  if (insert.originLeft) left = find(*insert.originLeft);
  std::optional<Loc> o = left ? next(*left) : first();
  std::vector<IdSpan> before;       // runs passed since the left origin
  std::vector<IdSpan> conflicting;  // runs passed since `left` last moved
  while (o) {
    const SeqRunState& r = run(*o);
    if (insert.originRight && r.id == *insert.originRight) break;
    IdSpan span{r.id.peer, r.id.counter, static_cast<Counter>(r.length)};
    before.push_back(span);
    conflicting.push_back(span);
    if (r.originLeftIs(insert.originLeft)) {
      if (r.id.peer < id.peer) {
        left = o;
        conflicting.clear();
      } else if (r.originRightIs(insert.originRight)) {
        break;
      }
    } else if (auto rl = r.originLeft(); rl && spanHolds(before, *rl)) {
      if (!spanHolds(conflicting, *rl)) {
        left = o;
        conflicting.clear();
      }
    } else {
      break;
    }
    o = next(*o);
  }

  SeqRunState fresh;
  fresh.id = id;
  fresh.length = length;
  fresh.setOriginLeft(insert.originLeft);
  fresh.setOriginRight(insert.originRight);
  fresh.offset = static_cast<std::uint32_t>(isText_ ? text_.size() : values_.size());
  appendContent(insert);

  // Typing extends the run it continues instead of adding one.
  if (left) {
    SeqRunState& l = run(*left);
    if (!l.deleted && l.id.peer == id.peer &&
        l.id.counter + static_cast<Counter>(l.length) == id.counter &&
        insert.originLeft == l.lastId() && l.originRightIs(insert.originRight) &&
        l.offset + l.length == fresh.offset) {
      const std::uint32_t start = positionOf(*left);
      indexRange(id.peer, id.counter, id.counter + static_cast<Counter>(length),
                 chunks_[left->chunk].get());
      const std::uint32_t pos = start + l.length;
      l.length += length;
      addVisible(left->chunk, length);
      hint_ = *left;
      caret_ = Caret{*left, start, true};
      return pos;
    }
  }
  Loc loc = insertRun(left, fresh);
  const std::uint32_t pos = positionOf(loc);
  caret_ = Caret{loc, pos, true};
  return pos;
}

std::optional<Counter> SeqState::eraseAtEdge(
    const OpId& unit, Counter end,
    const std::function<void(std::uint32_t, std::uint32_t)>& removed) {
  const std::optional<Loc> loc = find(unit);
  if (!loc) return std::nullopt;
  std::vector<SeqRunState>& runs = chunks_[loc->chunk]->runs;
  SeqRunState& r = runs[loc->run];
  const Counter runEnd = r.id.counter + static_cast<Counter>(r.length);
  if (r.deleted) return std::nullopt;
  std::uint32_t count = 0;
  std::uint32_t position = 0;
  if (unit.counter > r.id.counter && end >= runEnd && loc->run + 1 < runs.size() &&
      runs[loc->run + 1].deleted && followsOn(r, runs[loc->run + 1])) {
    // The run's last units join the deleted run after it.
    count = static_cast<std::uint32_t>(runEnd - unit.counter);
    SeqRunState& next = runs[loc->run + 1];
    r.length -= count;
    next.id.counter = unit.counter;
    next.length += count;
    next.offset -= count;
    next.setOriginLeft(OpId{unit.peer, unit.counter - 1});
    position = positionOf(*loc) + r.length;
  } else if (unit.counter == r.id.counter && end < runEnd && loc->run > 0 &&
             runs[loc->run - 1].deleted && followsOn(runs[loc->run - 1], r)) {
    // The run's first units join the deleted run before it.
    count = static_cast<std::uint32_t>(end - unit.counter);
    runs[loc->run - 1].length += count;
    r.id.counter = end;
    r.length -= count;
    r.offset += count;
    r.setOriginLeft(OpId{unit.peer, end - 1});
    position = positionOf(*loc);
  } else {
    return std::nullopt;
  }
  // The live units before the run are as they were: a caret on it stays (7).
  caretAfterResize(*loc);
  addVisible(loc->chunk, -static_cast<std::int64_t>(count));
  if (removed) removed(position, count);
  return unit.counter + static_cast<Counter>(count);
}

void SeqState::erase(const IdSpan& span,
                     const std::function<void(std::uint32_t, std::uint32_t)>& removed) {
  Counter c = span.start;
  Counter end = span.start + span.length;
  while (c < end) {
    if (const auto next = eraseAtEdge(OpId{span.peer, c}, end, removed)) {
      c = *next;
      continue;
    }
    splitBefore(OpId{span.peer, c});
    auto loc = find(OpId{span.peer, c});
    if (!loc) return;  // REQUIRES every unit known
    Counter runEnd = run(*loc).id.counter + static_cast<Counter>(run(*loc).length);
    if (runEnd > end) {
      splitBefore(OpId{span.peer, end});
      loc = find(OpId{span.peer, c});
      runEnd = end;
    }
    SeqRunState& r = run(*loc);
    if (!r.deleted) {
      r.deleted = true;
      caretAfterResize(*loc);
      addVisible(loc->chunk, -static_cast<std::int64_t>(r.length));
      if (removed) removed(positionOf(*loc), r.length);
      joinNeighbours(*loc);
    }
    c = runEnd;
  }
}

std::vector<IdSpan> SeqState::spansAt(std::uint32_t pos, std::uint32_t count) const {
  std::vector<IdSpan> out;
  spansAt(pos, count, out);
  return out;
}

void SeqState::spansAt(std::uint32_t pos, std::uint32_t count, std::vector<IdSpan>& out) const {
  out.clear();
  if (count == 0) return;
  auto [loc, offset] = locate(pos);
  std::optional<Loc> at = loc;
  while (count > 0 && at) {
    const auto& r = run(*at);
    if (!r.deleted) {
      std::uint32_t take = std::min(r.length - offset, count);
      Counter start = r.id.counter + static_cast<Counter>(offset);
      if (!out.empty() && out.back().peer == r.id.peer &&
          out.back().start + out.back().length == start) {
        out.back().length += static_cast<Counter>(take);
      } else {
        out.push_back(IdSpan{r.id.peer, start, static_cast<Counter>(take)});
      }
      count -= take;
    }
    offset = 0;
    at = next(*at);
  }
}

std::vector<IdSpan> SeqState::piecesOf(const IdSpan& span, bool live) const {
  std::vector<IdSpan> out;
  Counter c = span.start;
  Counter end = span.start + span.length;
  while (c < end) {
    auto loc = find(OpId{span.peer, c});
    if (!loc) {
      ++c;
      continue;
    }
    const auto& r = run(*loc);
    Counter runEnd = std::min(end, r.id.counter + static_cast<Counter>(r.length));
    if (r.deleted != live) out.push_back(IdSpan{span.peer, c, runEnd - c});
    c = runEnd;
  }
  return out;
}

std::optional<UnitPlace> SeqState::placeOf(const OpId& unit) const {
  auto loc = find(unit);
  if (!loc) return std::nullopt;
  const auto& r = run(*loc);
  UnitPlace place;
  place.position = positionOf(*loc);
  place.live = !r.deleted;
  if (place.live) place.position += static_cast<std::uint32_t>(unit.counter - r.id.counter);
  return place;
}

std::optional<OpId> SeqState::idAt(std::uint32_t pos) const {
  if (pos >= length()) return std::nullopt;
  auto [loc, offset] = locate(pos);
  const auto& r = run(loc);
  return OpId{r.id.peer, r.id.counter + static_cast<Counter>(offset)};
}

std::u16string SeqState::text() const {
  std::u16string out;
  out.reserve(length());
  for (const auto& c : chunks_) {
    for (const auto& r : c->runs) {
      if (!r.deleted && isText_) out.append(text_, r.offset, r.length);
    }
  }
  return out;
}

ValueList SeqState::values() const {
  ValueList out;
  for (const auto& c : chunks_) {
    for (const auto& r : c->runs) {
      if (!r.deleted && !isText_) {
        out.insert(out.end(), values_.begin() + r.offset, values_.begin() + r.offset + r.length);
      }
    }
  }
  return out;
}

std::optional<Value> SeqState::valueAt(std::uint32_t pos) const {
  if (isText_ || pos >= length()) return std::nullopt;
  auto [loc, offset] = locate(pos);
  return values_[run(loc).offset + offset];
}

void SeqState::forEachPiece(const IdSpan& span,
                            const std::function<void(std::uint32_t, std::uint32_t)>& piece) const {
  for (Counter c = span.start; c < span.start + span.length;) {
    auto loc = find(OpId{span.peer, c});
    if (!loc) break;
    const auto& r = run(*loc);
    std::uint32_t offset = static_cast<std::uint32_t>(c - r.id.counter);
    std::uint32_t take = std::min<std::uint32_t>(
        r.length - offset, static_cast<std::uint32_t>(span.start + span.length - c));
    piece(r.offset + offset, take);
    c += static_cast<Counter>(take);
  }
}

std::u16string SeqState::textOf(const IdSpan& span) const {
  std::u16string out;
  if (!isText_) return out;
  forEachPiece(span, [&](std::uint32_t at, std::uint32_t take) { out.append(text_, at, take); });
  return out;
}

ValueList SeqState::valuesOf(const IdSpan& span) const {
  ValueList out;
  if (isText_) return out;
  forEachPiece(span, [&](std::uint32_t at, std::uint32_t take) {
    out.insert(out.end(), values_.begin() + at, values_.begin() + at + take);
  });
  return out;
}

bool SeqState::load(SeqStateRecord&& record, const VersionVector& version) {
  if (total_ != 0 || !chunks_[0]->runs.empty() || !text_.empty() || !values_.empty()) return false;
  const std::size_t units = isText_ ? record.text.size() : record.values.size();
  if ((isText_ ? record.values.size() : record.text.size()) != 0) return false;
  if (units > std::numeric_limits<std::uint32_t>::max()) return false;
  // One pass: each run is checked as it is appended; a bad one empties the
  // state again.
  chunks_.clear();
  std::size_t offset = 0;
  PeerId peer = 0;
  Counter peerEnd = version.get(peer);  // runs of one peer come in stretches
  for (const SeqRun& r : record.runs) {
    if (r.id.peer != peer) {
      peer = r.id.peer;
      peerEnd = version.get(peer);
    }
    if (r.length == 0 || r.length > units - offset || r.id.counter < 0 ||
        r.length > static_cast<std::uint32_t>(std::max<Counter>(peerEnd - r.id.counter, 0)) ||
        (r.originLeft && r.originLeft->counter < 0) ||
        (r.originRight && r.originRight->counter < 0) ||
        r.id.counter > std::numeric_limits<Counter>::max() - static_cast<Counter>(r.length)) {
      clearLoaded();
      return false;
    }
    const auto at = static_cast<std::uint32_t>(offset);
    offset += r.length;
    if (joinLoaded(r.deleted, r.id, r.length, r.originLeft, r.originRight, at)) continue;
    // Written in place: a copy of a record just written field by field would
    // stall on its stores.
    SeqRunState& s = newLoadedRun(r.deleted, r.length);
    s.id = r.id;
    s.length = r.length;
    s.setOriginLeft(r.originLeft);
    s.setOriginRight(r.originRight);
    s.deleted = r.deleted;
    s.offset = at;
  }
  if (offset != units) {
    clearLoaded();
    return false;
  }
  if (isText_) {
    text_ = std::move(record.text);
  } else {
    values_ = std::move(record.values);
  }
  return finishLoad();
}

void SeqState::clearLoaded() {
  chunks_.clear();
  chunks_.push_back(std::make_unique<Chunk>());
  text_.clear();
  values_.clear();
  total_ = 0;
  caret_ = Caret{};
  hint_ = Loc{};
  rebuildSums();
}

void SeqState::appendLoaded(const SeqRunState& s) {
  if (!joinLoaded(s.deleted, s.id, s.length, s.originLeft(), s.originRight(), s.offset)) {
    newLoadedRun(s.deleted, s.length) = s;
  }
}

bool SeqState::joinLoaded(bool deleted, const OpId& id, std::uint32_t length,
                          const std::optional<OpId>& originLeft,
                          const std::optional<OpId>& originRight, std::uint32_t offset) {
  Chunk* chunk = chunks_.empty() ? nullptr : chunks_.back().get();
  if (!chunk || chunk->runs.empty()) return false;
  SeqRunState& last = chunk->runs.back();
  // (2) holds for the joined run: it continues the previous one exactly.
  if (last.deleted != deleted || last.id.peer != id.peer ||
      last.id.counter + static_cast<Counter>(last.length) != id.counter ||
      !(originLeft == last.lastId()) || !last.originRightIs(originRight) ||
      last.offset + last.length != offset) {
    return false;
  }
  last.length += length;
  if (!deleted) chunk->visible += length;
  return true;
}

SeqRunState& SeqState::newLoadedRun(bool deleted, std::uint32_t length) {
  // Chunks are filled to three quarters, so the first edits do not split them.
  const std::size_t fill = std::max<std::size_t>(capacity_ * 3 / 4, 1);
  Chunk* chunk = chunks_.empty() ? nullptr : chunks_.back().get();
  if (!chunk || chunk->runs.size() >= fill) {
    chunks_.push_back(std::make_unique<Chunk>());
    chunk = chunks_.back().get();
    chunk->index = chunks_.size() - 1;
    chunk->runs.reserve(capacity_);
  }
  if (!deleted) chunk->visible += length;
  return chunk->runs.emplace_back();
}

bool SeqState::finishLoad() {
  if (chunks_.empty()) chunks_.push_back(std::make_unique<Chunk>());
  // The index (3) in one pass over the runs in counter order, each range
  // joined to the one before when both name one chunk.
  struct Entry {
    PeerId peer;
    Counter start;
    Counter end;
    Chunk* chunk;
  };
  std::vector<Entry> entries;
  entries.reserve(runCount());
  for (const auto& c : chunks_) {
    for (const SeqRunState& r : c->runs) {
      const Counter end = r.id.counter + static_cast<Counter>(r.length);
      // Neighbours that go on in counter order (a typed run cut by
      // deletions) make one entry, so that there is less to sort.
      if (!entries.empty() && entries.back().peer == r.id.peer &&
          entries.back().end == r.id.counter && entries.back().chunk == c.get()) {
        entries.back().end = end;
        continue;
      }
      entries.push_back(Entry{r.id.peer, r.id.counter, end, c.get()});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.peer != b.peer ? a.peer < b.peer : a.start < b.start;
  });
  for (std::size_t i = 1; i < entries.size(); ++i) {
    // No unit may be held twice (1); the state goes back to empty.
    if (entries[i - 1].peer == entries[i].peer && entries[i - 1].end > entries[i].start) {
      clearLoaded();
      return false;
    }
  }
  PeerRanges* ranges = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    bool samePeer = i > 0 && entries[i - 1].peer == e.peer;
    if (!samePeer) ranges = &rangesOf(e.peer);
    ranges->end = e.end;
    if (samePeer && entries[i - 1].chunk == e.chunk) continue;
    ranges->starts.emplace_hint(ranges->starts.end(), e.start, e.chunk);
  }
  total_ = 0;
  for (const auto& c : chunks_) total_ += c->visible;
  hint_ = Loc{};
  caret_ = Caret{};
  rebuildSums();
  return true;
}

void SeqState::loadCut(const SeqState& source, const VersionVector& version,
                       std::vector<IdSpan> deleted) {
  // One bit per counter of each peer from its first unit here to the
  // version's end: whether a deletion within the version took it.
  struct Bits {
    Counter base = 0;
    Counter limit = 0;
    std::vector<bool> dead;
  };
  std::unordered_map<PeerId, Bits> gone;
  for (const auto& [peer, end] : version.entries()) {
    auto it = source.index_.find(peer);
    if (it == source.index_.end() || it->second.starts.empty()) continue;
    Bits& b = gone[peer];
    b.base = it->second.starts.begin()->first;
    b.limit = std::min(end, it->second.end);
    b.dead.assign(static_cast<std::size_t>(std::max<Counter>(b.limit - b.base, 0)), false);
  }
  for (const IdSpan& d : deleted) {
    auto it = gone.find(d.peer);
    if (it == gone.end() || d.length <= 0) continue;
    Bits& b = it->second;
    const Counter from = std::max(d.start, b.base);
    const Counter to = std::min(d.start + d.length, b.limit);
    for (Counter c = from; c < to; ++c) b.dead[static_cast<std::size_t>(c - b.base)] = true;
  }
  require(total_ == 0 && chunks_.size() == 1 && chunks_[0]->runs.empty() && text_.empty() &&
          values_.empty());
  chunks_.clear();
  if (isText_) text_.reserve(source.text_.size());
  auto emit = [&](const SeqRunState& r, Counter from, Counter to, bool dead) {
    SeqRunState piece;
    piece.id = OpId{r.id.peer, from};
    piece.length = static_cast<std::uint32_t>(to - from);
    piece.setOriginLeft(from == r.id.counter ? r.originLeft() : OpId{r.id.peer, from - 1});
    piece.setOriginRight(r.originRight());
    piece.deleted = dead;
    const std::uint32_t at = r.offset + static_cast<std::uint32_t>(from - r.id.counter);
    if (isText_) {
      piece.offset = static_cast<std::uint32_t>(text_.size());
      text_.append(source.text_, at, piece.length);
    } else {
      piece.offset = static_cast<std::uint32_t>(values_.size());
      values_.insert(values_.end(), source.values_.begin() + at,
                     source.values_.begin() + at + piece.length);
    }
    appendLoaded(piece);
  };
  PeerId lastPeer = 0;
  const Bits* bits = nullptr;
  for (const auto& c : source.chunks_) {
    for (const SeqRunState& r : c->runs) {
      if (!bits || r.id.peer != lastPeer) {
        auto it = gone.find(r.id.peer);
        if (it == gone.end()) continue;  // no unit of this peer within the version
        bits = &it->second;
        lastPeer = r.id.peer;
      }
      if (r.id.counter >= bits->limit) continue;
      const Counter end = std::min(r.id.counter + static_cast<Counter>(r.length), bits->limit);
      Counter from = r.id.counter;
      const auto isDead = [&](Counter at) {
        return bits->dead[static_cast<std::size_t>(at - bits->base)];
      };
      bool dead = isDead(from);
      for (Counter at = from + 1; at < end; ++at) {
        if (isDead(at) != dead) {
          emit(r, from, at, dead);
          from = at;
          dead = !dead;
        }
      }
      emit(r, from, end, dead);
    }
  }
  require(finishLoad());
}

void SeqState::exportRuns(SeqStateRecord& record) const {
  record.runs.reserve(record.runs.size() + runCount());
  if (isText_) record.text.reserve(record.text.size() + text_.size());
  for (const auto& c : chunks_) {
    for (const SeqRunState& r : c->runs) {
      record.runs.push_back(SeqRun{r.id, r.length, r.originLeft(), r.originRight(), r.deleted});
      if (isText_) {
        record.text.append(text_, r.offset, r.length);
      } else {
        record.values.insert(record.values.end(), values_.begin() + r.offset,
                             values_.begin() + r.offset + r.length);
      }
    }
  }
}

std::size_t SeqState::runCount() const {
  std::size_t n = 0;
  for (const auto& c : chunks_) n += c->runs.size();
  return n;
}

void SeqState::forEachRun(const std::function<void(const SeqRunState&)>& fn) const {
  for (const auto& c : chunks_) {
    for (const auto& r : c->runs) fn(r);
  }
}

void SeqState::checkInvariants() const {
  std::size_t buffer = isText_ ? text_.size() : values_.size();
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    const Chunk& chunk = *chunks_[c];
    require(chunk.index == c);
    require(chunk.runs.size() <= capacity_);              // (4)
    require(!chunk.runs.empty() || chunks_.size() == 1);  // (4)
    std::uint32_t visible = 0;
    for (const auto& r : chunk.runs) {
      require(r.length > 0);                   // (1)
      require(r.offset + r.length <= buffer);  // (5)
      auto it = index_.find(r.id.peer);
      require(it != index_.end());
      const auto& starts = it->second.starts;
      auto at = starts.upper_bound(r.id.counter);
      require(at != starts.begin() && std::prev(at)->second == &chunk);  // (3)
      Counter end = r.id.counter + static_cast<Counter>(r.length);
      require(end <= it->second.end);  // (3)
      for (; at != starts.end() && at->first < end; ++at) require(at->second == &chunk);
      if (!r.deleted) visible += r.length;
    }
    require(visible == chunk.visible);                                  // (4)
    require(visibleBefore(c + 1) - visibleBefore(c) == chunk.visible);  // (6)
  }
  require(visibleBefore(chunks_.size()) == total_);  // (6)
  if (caret_.valid) {
    require(caret_.loc.chunk < chunks_.size() &&
            caret_.loc.run < chunks_[caret_.loc.chunk]->runs.size());  // (7)
    Caret caret = caret_;
    caret_.valid = false;
    require(positionOf(caret.loc) == caret.start);  // (7)
    caret_ = caret;
  }
}

}  // namespace velisk::crdt
