// Map state: last writer wins by (Lamport, peer).
#include "map_state.h"

namespace velisk::crdt {

// Settles concurrent writes to a key by keeping the one with the greatest (Lamport, peer), so
// arrival order does not change the outcome. A delete stays stored as an entry without a value, so
// its stamp still beats older sets that arrive later; the read methods treat such an entry as
// absent.
bool MapState::apply(const std::string& key, Lamport lamport, PeerId peer,
                     std::optional<Value> value) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    bool changed = value.has_value();
    entries_.emplace(key, Entry{lamport, peer, std::move(value)});
    return changed;
  }
  Entry& e = it->second;
  if (std::pair(lamport, peer) <= std::pair(e.lamport, e.peer)) return false;
  // Compared before the move below. A newer write of an equal value takes over the stamp but
  // reports no change.
  bool changed = e.value != value;
  e = Entry{lamport, peer, std::move(value)};
  return changed;
}

std::optional<Value> MapState::get(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second.value;
}

std::vector<std::string> MapState::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, e] : entries_) {
    if (e.value) out.push_back(key);
  }
  return out;
}

ValueMap MapState::entries() const {
  ValueMap out;
  for (const auto& [key, e] : entries_) {
    if (e.value) out.emplace(key, *e.value);
  }
  return out;
}

std::size_t MapState::size() const {
  std::size_t n = 0;
  for (const auto& [key, e] : entries_) n += e.value ? 1 : 0;
  return n;
}

}  // namespace velisk::crdt
