// A few replicas of one document that edit at random and exchange their changes
// as blobs (updates since what the sender last sent or from other versions, full
// updates, snapshots) delivered late, out of order, twice, or never: the harness
// of most property tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "crdt/doc.h"
#include "random_edits.h"

namespace velisk::crdt {

// Peer ids of the replicas: small and large, so that encodings and the JSON
// form of 64-bit ids are exercised.
inline constexpr PeerId kReplicaPeers[] = {1, 0xFFFFFFFFFFFFFFFEULL, 42, 0x8000000000000001ULL,
                                           77777777};
inline constexpr std::size_t kMaxReplicas = std::size(kReplicaPeers);

struct ReplicaOptions {
  bool lossy = false;      // some blobs are dropped (healed by syncAll())
  bool detaching = false;  // replicas check out past versions for a while, importing meanwhile
  bool undoing = false;    // each replica has an undo manager and undoes and redoes at random
};

// Owns its docs; single-threaded.
class ReplicaSet {
 public:
  // `replicas` docs with the first ids of kReplicaPeers, all random choices drawn
  // from `seed`: the same seed and options replay the same run.
  // REQUIRES: 1 <= replicas <= kMaxReplicas.
  ReplicaSet(std::size_t replicas, std::uint64_t seed, ReplicaOptions options = {});

  std::size_t size() const { return docs_.size(); }
  Doc& doc(std::size_t i) { return *docs_[i]; }
  Rng& rng() { return rng_; }
  void setEditMix(const EditMix& mix) { mix_ = mix; }

  // Runs `steps` random actions: edits, commits with random origins, sending
  // blobs and delivering them (in random order, sometimes twice, sometimes
  // never when lossy), checking out past versions and back (when detaching),
  // undoing and redoing (when undoing).
  // Returns the first misbehaviour of an edit, an import or a checkout.
  Status run(std::size_t steps);

  // Delivers every blob still in flight, in random order, returns every replica
  // to its latest version, and checks that each
  // replica then holds every change that reached it through blobs sent and not
  // dropped: changes that arrived before their predecessors were kept and
  // applied once the predecessors came.
  Status drain();

  // Commits everywhere and returns to the latest version, then sends each replica what it lacks,
  // straight from every other; afterwards every replica holds every change and none is pending.
  Status syncAll();

  // Ok when every replica shows the same toJson(), the same state read through
  // the handles, the same version and frontiers; otherwise names the first pair
  // that differs.
  Status checkConverged();

  // One commit of replica `i` with a random origin ("", a word, or "cp...").
  void commit(std::size_t i);

  // Receives one line per action of run() (for replaying a failing seed by hand).
  void setTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

  // How many imports so far kept ops pending (arrived before their predecessors).
  std::size_t pendingImports() const { return pendingImports_; }

 private:
  struct Blob {
    std::size_t from;
    std::size_t to;
    Bytes bytes;
  };

  void send(std::size_t from, std::size_t to);
  Status deliver(std::size_t index, bool keep);
  // Checks replica `i` out at one of its past frontiers, or back to the latest.
  Status toggleDetached(std::size_t i);
  void trace(const std::string& line) {
    if (trace_) trace_(line);
  }
  Status attachAll();

  Rng rng_;
  ReplicaOptions options_;
  EditMix mix_ = EditMix::all();
  std::vector<std::unique_ptr<Doc>> docs_;
  std::vector<std::unique_ptr<UndoManager>> undo_;  // when undoing; each beside its doc
  std::deque<Blob> inFlight_;
  // sent_[from][to]: the sender's version when it last sent updates to `to`.
  std::vector<std::vector<VersionVector>> sent_;
  // promised_[to]: what `to` must hold once every blob sent to it has arrived.
  std::vector<VersionVector> promised_;
  // A blob to `to` was dropped: its promise cannot be checked.
  std::vector<bool> lost_;
  // received_[to]: the union of the meta ends of every blob `to` imported.
  std::vector<VersionVector> received_;
  // past_[i]: frontiers replica `i` showed after some of its commits.
  std::vector<std::vector<Frontiers>> past_;
  std::size_t pendingImports_ = 0;
  std::function<void(const std::string&)> trace_;
};

}  // namespace velisk::crdt
