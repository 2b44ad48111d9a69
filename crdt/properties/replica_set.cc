// The replica harness: random edits and a lossy, reordering, duplicating channel
// between the replicas of one document.
#include "replica_set.h"

#include <utility>

namespace velisk::crdt {
namespace {

// Drives several docs through random edits, commits, sends, deliveries, checkouts and undos, with
// the choices drawn from one seeded generator so that a run can be repeated. send() exports a blob
// into the queue and raises what the target is owed; deliver() imports a queued blob and holds the
// outcome against the ends read from blob metas. run() mixes these steps, drain() empties the
// queue and compares replicas with their promises, and syncAll() bypasses the queue.
// checkConverged() expects equal replicas, so it belongs after syncAll(): drain() alone does not
// make them equal. Misbehaviour comes back as a failed status that ends the call.
std::string versionText(const VersionVector& version) {
  std::string out = "{";
  for (const auto& [peer, end] : version.entries()) {
    out += std::to_string(peer) + ":" + std::to_string(end) + " ";
  }
  return out + "}";
}

}  // namespace

// The per-replica records are sized up front, sent_ as a square table, because the other methods
// index them directly. Versions start empty, so the first "since last sent" export to a replica
// starts from nothing.
ReplicaSet::ReplicaSet(std::size_t replicas, std::uint64_t seed, ReplicaOptions options)
    : rng_(seed),
      options_(options),
      sent_(replicas, std::vector<VersionVector>(replicas)),
      promised_(replicas),
      lost_(replicas, false),
      received_(replicas),
      past_(replicas) {
  for (std::size_t i = 0; i < replicas; ++i) {
    docs_.push_back(std::make_unique<Doc>(kReplicaPeers[i]));
    if (options_.undoing) {
      // Docs sit behind unique_ptr, so growing docs_ does not move the doc a manager was built on.
      // undo_ is declared after docs_, so the managers are destroyed first.
      undo_.push_back(std::make_unique<UndoManager>(*docs_.back()));
      undo_.back()->setMergeInterval(0);
    }
  }
}

void ReplicaSet::commit(std::size_t i) {
  // Three of the six slots are empty, so about half of the commits carry no origin. The pick uses
  // up a draw even when no edit is pending.
  static const std::vector<std::string> kOrigins = {"", "", "", "typing", "cp", "cp:daily"};
  docs_[i]->commit(rng_.pick(kOrigins));
  // While detached, frontiers() names the version checked out, which is no new point of the
  // history.
  if (options_.detaching && !docs_[i]->isDetached()) {
    std::vector<Frontiers>& past = past_[i];
    // Comparing with the last entry keeps commits that changed nothing from filling the list with
    // repeats.
    if (past.empty() || past.back() != docs_[i]->frontiers()) past.push_back(docs_[i]->frontiers());
    // One call adds at most one entry, so a single erase holds the list at 32, oldest dropped
    // first.
    if (past.size() > 32) past.erase(past.begin());
  }
}

Status ReplicaSet::toggleDetached(std::size_t i) {
  Doc& doc = *docs_[i];
  if (doc.isDetached()) {
    trace("replica " + std::to_string(i) + " back to latest");
    doc.checkoutToLatest();
    if (doc.isDetached()) return Status::corruption("checkoutToLatest left the doc detached");
    return Status::ok();
  }
  // Committing first puts pending edits into the history before the doc leaves it, and gives
  // past_[i] an entry when detaching is on.
  commit(i);
  if (past_[i].empty()) return Status::ok();
  // This refers into past_[i], so commit(i), which may push or erase there, must not run before
  // the last use below.
  const Frontiers& frontiers = rng_.pick(past_[i]);
  trace("replica " + std::to_string(i) + " checks out " + frontiersToJson(frontiers));
  Status status = doc.checkout(frontiers);
  if (!status.isOk()) {
    return Status::corruption("checkout of replica " + std::to_string(i) + " at " +
                              frontiersToJson(frontiers) + " failed: " + status.toString());
  }
  if (doc.frontiers() != frontiers) {
    return Status::corruption("replica " + std::to_string(i) + " checked out at " +
                              frontiersToJson(frontiers) + " shows " +
                              frontiersToJson(doc.frontiers()));
  }
  return Status::ok();
}

Status ReplicaSet::attachAll() {
  for (std::size_t i = 0; i < docs_.size(); ++i) {
    // The test matters: on an attached doc toggleDetached() would go the other way and check out a
    // past version.
    if (docs_[i]->isDetached()) VELISK_RETURN_IF_ERROR(toggleDetached(i));
  }
  return Status::ok();
}

// One roll picks the export: 80 in 100 since the last send, then 5 each for the receiver's
// version, a cut version, all updates and a snapshot. The receiver's state is not touched until
// deliver() takes the blob from the queue.
void ReplicaSet::send(std::size_t from, std::size_t to) {
  Doc& sender = *docs_[from];
  commit(from);
  std::uint32_t roll = rng_.below(100);
  trace("send " + std::to_string(from) + " -> " + std::to_string(to) + " " +
        (roll < 80   ? "since last sent"
         : roll < 90 ? "since receiver"
         : roll < 95 ? "all"
                     : "snapshot"));
  Bytes bytes;
  if (roll < 80) {
    bytes = sender.exportUpdates(sent_[from][to]);  // may build on blobs still in flight
  } else if (roll < 85) {
    // The receiver's version is read now but the blob arrives later, so it may overlap what other
    // blobs brought in the meantime.
    bytes = sender.exportUpdates(docs_[to]->version());
  } else if (roll < 90) {
    // From a version below the receiver's that cuts changes in the middle: the
    // receiver gets the tail of changes it holds the head of.
    const VersionVector held = docs_[to]->version();
    VersionVector cut;
    // Halving rounds down: an end of 7 becomes 3 and an end of 1 becomes 0. Peers the receiver has
    // nothing from are absent from the cut, so their changes go out from the start.
    for (const auto& [peer, end] : held.entries()) cut.set(peer, end / 2);
    bytes = sender.exportUpdates(cut);
  } else if (roll < 95) {
    bytes = sender.exportUpdates();
  } else {
    bytes = sender.exportSnapshot();
  }
  // Recorded at sending, not at arrival, so the next export may build on a blob that is still
  // queued or gets dropped. That is how receivers come to hold pending ops.
  sent_[from][to] = sender.version();
  // A union over all senders, unlike sent_, which is overwritten for each pair.
  promised_[to].merge(sender.version());
  inFlight_.push_back({from, to, std::move(bytes)});
}

// Imports one queued blob, which stays queued for another delivery when `keep` is set. REQUIRES:
// index < inFlight_.size().
Status ReplicaSet::deliver(std::size_t index, bool keep) {
  // A copy, because the erase below destroys the queue entry while its bytes are still needed.
  Blob blob = inFlight_[index];
  trace("deliver " + std::to_string(blob.from) + " -> " + std::to_string(blob.to) +
        (keep ? " (kept for a duplicate)" : ""));
  if (!keep) inFlight_.erase(inFlight_.begin() + static_cast<std::ptrdiff_t>(index));
  Doc& receiver = *docs_[blob.to];
  // Pending edits are committed before the versions are read, so that the receiver's own ops count
  // in `reach` and are not taken for ops the import brought.
  commit(blob.to);
  const bool detached = receiver.isDetached();
  const Frontiers shown = receiver.frontiers();
  Result<ImportMeta> meta = Doc::decodeImportMeta(blob.bytes);
  if (!meta.isOk()) {
    return Status::corruption("the meta of a blob of " + std::to_string(blob.bytes.size()) +
                              " bytes is unread: " + meta.status().toString());
  }
  // Ops held pending from earlier blobs may be applied now: they count too.
  received_[blob.to].merge(meta->end);
  // The upper bound for the oplog after the import: what it held, joined with the ends of the
  // blobs so far. Holding {1:5} with an end of {1:9 42:3}, the receiver may reach 9 for peer 1 and
  // 3 for peer 42, but 4 for peer 42 is a failure.
  VersionVector reach = receiver.oplogVersion();
  reach.merge(received_[blob.to]);
  Result<ImportResult> result = receiver.import(blob.bytes);
  if (!result.isOk()) {
    return Status::corruption("import of a blob from replica " + std::to_string(blob.from) +
                              " into " + std::to_string(blob.to) +
                              " failed: " + result.status().toString());
  }
  // Waiting for predecessors is a normal result of reordering, so it is counted and not reported
  // as a failure.
  if (!result->pending.empty()) ++pendingImports_;
  // Only the upper side is checked here, since ops may still be waiting; drain() checks the lower
  // side.
  if (!reach.includesAll(receiver.oplogVersion())) {
    return Status::corruption("an import brought ops beyond the end its meta gives: " +
                              versionText(receiver.oplogVersion()) + " past " + versionText(reach) +
                              (meta->kind == BlobKind::kSnapshot ? " (snapshot" : " (updates") +
                              " from " + versionText(meta->start) + " to " +
                              versionText(meta->end) + ", " + std::to_string(meta->changeCount) +
                              " changes; receiver shows " + versionText(receiver.version()) + ")");
  }
  if (!receiver.oplogVersion().includesAll(result->applied)) {
    return Status::corruption("an import reports ops applied that the receiver does not hold");
  }
  if (receiver.isDetached() != detached) {
    return Status::corruption("an import changed whether the document is detached");
  }
  // New ops may enter the oplog, but the checked-out state must stay put. An attached receiver is
  // expected to move, so it is not compared.
  if (detached && receiver.frontiers() != shown) {
    return Status::corruption("an import moved the state a detached document shows");
  }
  return Status::ok();
}

// Rolls 0-59 edit, 60-69 commit, 70-81 send, 82-84 toggle a checkout, up to 89 undo or redo, and
// the rest deliver or drop. An option that is off leaves its share to a later branch: with
// neither, 82-99 all go to the queue. A step that finds nothing to do still counts.
Status ReplicaSet::run(std::size_t steps) {
  const std::size_t n = docs_.size();
  for (std::size_t step = 0; step < steps; ++step) {
    std::uint32_t roll = rng_.below(100);
    if (roll < 60) {
      std::size_t i = rng_.below(n);
      // randomEdit() requires an attached doc, so a detached pick passes its turn.
      if (!docs_[i]->isDetached()) {
        trace("edit " + std::to_string(i));
        VELISK_RETURN_IF_ERROR(randomEdit(*docs_[i], rng_, mix_));
        if (trace_)
          trace("  body " + toUtf8(docs_[i]->text(kBodyText).toU16String()) + " notes " +
                toUtf8(docs_[i]->text(kNotesText).toU16String()));
      }
    } else if (roll < 70) {
      commit(rng_.below(n));
    } else if (roll < 82) {
      if (n > 1) {
        std::size_t from = rng_.below(n);
        // The offset runs from 1 to n - 1, so `to` cannot equal `from`: with n = 3 and from = 2,
        // draws of 0 and 1 give replicas 0 and 1. The guard on n keeps below() from being called
        // with 0.
        std::size_t to = (from + 1 + rng_.below(n - 1)) % n;
        send(from, to);
      }
    } else if (options_.detaching && roll < 85) {
      VELISK_RETURN_IF_ERROR(toggleDetached(rng_.below(n)));
    } else if (options_.undoing && roll < 90) {
      std::size_t i = rng_.below(n);
      if (!docs_[i]->isDetached()) {
        commit(i);
        bool redo = rng_.percent(35);
        trace(std::string(redo ? "redo " : "undo ") + std::to_string(i));
        (void)(redo ? undo_[i]->redo() : undo_[i]->undo());
        // An undo may have to restore or move nodes that other replicas changed since, so the tree
        // is checked at once, while the trace still points at the cause.
        VELISK_RETURN_IF_ERROR(checkTree(*docs_[i]));
      }
    } else if (!inFlight_.empty()) {
      std::size_t index = rng_.below(inFlight_.size());
      if (options_.lossy && rng_.percent(5)) {
        trace("drop a blob to " + std::to_string(inFlight_[index].to));
        // Nothing here resets the flag, so drain() skips this replica from now on, even if later
        // blobs cover the loss.
        lost_[inFlight_[index].to] = true;
        inFlight_.erase(inFlight_.begin() + static_cast<std::ptrdiff_t>(index));
      } else {
        VELISK_RETURN_IF_ERROR(deliver(index, rng_.percent(10)));
      }
    }
  }
  return Status::ok();
}

Status ReplicaSet::drain() {
  while (!inFlight_.empty()) {
    // With `keep` false each delivery shortens the queue, so the loop ends.
    VELISK_RETURN_IF_ERROR(deliver(rng_.below(inFlight_.size()), false));
  }
  // Must precede the comparison: a detached doc's version() is that of the past state it shows.
  VELISK_RETURN_IF_ERROR(attachAll());
  for (std::size_t i = 0; i < docs_.size(); ++i) {
    if (lost_[i]) continue;
    // Inclusion, not equality, because a replica also holds its own edits.
    if (!docs_[i]->version().includesAll(promised_[i])) {
      return Status::corruption("replica " + std::to_string(i) + " shows version " +
                                versionText(docs_[i]->version()) +
                                " after every blob arrived, short of " + versionText(promised_[i]));
    }
  }
  return Status::ok();
}

// Leaves the queue alone: blobs still in flight can be delivered later, when they bring nothing
// new.
Status ReplicaSet::syncAll() {
  VELISK_RETURN_IF_ERROR(attachAll());
  // Commits on the doc itself, so no random draw is used and past_ gains no entry.
  for (std::size_t i = 0; i < docs_.size(); ++i) docs_[i]->commit();
  VersionVector all;
  for (const auto& doc : docs_) all.merge(doc->oplogVersion());
  // Replica 0 pulls before the others have pulled from each other; the second round lets it ask
  // again for whatever they gained after its turn.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t to = 0; to < docs_.size(); ++to) {
      for (std::size_t from = 0; from < docs_.size(); ++from) {
        if (from == to) continue;
        Result<ImportResult> result =
            docs_[to]->import(docs_[from]->exportUpdates(docs_[to]->version()));
        if (!result.isOk()) {
          return Status::corruption("sync import into " + std::to_string(to) +
                                    " failed: " + result.status().toString());
        }
      }
    }
  }
  for (std::size_t i = 0; i < docs_.size(); ++i) {
    // Both versions are compared, as an oplog that holds every op does not prove that the shown
    // state includes them.
    if (docs_[i]->version() != all || docs_[i]->oplogVersion() != all) {
      return Status::corruption("replica " + std::to_string(i) + " holds " +
                                versionText(docs_[i]->version()) + " after a full sync, not " +
                                versionText(all));
    }
  }
  return Status::ok();
}

// Checks each replica on its own first, replica 0 included, then compares the others with replica
// 0.
Status ReplicaSet::checkConverged() {
  std::string json = docs_[0]->toJson();
  std::string state = describeState(*docs_[0]);
  for (std::size_t i = 0; i < docs_.size(); ++i) {
    Doc& doc = *docs_[i];
    // The entries of holds and has are paired by index, so both lists must keep the same order.
    const bool holds[] = {doc.text(kBodyText).lengthUtf16() > 0, doc.map(kMetaMap).size() > 0,
                          doc.list(kItemsList).length() > 0,
                          !doc.tree(kBinderTree).nodes().empty()};
    const bool has[] = {doc.hasRoot(kBodyText, ContainerKind::kText),
                        doc.hasRoot(kMetaMap, ContainerKind::kMap),
                        doc.hasRoot(kItemsList, ContainerKind::kList),
                        doc.hasRoot(kBinderTree, ContainerKind::kTree)};
    for (std::size_t k = 0; k < std::size(holds); ++k) {
      // One direction only: a root that exists but is empty again is no failure.
      if (holds[k] && !has[k]) {
        return Status::corruption("replica " + std::to_string(i) +
                                  ": hasRoot denies a root that holds something");
      }
    }
    Status tree = checkTree(*docs_[i]);
    if (!tree.isOk())
      return Status::corruption("replica " + std::to_string(i) + ": " + tree.message());
  }
  for (std::size_t i = 1; i < docs_.size(); ++i) {
    Doc& doc = *docs_[i];
    std::string where = "replicas 0 and " + std::to_string(i);
    if (doc.toJson() != json) {
      return Status::corruption(where + " differ:\n" + json + "\n" + doc.toJson());
    }
    if (describeState(doc) != state) {
      return Status::corruption(where + " read differently:\n" + state + "\n" + describeState(doc));
    }
    // Equal content can come from different histories, so version and frontiers are compared as
    // well.
    if (doc.version() != docs_[0]->version())
      return Status::corruption(where + ": versions differ");
    if (doc.frontiers() != docs_[0]->frontiers()) {
      return Status::corruption(where +
                                ": frontiers differ: " + frontiersToJson(docs_[0]->frontiers()) +
                                " " + frontiersToJson(doc.frontiers()));
    }
  }
  return Status::ok();
}

}  // namespace velisk::crdt
