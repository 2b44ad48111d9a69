// Op log storage and version arithmetic.
#include "oplog.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace velisk::crdt {

// Keeps each peer's changes as a gapless run by counter, so lookups are binary searches and
// Lamport stamps are offsets from a change's start. add() expects a change that canAdd() accepts,
// joins it to the peer's last change when it merely continues it, and keeps version, frontiers and
// next Lamport in step. joinableTail() and extendTail() serve an op lengthened in place. History
// between two versions is clipped with sliceChange() and sliceOp(), whose pieces keep the ids and
// Lamport stamps they had in the whole.
Op sliceOp(const Op& op, PeerId peer, Counter from, Counter to) {
  Counter length = opLength(op);
  if (from <= op.counter && to >= op.counter + length) return op;
  Op out;
  out.container = op.container;
  out.counter = from;
  auto skip = static_cast<std::size_t>(from - op.counter);
  auto take = static_cast<std::size_t>(to - from);
  if (const auto* ins = std::get_if<SeqInsert>(&op.content)) {
    SeqInsert cut;
    // A piece that starts inside the insert hangs on the unit just before it: an op at counter 20
    // cut from 23 gets counter 22 of the same peer as its left origin. The right origin is the
    // same for the whole run.
    cut.originLeft = skip > 0 ? std::optional<OpId>(OpId{peer, from - 1}) : ins->originLeft;
    cut.originRight = ins->originRight;
    if (!ins->text.empty()) {
      cut.text = ins->text.substr(skip, take);
    } else {
      cut.values.assign(ins->values.begin() + static_cast<std::ptrdiff_t>(skip),
                        ins->values.begin() + static_cast<std::ptrdiff_t>(skip + take));
    }
    out.content = std::move(cut);
  } else if (const auto* del = std::get_if<SeqDelete>(&op.content)) {
    SeqDelete cut;
    // Each deleted unit uses one counter, so `pos` walks the spans as one list and the cut is an
    // overlap per span. With spans (start 10, length 3) and (start 5, length 2), skip 2 and take 2
    // give (12, 1) and (5, 1).
    Counter pos = 0;
    for (const auto& span : del->targets) {
      Counter lo = std::max<Counter>(pos, static_cast<Counter>(skip));
      Counter hi = std::min<Counter>(pos + span.length, static_cast<Counter>(skip + take));
      if (lo < hi) cut.targets.push_back(IdSpan{span.peer, span.start + (lo - pos), hi - lo});
      pos += span.length;
    }
    out.content = std::move(cut);
  } else {
    out.content = op.content;
  }
  return out;
}

Change sliceChange(const Change& change, Counter from, Counter to) {
  Change out;
  out.peer = change.peer;
  out.start = from;
  // Lamport stamps rise by one per op inside a change, so a change at counter 10 with Lamport 50
  // cut from 13 starts at 53.
  out.lamport = change.lamport + static_cast<Lamport>(from - change.start);
  out.timestamp = change.timestamp;
  // A later piece carries no deps: it depends on the op just before it, which dependenciesOf()
  // adds from `start`, and reaches the original deps through that.
  if (from == change.start) {
    out.deps = change.deps;
  }
  // Ops are in counter order: start at the one holding `from`.
  auto first = std::upper_bound(change.ops.begin(), change.ops.end(), from,
                                [](Counter c, const Op& op) { return c < op.counter; });
  if (first != change.ops.begin()) --first;
  for (auto op = first; op != change.ops.end() && op->counter < to; ++op) {
    Counter end = op->counter + opLength(*op);
    if (end <= from) continue;
    out.ops.push_back(sliceOp(*op, change.peer, std::max(from, op->counter), std::min(to, end)));
  }
  return out;
}

// The stored deps plus the implied one on the peer's previous op. That op may also be listed in
// `deps`, so the result can hold it twice.
std::vector<OpId> dependenciesOf(const Change& change) {
  std::vector<OpId> deps = change.deps;
  if (change.start > 0) deps.push_back(OpId{change.peer, change.start - 1});
  return deps;
}

bool OpLog::canAdd(const Change& change) const {
  // The start must be exactly the peer's current end. A higher one would leave a gap, and a lower
  // one would repeat ops already held, so an overlapping change has to be sliced first.
  if (change.ops.empty() || change.start != version_.get(change.peer)) return false;
  for (const OpId& dep : change.deps) {
    if (!version_.includes(dep)) return false;
  }
  return true;
}

bool joinDeletes(SeqDelete& del, const std::vector<IdSpan>& more) {
  // Bounded, so that an op's length stays cheap to compute.
  constexpr std::size_t kMaxDeleteSpans = 32;
  // Tested once on entry, before any span is added. On refusal `del` is unchanged, so the caller
  // can store the delete as an op of its own.
  if (del.targets.size() >= kMaxDeleteSpans) return false;
  // Any run of deletes is one op: its targets keep counter order (a slice
  // of the op is cut by position in this list), so a span joins the last
  // one only when it continues it; a backspace adds a span.
  for (const IdSpan& span : more) {
    // Needs `del` to have a target already. After (start 10, length 1), a span (11, 2) gives (10,
    // 3), while a span (9, 1) is appended separately.
    IdSpan& last = del.targets.back();
    if (last.peer == span.peer && last.start + last.length == span.start) {
      last.length += span.length;
    } else {
      del.targets.push_back(span);
    }
  }
  return true;
}

namespace {

// Whether `next` continues `op` (same container, same kind, each unit right
// after the previous one) so that the two can be one op.
bool absorb(Op& op, PeerId peer, Op& next) {
  if (!(op.container == next.container)) return false;
  if (auto* ins = std::get_if<SeqInsert>(&op.content)) {
    Counter end = op.counter + opLength(op);
    auto* more = std::get_if<SeqInsert>(&next.content);
    // Both origins must match what one longer insert would have: the left is the last unit of
    // `op`, the right is unchanged. Otherwise slicing the merged op could not give back the
    // original origins.
    if (!more || more->originLeft != OpId{peer, end - 1} || more->originRight != ins->originRight) {
      return false;
    }
    if (!more->text.empty()) ins->text += more->text;
    if (!more->values.empty()) {
      ins->values.insert(ins->values.end(), std::make_move_iterator(more->values.begin()),
                         std::make_move_iterator(more->values.end()));
    }
    return true;
  }
  if (auto* del = std::get_if<SeqDelete>(&op.content)) {
    auto* more = std::get_if<SeqDelete>(&next.content);
    return more && joinDeletes(*del, more->targets);
  }
  // Contents other than sequence inserts and deletes stay separate ops.
  return false;
}

}  // namespace

bool OpLog::joinsLast(const Change& change) const {
  auto it = changes_.find(change.peer);
  return it != changes_.end() && !it->second.empty() && joins(it->second.back(), change);
}

// A change joins only if its sole dep is the peer's previous op and its Lamport continues the run:
// after a change at counter 10 with Lamport 50, one starting at 13 needs 53. A jump would break
// lamportOf(), which counts from the change's start.
bool OpLog::joins(const Change& last, const Change& change) {
  return change.start > 0 && change.deps.size() == 1 &&
         change.deps[0] == OpId{change.peer, change.start - 1} &&
         change.lamport == last.lamport + static_cast<Lamport>(change.start - last.start);
}

// Only the ops move over; `last` keeps its own deps, Lamport and timestamp. `change` is left with
// moved-from ops and must not be used afterwards.
void OpLog::append(Change& last, Change& change) {
  for (Op& op : change.ops) {
    if (!absorb(last.ops.back(), change.peer, op)) last.ops.push_back(std::move(op));
  }
}

// Returns the op that new local ops may grow in place, or null when they need a change of their
// own. A caller that lengthens it must then call extendTail() with the same number of units, or
// version, frontiers and next Lamport fall behind the stored ops.
Op* OpLog::joinableTail(PeerId peer) {
  auto it = changes_.find(peer);
  if (it == changes_.end() || it->second.empty()) return nullptr;
  // A peer's only frontier is its last op: nothing held depends on it.
  if (frontiers_.size() != 1 || frontiers_[0].peer != peer) return nullptr;
  Change& last = it->second.back();
  const Counter end = frontiers_[0].counter + 1;
  // Fails when a change from elsewhere has pushed the next Lamport past the run. With the last
  // change at counter 10, Lamport 50, and the frontier at 14, the next Lamport must be 55.
  if (nextLamport_ != last.lamport + static_cast<Lamport>(end - last.start)) return nullptr;
  return &last.ops.back();
}

// Valid only right after joinableTail() returned an op for this peer, since it takes the sole
// frontier to be that peer's.
void OpLog::extendTail(PeerId peer, Counter length) {
  frontiers_[0].counter += length;
  version_.set(peer, frontiers_[0].counter + 1);
  nextLamport_ += static_cast<Lamport>(length);
}

// Returns true when the ops were merged into the peer's last change, false when the change was
// stored as a new one.
bool OpLog::add(Change&& change) {
  const Counter end = changeEnd(change);
  std::vector<Change>& list = changes_[change.peer];
  const bool joined = !list.empty() && joins(list.back(), change);
  // One past the greatest Lamport held, so a change stamped with it sorts after everything it
  // could depend on.
  nextLamport_ = std::max(nextLamport_, change.lamport + static_cast<Lamport>(end - change.start));
  // For a peer's first change this is counter -1, which names no op; both uses below are reached
  // only when the start is above 0.
  const OpId own{change.peer, change.start - 1};
  if (joined && frontiers_.size() == 1 && frontiers_[0] == own) {
    // Typing: made right on top of the peer's last op, the only frontier.
    frontiers_[0].counter = end - 1;
    version_.set(change.peer, end);
    append(list.back(), change);
    return true;
  }
  auto drop = [&](const OpId& dep) {
    auto it = std::find(frontiers_.begin(), frontiers_.end(), dep);
    if (it != frontiers_.end()) frontiers_.erase(it);
  };
  for (const OpId& dep : change.deps) drop(dep);
  if (change.start > 0) drop(own);
  // A dep inside the peer's run also hides the peer's older frontier entry.
  frontiers_.erase(std::remove_if(frontiers_.begin(), frontiers_.end(),
                                  [&](const OpId& f) {
                                    for (const OpId& dep : change.deps) {
                                      if (dep.peer == f.peer && dep.counter >= f.counter) {
                                        return true;
                                      }
                                    }
                                    return false;
                                  }),
                   frontiers_.end());
  frontiers_.push_back(OpId{change.peer, end - 1});
  // Kept sorted so that checkInvariants() can compare it directly with the result of
  // frontiersOf().
  if (frontiers_.size() > 1) std::sort(frontiers_.begin(), frontiers_.end());
  version_.extend(change.peer, end);
  if (joined) {
    append(list.back(), change);
    return true;
  }
  // May reallocate the peer's list, so pointers from find(), findOp(), joinableTail() and
  // rangesBetween() must not be kept across an add.
  list.push_back(std::move(change));
  return false;
}

const Change* OpLog::find(const OpId& id) const {
  auto it = changes_.find(id.peer);
  if (it == changes_.end()) return nullptr;
  const auto& list = it->second;
  auto at = std::upper_bound(list.begin(), list.end(), id.counter,
                             [](Counter c, const Change& ch) { return c < ch.start; });
  if (at == list.begin()) return nullptr;
  --at;
  // The search yields the last change starting at or before the id; the end check turns away
  // counters the peer has not reached.
  return id.counter < changeEnd(*at) ? &*at : nullptr;
}

const Op* OpLog::findOp(const OpId& id) const {
  const Change* c = find(id);
  if (!c) return nullptr;
  auto at = std::upper_bound(c->ops.begin(), c->ops.end(), id.counter,
                             [](Counter v, const Op& op) { return v < op.counter; });
  if (at == c->ops.begin()) return nullptr;
  // No end check is needed here: find() has shown that the id lies in this change, and its ops
  // leave no gaps.
  return &*(at - 1);
}

std::optional<Lamport> OpLog::lamportOf(const OpId& id) const {
  const Change* c = find(id);
  if (!c) return std::nullopt;
  return c->lamport + static_cast<Lamport>(id.counter - c->start);
}

Result<VersionVector> OpLog::frontiersToVersion(const Frontiers& frontiers) const {
  VersionVector out;
  std::vector<OpId> stack(frontiers.begin(), frontiers.end());
  for (const OpId& id : frontiers) {
    // Checked for the whole input first, because the walk below uses changes_.at(), which throws
    // for an unknown peer.
    if (!version_.includes(id)) return Status::notFound("unknown op: " + toString(id));
  }
  while (!stack.empty()) {
    OpId id = stack.back();
    stack.pop_back();
    Counter have = out.get(id.peer);
    // Already covered, along with its deps. This ends the walk when several paths reach the same
    // op, and also skips deps on a peer's own earlier ops.
    if (id.counter < have) continue;
    // Every change of the peer between what is held and `id` joins, with its deps.
    const auto& list = changes_.at(id.peer);
    auto at = std::upper_bound(list.begin(), list.end(), have,
                               [](Counter c, const Change& ch) { return c < ch.start; });
    // Steps back to the change that may straddle `have`. Looking at its deps again is harmless, as
    // those already included are not pushed.
    if (at != list.begin()) --at;
    for (; at != list.end() && at->start <= id.counter; ++at) {
      if (changeEnd(*at) <= have) continue;
      for (const OpId& dep : at->deps) {
        if (!out.includes(dep)) stack.push_back(dep);
      }
    }
    // With frontier 4 of one peer, whose change 0 to 4 depends on op 2 of another, this sets the
    // first end to 5; the pushed dep then sets the other to 3.
    out.extend(id.peer, id.counter + 1);
  }
  return out;
}

Frontiers OpLog::frontiersOf(const VersionVector& version) const {
  Frontiers out;
  for (const auto& [peer, end] : version.entries()) {
    // Only a peer's last op can be a frontier, since its earlier ops are followed by its own later
    // ones.
    OpId last{peer, end - 1};
    bool covered = false;
    for (const auto& [other, otherEnd] : version.entries()) {
      if (other == peer || covered) continue;
      auto it = changes_.find(other);
      if (it == changes_.end()) continue;
      for (const Change& c : it->second) {
        // Changes starting at or past the end are outside the version. One cut by the end still
        // counts, because its deps belong to its first op.
        if (c.start >= otherEnd) break;
        for (const OpId& dep : c.deps) {
          // Direct deps are enough: any chain leading on from a peer's last op has to leave
          // through another peer's change that names it.
          if (dep.peer == peer && dep.counter >= last.counter) covered = true;
        }
      }
    }
    if (!covered) out.push_back(last);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Result<Frontiers> OpLog::versionToFrontiers(const VersionVector& version) const {
  if (!version_.includesAll(version)) return Status::notFound("version holds unknown ops");
  return frontiersOf(version);
}

std::vector<OpLog::ChangeRange> OpLog::rangesBetween(const VersionVector& from,
                                                     const VersionVector& to) const {
  std::vector<ChangeRange> out;
  for (const auto& [peer, list] : changes_) {
    Counter lo = from.get(peer);
    // Clamped to what the log holds, so `to` may name ops not yet received.
    Counter hi = std::min(to.get(peer), version_.get(peer));
    if (lo >= hi) continue;
    auto at = std::upper_bound(list.begin(), list.end(), lo,
                               [](Counter c, const Change& ch) { return c < ch.start; });
    if (at != list.begin()) --at;
    for (; at != list.end() && at->start < hi; ++at) {
      Counter end = changeEnd(*at);
      if (end <= lo) continue;
      out.push_back(ChangeRange{&*at, std::max(lo, at->start), std::min(hi, end)});
    }
  }
  // The stamp of the first op in the clipped range, not of the whole change. Since a change's
  // Lamport exceeds those of its deps, sorting by it puts dependencies first; peer and counter
  // make the order the same everywhere.
  auto lamport = [](const ChangeRange& r) {
    return r.change->lamport + static_cast<Lamport>(r.first - r.change->start);
  };
  std::sort(out.begin(), out.end(), [&](const ChangeRange& a, const ChangeRange& b) {
    return std::tuple(lamport(a), a.change->peer, a.first) <
           std::tuple(lamport(b), b.change->peer, b.first);
  });
  return out;
}

std::vector<Change> OpLog::changesBetween(const VersionVector& from,
                                          const VersionVector& to) const {
  std::vector<Change> out;
  for (const ChangeRange& r : rangesBetween(from, to)) {
    // Whole changes are copied with their deps; only those crossing a boundary are sliced. The
    // result owns its data, unlike the ranges.
    bool whole = r.first == r.change->start && r.end == changeEnd(*r.change);
    out.push_back(whole ? *r.change : sliceChange(*r.change, r.first, r.end));
  }
  return out;
}

std::size_t OpLog::changeCount() const {
  std::size_t n = 0;
  // Joined changes count once, so this can be lower than the number of changes added.
  for (const auto& [peer, list] : changes_) n += list.size();
  return n;
}

void OpLog::checkInvariants() const {
  // Takes the condition that must hold and aborts when it is false. Unlike assert, it stays active
  // in builds with NDEBUG.
  auto fail = [](bool ok) {
    if (!ok) std::abort();
  };
  for (const auto& [peer, list] : changes_) {
    Counter expect = 0;
    for (const Change& c : list) {
      fail(c.start == expect);  // (1)
      expect = changeEnd(c);
      for (const OpId& dep : dependenciesOf(c)) {
        fail(version_.includes(dep));  // (2)
        auto lamport = lamportOf(dep);
        fail(lamport && *lamport < c.lamport);  // (3)
      }
    }
    fail(version_.get(peer) == expect);
  }
  // Recomputes the frontiers from all deps and compares them with those add() and extendTail()
  // maintain step by step.
  fail(frontiersOf(version_) == frontiers_);  // (4)
}

}  // namespace velisk::crdt
