// A per-doc cache of something derived from a doc's content (its word count,
// its references), recomputed only when the content changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/text_hash.h"

namespace velisk::model {

// Keyed by doc id; an entry holds the content's length and cyrb53 hash. A node
// value seen again (the same live object as `identity`) is answered without
// hashing. Single-threaded, owned by whoever owns the open box's caches.
template <typename Value>
class ContentCache {
 public:
  ContentCache() = default;
  ContentCache(const ContentCache&) = delete;
  ContentCache& operator=(const ContentCache&) = delete;

  // The value for `content`, from `compute(content)` when not cached. The
  // reference is valid until the next call for the same doc.
  template <typename Compute>
  const Value& get(std::string_view docId, std::u16string_view content,
                   const std::shared_ptr<const void>& identity, Compute&& compute) {
    auto it = entries_.find(std::string(docId));
    if (it != entries_.end() && identity != nullptr && it->second.identity.lock() == identity) {
      return it->second.value;
    }
    const std::uint64_t hash = cyrb53(content);
    if (it == entries_.end()) {
      it = entries_.emplace(std::string(docId), Entry{}).first;
    } else if (it->second.length == content.size() && it->second.hash == hash) {
      it->second.identity = identity;
      return it->second.value;
    }
    it->second = Entry{content.size(), hash, identity, compute(content)};
    return it->second.value;
  }

  // Records a value known for a content of that length and hash.
  void seed(std::string_view docId, std::size_t length, std::uint64_t hash, Value value) {
    entries_[std::string(docId)] = Entry{length, hash, {}, std::move(value)};
  }
  void forget(std::string_view docId) { entries_.erase(std::string(docId)); }
  std::size_t size() const { return entries_.size(); }

  // Calls fn(docId, length, hash, value) for every entry, in no set order.
  template <typename Fn>
  void forEach(Fn&& fn) const {
    for (const auto& [id, e] : entries_) fn(id, e.length, e.hash, e.value);
  }

 private:
  struct Entry {
    std::size_t length = 0;
    std::uint64_t hash = 0;
    std::weak_ptr<const void> identity;
    Value value{};
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace velisk::model
