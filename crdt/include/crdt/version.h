// Identifiers of operations and of document versions: op ids ("{counter}@{peer}"),
// version vectors (peer -> exclusive end counter) and frontiers (the ops that no
// other op of a version depends on).
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velisk::crdt {

// A device's 64-bit peer id; random per device, settable for tests.
using PeerId = std::uint64_t;
// Per-peer sequence number of an op (every character inserted counts as one op).
using Counter = std::int32_t;
// Lamport timestamp: orders concurrent changes identically on every replica.
using Lamport = std::uint32_t;

// One op: the `counter`th op made by `peer`.
struct OpId {
  PeerId peer = 0;
  Counter counter = 0;
  auto operator<=>(const OpId&) const = default;
};

// "{counter}@{peer}", the form tree node ids and container ids use.
std::string toString(const OpId& id);
// Parses "{counter}@{peer}"; std::nullopt when malformed.
std::optional<OpId> parseOpId(std::string_view text);

// For each peer, the end (one past the last counter) of the ops a version holds.
// Peers with end 0 are never stored.
class VersionVector {
 public:
  VersionVector() = default;

  // The exclusive end counter of `peer` (0 when absent).
  Counter get(PeerId peer) const;
  // Raises the end of `peer` to at least `end`.
  void extend(PeerId peer, Counter end);
  void set(PeerId peer, Counter end);
  bool includes(const OpId& id) const { return id.counter < get(id.peer); }
  // True when every op of `other` is in this version.
  bool includesAll(const VersionVector& other) const;
  // Takes the larger end of each peer.
  void merge(const VersionVector& other);
  bool empty() const { return ends_.empty(); }
  const std::map<PeerId, Counter>& entries() const { return ends_; }

  bool operator==(const VersionVector&) const = default;

 private:
  std::map<PeerId, Counter> ends_;
};

// How two versions relate.
enum class VersionOrder { kEqual, kLess, kGreater, kConcurrent };
VersionOrder compare(const VersionVector& a, const VersionVector& b);

// The set of ops of a version that no other op of that version depends on,
// sorted by (peer, counter). Empty means the empty version.
using Frontiers = std::vector<OpId>;

// Frontiers as JSON text: [{"peer":"<decimal>","counter":<n>},...] in stored order.
std::string frontiersToJson(const Frontiers& frontiers);
// Parses the form above; std::nullopt when malformed.
std::optional<Frontiers> frontiersFromJson(std::string_view json);

}  // namespace velisk::crdt
