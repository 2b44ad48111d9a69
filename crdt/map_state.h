// The state of one Map container: per key, the value written by the greatest
// (Lamport, peer) of the sets that reached it, so every replica agrees.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crdt/value.h"
#include "crdt/version.h"

namespace velisk::crdt {

class MapState {
 public:
  struct Entry {
    Lamport lamport = 0;
    PeerId peer = 0;
    std::optional<Value> value;  // std::nullopt: deleted
  };

  // Applies a set (or a delete, value std::nullopt) made at (lamport, peer).
  // Returns true when the key's visible value changed.
  bool apply(const std::string& key, Lamport lamport, PeerId peer, std::optional<Value> value);

  std::optional<Value> get(const std::string& key) const;
  std::vector<std::string> keys() const;  // live keys, sorted
  ValueMap entries() const;
  std::size_t size() const;
  bool empty() const { return size() == 0; }

 private:
  std::map<std::string, Entry> entries_;
};

}  // namespace velisk::crdt
