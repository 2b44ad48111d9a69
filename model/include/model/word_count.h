// Word counting: the one rule by which words are counted everywhere (status line,
// goals, statistics, exports, imports, board), the per-doc cache that keeps a
// recount of an unchanged book near free, and its persisted form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/content_cache.h"
#include "model/markup_refs.h"
#include "model/text_hash.h"

namespace velisk::model {

// The number of words of `text`: hyphens between two letters or digits are
// joined (except next to Han, Hiragana, Katakana or Thai), then the word-like
// segments of the Unicode word boundaries are counted. Markup characters are
// punctuation and do not count; notes are not removed here. Thread-safe; no
// allocation per word.
std::int64_t countWords(std::u16string_view text);
std::int64_t countWords(std::string_view utf8Text);

struct WordTotals {
  std::int64_t total = 0;
  std::map<std::string, std::int64_t> byDoc;
};

// The cached word counts of one box's docs, keyed by doc id. Owned by the open
// box; single-threaded like it.
class WordCounter {
 public:
  WordCounter() = default;
  WordCounter(const WordCounter&) = delete;
  WordCounter& operator=(const WordCounter&) = delete;

  // countWords(stripNotes(content)), recounted only when the content changed
  // (length and cyrb53 hash). When `identity` (the immutable node value holding
  // `content`) is the one of the last call for this doc and still alive, the
  // answer costs no hashing at all.
  std::int64_t sceneWordCount(std::string_view docId, std::u16string_view content,
                              const std::shared_ptr<const void>& identity = nullptr);

  // The counts of `docs` (the docs under one folder, depth first in tree order)
  // and their sum.
  WordTotals wordTotals(const std::vector<DocText>& docs);

  // The persisted form: {"v":2,"docs":{id:[content length, hash, count]}};
  // a cache of another version is not seeded (its counts followed other rules).
  std::string toJson() const;
  // Seeds the cache from a persisted form: an entry is kept only when its doc is
  // in `docs` with a content of that length and hash and its count is a
  // non-negative integer. Anything unreadable is ignored silently.
  void seedFromJson(std::string_view json, const std::vector<DocText>& docs);

  // Drops the entry of a doc (for example one that left the box).
  void forget(std::string_view docId) { entries_.forget(docId); }
  std::size_t size() const { return entries_.size(); }

 private:
  ContentCache<std::int64_t> entries_;
};

}  // namespace velisk::model
