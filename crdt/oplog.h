// The op log: every change a document holds, by peer and counter, with its
// causal links. It answers version questions (frontiers, version vectors) and
// hands out changes in an order that respects causality.
//
// Invariants:
// (1) Each peer's changes are contiguous from counter 0 and sorted by start.
// (2) Every dependency of a held change is held (causal closure).
// (3) A change's Lamport time exceeds the Lamport time of each op it depends on.
// (4) frontiers_ holds exactly the held ops no other held op depends on.
#pragma once

#include <map>
#include <vector>

#include "base/status.h"
#include "crdt/change.h"

namespace velisk::crdt {

// The part of `change` with counters in [from, to), as a change of its own.
// REQUIRES change.start <= from < to <= changeEnd(change).
Change sliceChange(const Change& change, Counter from, Counter to);
// The part of `op` (made by `peer`) with counters in [from, to).
Op sliceOp(const Op& op, PeerId peer, Counter from, Counter to);

class OpLog {
 public:
  const VersionVector& version() const { return version_; }
  const Frontiers& frontiers() const { return frontiers_; }
  // One past the greatest Lamport time held: the Lamport time of a new change.
  Lamport nextLamport() const { return nextLamport_; }

  // Whether `change` may be added now: it starts where its peer's held ops
  // end and its dependencies are held.
  bool canAdd(const Change& change) const;
  // REQUIRES canAdd(change). A local change made right on top of its peer's
  // last change (its only dependency is that change's last op, and its
  // Lamport time follows on) joins that change, and each op that continues the
  // previous one (a typed run, a run of deletions) joins that op: typing costs
  // no record per commit. Versions name ops, so the boundaries do not matter.
  // Returns true when `change` joined the previous change; it is then left
  // whole (its buffers may be reused), else it has been moved from.
  bool add(Change&& change);

  const Change* find(const OpId& id) const;  // the change holding the op
  const Op* findOp(const OpId& id) const;
  std::optional<Lamport> lamportOf(const OpId& id) const;

  Result<VersionVector> frontiersToVersion(const Frontiers& frontiers) const;
  Result<Frontiers> versionToFrontiers(const VersionVector& version) const;
  // The ops of `version` nothing else of it depends on. REQUIRES held version.
  Frontiers frontiersOf(const VersionVector& version) const;

  // The held changes with ops in `to` but not in `from`, cut to that range,
  // in causal order (Lamport, then peer).
  std::vector<Change> changesBetween(const VersionVector& from, const VersionVector& to) const;
  // The same without copies: each held change with ops in range, with the
  // counters [first, end) of it that are, in the same causal order.
  struct ChangeRange {
    const Change* change;
    Counter first;
    Counter end;
  };
  std::vector<ChangeRange> rangesBetween(const VersionVector& from, const VersionVector& to) const;
  std::size_t changeCount() const;
  void checkInvariants() const;

  // Whether add(change) would join `change` to its peer's last change.
  bool joinsLast(const Change& change) const;

  // Local edits straight onto the log. The last op of `peer` when a new
  // local change would join it (its change is the peer's last, its last unit
  // the only frontier, and the next Lamport time follows on), else null. The
  // caller may extend that op in place, as add() would join a change holding
  // the continuation, and then calls extendTail() with the units it added.
  Op* joinableTail(PeerId peer);
  void extendTail(PeerId peer, Counter length);

 private:
  // Whether `change` continues `last`, its peer's last change (see add()).
  static bool joins(const Change& last, const Change& change);
  // Moves the ops of `change` onto the end of `last`, joining continuing ops.
  static void append(Change& last, Change& change);

  std::map<PeerId, std::vector<Change>> changes_;
  VersionVector version_;
  Frontiers frontiers_;
  Lamport nextLamport_ = 0;
};

// Joins the targets `more` of a later delete to `del`, as the op log joins a
// run of deletes into one op; false (nothing done) when `del` is full.
bool joinDeletes(SeqDelete& del, const std::vector<IdSpan>& more);

// The effective dependencies of a change: its deps and its own previous op.
std::vector<OpId> dependenciesOf(const Change& change);

}  // namespace velisk::crdt
