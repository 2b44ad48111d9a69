// Links between scenes ("[[target|alias]]"), tags ("#a/b") and citation keys
// ("@key"), read from the stored text (notes included), and their indexes over
// the docs of a box. Pure functions; thread-safe.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/content_cache.h"

namespace velisk::model {

struct Link {
  std::u16string target;                  // trimmed, never empty
  std::optional<std::u16string> alias;    // trimmed, never empty when present
  std::optional<std::string> resolvedId;  // set by linkIndex when resolved
  bool operator==(const Link&) const = default;
};

// The links of `text`, in order, duplicates kept.
std::vector<Link> linksOf(std::u16string_view text);
// The distinct tags of `text` (without "#", trailing "/" removed), by first appearance.
std::vector<std::u16string> tagsOf(std::u16string_view text);
// Whether `tag` answers to the filter: equal, or `filter` is a prefix of it that
// ends at a "/" ("a/b/c" answers to "a" and "a/b").
bool tagAnswersTo(std::u16string_view tag, std::u16string_view filter);
// The distinct citation keys of `text` ("@{any key}" verbatim, or a bare key).
std::vector<std::u16string> citationKeysOf(std::u16string_view text);

// A doc as the indexes read it. The views must outlive the call.
struct DocText {
  std::string_view id;
  std::string_view title;  // UTF-8
  std::u16string_view content;
};

struct LinkIndex {
  std::map<std::string, std::vector<std::u16string>> tagsByDoc;  // docs with tags
  std::map<std::u16string, std::vector<std::string>> docsByTag;
  std::map<std::string, std::vector<Link>> linksByDoc;        // docs with links
  std::map<std::string, std::vector<std::string>> backlinks;  // target -> linking docs
};
// `docs`: the docs of the Manuscript, then the Inbox, then the Trash, each depth
// first in tree order. A link resolves to the first doc with the exact title,
// else the first whose lower-cased title matches its lower-cased target; links
// of a doc to itself give no backlink.
LinkIndex linkIndex(const std::vector<DocText>& docs);

struct CitationIndex {
  std::map<std::string, std::vector<std::u16string>> keysByDoc;  // docs with keys
  std::map<std::u16string, std::vector<std::string>> docsByKey;
};
// `docs`: every doc of the box.
CitationIndex citationIndex(const std::vector<DocText>& docs);

// The links, tags and citation keys of docs, kept per doc id and recomputed
// only when the content changed (length and cyrb53 hash); a node value seen
// again (the same live object as `identity`) costs no hashing. Owned by the open
// box; single-threaded like it.
class RefsCache {
 public:
  struct DocRefs {
    std::vector<Link> links;  // unresolved
    std::vector<std::u16string> tags;
    std::vector<std::u16string> citationKeys;
  };

  RefsCache() = default;
  RefsCache(const RefsCache&) = delete;
  RefsCache& operator=(const RefsCache&) = delete;

  // The references of one doc; valid until the next call for the same doc.
  const DocRefs& refsOf(std::string_view docId, std::u16string_view content,
                        const std::shared_ptr<const void>& identity = nullptr);
  // As the free functions, reading each doc through the cache.
  LinkIndex linkIndex(const std::vector<DocText>& docs);
  CitationIndex citationIndex(const std::vector<DocText>& docs);

  void forget(std::string_view docId) { entries_.forget(docId); }
  std::size_t size() const { return entries_.size(); }

 private:
  ContentCache<DocRefs> entries_;
};

// The simple lower-case form of `text`, code point by code point.
std::u16string lowerCase(std::u16string_view text);

}  // namespace velisk::model
