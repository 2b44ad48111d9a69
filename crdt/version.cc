// Op ids, version vectors and frontiers: their text forms and comparisons.
#include "crdt/version.h"

#include <charconv>

namespace velisk::crdt {
namespace {

// Turns op ids and frontiers into text and back, and compares and merges version vectors. A vector
// keeps an end counter per peer; a peer without an entry counts as 0, and ends of 0 or less are
// not stored, so absent and empty mean the same. Both parsers read their numbers through
// parseNumber() and return std::nullopt for malformed text.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
  T value{};
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so "12x" is caught by end and a value
  // too large for T by ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string toString(const OpId& id) {
  return std::to_string(id.counter) + "@" + std::to_string(id.peer);
}

// "5@7" gives counter 5 of peer 7. The split is at the first '@'; a second one stays in the peer
// part and fails there.
std::optional<OpId> parseOpId(std::string_view text) {
  auto at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  auto counter = parseNumber<Counter>(text.substr(0, at));
  auto peer = parseNumber<PeerId>(text.substr(at + 1));
  if (!counter || !peer || *counter < 0) return std::nullopt;
  return OpId{*peer, *counter};
}

Counter VersionVector::get(PeerId peer) const {
  auto it = ends_.find(peer);
  return it == ends_.end() ? 0 : it->second;
}

void VersionVector::extend(PeerId peer, Counter end) {
  // Must come before ends_[peer], which would create an entry of 0.
  if (end <= 0) return;
  auto& slot = ends_[peer];
  if (slot < end) slot = end;
}

// Unlike extend(), this can lower an end or drop the peer.
void VersionVector::set(PeerId peer, Counter end) {
  if (end <= 0) {
    ends_.erase(peer);
  } else {
    ends_[peer] = end;
  }
}

// Only the other vector's peers need checking; an empty one is included in every vector.
bool VersionVector::includesAll(const VersionVector& other) const {
  for (const auto& [peer, end] : other.ends_) {
    if (get(peer) < end) return false;
  }
  return true;
}

void VersionVector::merge(const VersionVector& other) {
  for (const auto& [peer, end] : other.ends_) extend(peer, end);
}

// With a = {1: 3} and b = {1: 2, 2: 1}, a is ahead on peer 1 and b on peer 2, so they are
// concurrent.
VersionOrder compare(const VersionVector& a, const VersionVector& b) {
  bool aHasMore = !b.includesAll(a);
  bool bHasMore = !a.includesAll(b);
  if (aHasMore && bHasMore) return VersionOrder::kConcurrent;
  if (aHasMore) return VersionOrder::kGreater;
  if (bHasMore) return VersionOrder::kLess;
  return VersionOrder::kEqual;
}

std::string frontiersToJson(const Frontiers& frontiers) {
  std::string out = "[";
  for (std::size_t i = 0; i < frontiers.size(); ++i) {
    if (i) out += ',';
    // The peer is quoted because readers that keep numbers as doubles would round ids above 2^53.
    out += "{\"peer\":\"" + std::to_string(frontiers[i].peer) +
           "\",\"counter\":" + std::to_string(frontiers[i].counter) + "}";
  }
  out += ']';
  return out;
}

// A small scanner for the one JSON shape frontiers take; whitespace is allowed
// between tokens and the two keys may come in either order.
std::optional<Frontiers> frontiersFromJson(std::string_view json) {
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < json.size() &&
           (json[i] == ' ' || json[i] == '\n' || json[i] == '\t' || json[i] == '\r'))
      ++i;
  };
  auto eat = [&](char c) {
    skipSpace();
    if (i < json.size() && json[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  // The result is a view into json. Escapes are refused, so the raw characters are the string.
  auto readString = [&]() -> std::optional<std::string_view> {
    if (!eat('"')) return std::nullopt;
    std::size_t start = i;
    while (i < json.size() && json[i] != '"') {
      if (json[i] == '\\') return std::nullopt;
      ++i;
    }
    if (i >= json.size()) return std::nullopt;
    return json.substr(start, i++ - start);
  };
  // Takes any run of digits and minus signs; parseNumber() later refuses one such as "1-2".
  auto readNumber = [&]() -> std::optional<std::string_view> {
    skipSpace();
    std::size_t start = i;
    while (i < json.size() && ((json[i] >= '0' && json[i] <= '9') || json[i] == '-')) ++i;
    if (start == i) return std::nullopt;
    return json.substr(start, i - start);
  };

  Frontiers out;
  if (!eat('[')) return std::nullopt;
  // The loop below insists on an object first, so the empty list is handled here and a trailing
  // comma is refused.
  if (eat(']')) {
    skipSpace();
    return i == json.size() ? std::optional<Frontiers>(out) : std::nullopt;
  }
  do {
    if (!eat('{')) return std::nullopt;
    std::optional<PeerId> peer;
    std::optional<Counter> counter;
    // Exactly two fields, and a repeated key falls through to the refusal, so both values are set
    // when they are dereferenced below.
    for (int field = 0; field < 2; ++field) {
      if (field && !eat(',')) return std::nullopt;
      auto key = readString();
      if (!key || !eat(':')) return std::nullopt;
      if (*key == "peer" && !peer) {
        skipSpace();
        // The peer may be quoted, as frontiersToJson() writes it, or a bare number.
        auto text = (i < json.size() && json[i] == '"') ? readString() : readNumber();
        if (!text) return std::nullopt;
        peer = parseNumber<PeerId>(*text);
        if (!peer) return std::nullopt;
      } else if (*key == "counter" && !counter) {
        auto text = readNumber();
        if (!text) return std::nullopt;
        counter = parseNumber<Counter>(*text);
        if (!counter || *counter < 0) return std::nullopt;
      } else {
        return std::nullopt;
      }
    }
    if (!eat('}')) return std::nullopt;
    out.push_back(OpId{*peer, *counter});
  } while (eat(','));
  if (!eat(']')) return std::nullopt;
  skipSpace();
  if (i != json.size()) return std::nullopt;
  return out;
}

}  // namespace velisk::crdt
