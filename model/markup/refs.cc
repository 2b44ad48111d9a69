// Links, tags and citation keys, and the indexes built from them.
#include <algorithm>
#include <unordered_map>

#include "markup/char_class.h"
#include "markup/text_util.h"
#include "model/markup.h"
#include "model/markup_refs.h"

namespace velisk::model {

using markup_internal::codePointAt;
using markup_internal::codePointBefore;
using markup_internal::codePointLength;
using markup_internal::isWhitespace;

namespace markup_internal {

// Scans left to right and resumes after each accepted link, so the matches come in text order and
// don't overlap. Targets and aliases are untrimmed here; linksOf trims them.
std::vector<LinkMatch> linkMatches(std::u16string_view text) {
  std::vector<LinkMatch> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find(u"[[", from);
    if (open == std::u16string_view::npos) return out;
    const std::size_t targetStart = open + 2;
    const std::size_t targetEnd = text.find_first_of(u"]|", targetStart);
    // With no "]" or "|" left after this opener, no later opener can be completed either, so the
    // scan ends.
    if (targetEnd == std::u16string_view::npos) return out;
    LinkMatch m;
    m.target = text.substr(targetStart, targetEnd - targetStart);
    std::size_t close = targetEnd;
    if (text[targetEnd] == u'|') {
      close = text.find(u']', targetEnd + 1);
      if (close == std::u16string_view::npos) return out;
      m.alias = text.substr(targetEnd + 1, close - targetEnd - 1);
      m.hasAlias = true;
    }
    // A single "]" rejects this opener: "[[a]b]]" stops at the "]" before "b". Only the opener is
    // stepped over, so a link starting further on is still found.
    if (text.substr(close, 2) != u"]]") {
      from = open + 1;
      continue;
    }
    m.range = {open, close + 2};
    out.push_back(m);
    from = close + 2;
  }
}

}  // namespace markup_internal

namespace {

bool startsToken(std::u16string_view text, std::size_t i) {
  return i == 0 || isWhitespace(codePointBefore(text, i));
}

// Linear search that keeps first-seen order, which the indexes and the tag and key lists rely on
// for their order.
template <typename T>
void addDistinct(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

bool isBareKeyStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || markup_internal::isAsciiDigit(c) ||
         c == u'_';
}
// Units allowed inside a bare key but cut from its end, so "@doe:1999." gives "doe:1999".
constexpr std::u16string_view kKeyTrailing = u":.#$%&+?<>~/-";

}  // namespace

// Repeated links are kept, unlike tags and keys. A blank target drops the link, a blank alias
// counts as none, and resolvedId stays empty until buildLinkIndex fills it.
std::vector<Link> linksOf(std::u16string_view text) {
  std::vector<Link> out;
  for (const markup_internal::LinkMatch& m : markup_internal::linkMatches(text)) {
    const std::u16string_view target = markup_internal::trim(m.target);
    if (target.empty()) continue;
    Link link{std::u16string(target), std::nullopt, std::nullopt};
    const std::u16string_view alias = markup_internal::trim(m.alias);
    if (m.hasAlias && !alias.empty()) link.alias = std::u16string(alias);
    out.push_back(std::move(link));
  }
  return out;
}

std::vector<std::u16string> tagsOf(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (std::size_t i = text.find(u'#'); i != std::u16string_view::npos;
       i = text.find(u'#', i + 1)) {
    // The "#" must open a word and be followed by a letter, so "C#", "# Title" and "#9lives" give
    // no tag.
    if (!startsToken(text, i) || i + 1 >= text.size() ||
        !markup_internal::isLetter(codePointAt(text, i + 1))) {
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size()) {
      const char16_t u = text[j];
      if (u == u'_' || u == u'/' || u == u'-' ||
          markup_internal::isLetterOrDigit(codePointAt(text, j))) {
        // Steps by whole code points, so a letter written as a surrogate pair is not split.
        j += codePointLength(text, j);
      } else {
        break;
      }
    }
    // Slashes at the end are not part of the tag: "#a/b/" gives "a/b".
    std::size_t end = j;
    while (end > i + 1 && text[end - 1] == u'/') --end;
    addDistinct(out, std::u16string(text.substr(i + 1, end - i - 1)));
    // The loop's next search begins at i + 1, which is j, the first unit after the tag.
    i = j - 1;
  }
  return out;
}

// Matches the tag itself or a parent at a slash boundary: filter "a" answers for "a/b" but not for
// "ab/c". An empty filter matches nothing.
bool tagAnswersTo(std::u16string_view tag, std::u16string_view filter) {
  if (filter.empty()) return false;
  return tag == filter || (tag.size() > filter.size() && tag.substr(0, filter.size()) == filter &&
                           tag[filter.size()] == u'/');
}

std::vector<std::u16string> citationKeysOf(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (std::size_t i = text.find(u'@'); i != std::u16string_view::npos;
       i = text.find(u'@', i + 1)) {
    // text[i - 1] is read only when startsToken is false, which rules out i == 0.
    if (!(startsToken(text, i) || text[i - 1] == u'[') || i + 1 >= text.size()) continue;
    if (text[i + 1] == u'{') {
      const std::size_t close = text.find(u'}', i + 2);
      // An unclosed brace gives up only this "@"; later ones are still tried.
      if (close == std::u16string_view::npos) continue;
      if (close > i + 2) addDistinct(out, std::u16string(text.substr(i + 2, close - i - 2)));
      // Continues after the brace, so an "@" inside a braced key does not start another key. An
      // empty "@{}" is passed over without an entry.
      i = close;
      continue;
    }
    if (!isBareKeyStart(text[i + 1])) continue;
    std::size_t j = i + 2;
    while (j < text.size() &&
           (isBareKeyStart(text[j]) || kKeyTrailing.find(text[j]) != std::u16string_view::npos)) {
      ++j;
    }
    std::size_t end = j;
    while (end > i + 1 && kKeyTrailing.find(text[end - 1]) != std::u16string_view::npos) --end;
    if (end > i + 1) addDistinct(out, std::u16string(text.substr(i + 1, end - i - 1)));
    i = j - 1;
  }
  return out;
}

// Goes by code point rather than by unit, so a surrogate pair is lowered as one character.
std::u16string lowerCase(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    markup_internal::appendCodePoint(out, markup_internal::toLower(codePointAt(text, i)));
    i += codePointLength(text, i);
  }
  return out;
}

namespace {

// Reads all three kinds at once, so one cached entry can serve both the link and the citation
// index.
RefsCache::DocRefs computeRefs(std::u16string_view content) {
  return {linksOf(content), tagsOf(content), citationKeysOf(content)};
}

// Builds the link index, reading each doc's references through `refsOf`.
template <typename RefsOf>
LinkIndex buildLinkIndex(const std::vector<DocText>& docs, RefsOf&& refsOf) {
  // The map values are views of the ids in `docs`; they are copied into strings before they reach
  // the index.
  std::unordered_map<std::u16string, std::string_view> byTitle;
  std::unordered_map<std::u16string, std::string_view> byLowerTitle;
  for (const DocText& d : docs) {
    if (d.title.empty()) continue;
    std::u16string title = utf8ToUtf16(d.title);
    // The lower-cased key must be made before `title` is moved from below. try_emplace keeps the
    // first doc when titles repeat, so links to a shared title go to the earliest doc in the list.
    byLowerTitle.try_emplace(lowerCase(title), d.id);
    byTitle.try_emplace(std::move(title), d.id);
  }
  LinkIndex index;
  for (const DocText& d : docs) {
    const std::string id(d.id);
    // This reference may point to a scratch object that the next refsOf call overwrites, so it is
    // used only within this pass of the loop.
    const RefsCache::DocRefs& refs = refsOf(d);
    for (const std::u16string& tag : refs.tags) addDistinct(index.docsByTag[tag], id);
    if (!refs.tags.empty()) index.tagsByDoc[id] = refs.tags;
    if (refs.links.empty()) continue;
    // Resolution is written to a copy. It depends on the titles of the other docs, so it must not
    // end up in a cached entry that depends on one doc's content alone.
    std::vector<Link> links = refs.links;
    for (Link& link : links) {
      // An exact title wins over a lower-cased one; a target matching neither keeps an empty
      // resolvedId but stays in linksByDoc.
      auto exact = byTitle.find(link.target);
      if (exact != byTitle.end()) {
        link.resolvedId = std::string(exact->second);
      } else if (auto lower = byLowerTitle.find(lowerCase(link.target));
                 lower != byLowerTitle.end()) {
        link.resolvedId = std::string(lower->second);
      }
      // A doc linking to itself is resolved but gets no backlink, and several links to one target
      // add the source once.
      if (link.resolvedId && *link.resolvedId != id) {
        addDistinct(index.backlinks[*link.resolvedId], id);
      }
    }
    index.linksByDoc[id] = std::move(links);
  }
  return index;
}

template <typename RefsOf>
CitationIndex buildCitationIndex(const std::vector<DocText>& docs, RefsOf&& refsOf) {
  // Docs without keys get no entry in either map, so callers must allow for a missing id.
  CitationIndex index;
  for (const DocText& d : docs) {
    const RefsCache::DocRefs& refs = refsOf(d);
    if (refs.citationKeys.empty()) continue;
    const std::string id(d.id);
    for (const std::u16string& key : refs.citationKeys) addDistinct(index.docsByKey[key], id);
    index.keysByDoc[id] = refs.citationKeys;
  }
  return index;
}

}  // namespace

LinkIndex linkIndex(const std::vector<DocText>& docs) {
  // One scratch object is refilled for each doc. That works because the builder finishes with one
  // doc's references before asking for the next.
  RefsCache::DocRefs scratch;
  return buildLinkIndex(docs, [&scratch](const DocText& d) -> const RefsCache::DocRefs& {
    scratch = {linksOf(d.content), tagsOf(d.content), {}};
    return scratch;
  });
}

CitationIndex citationIndex(const std::vector<DocText>& docs) {
  RefsCache::DocRefs scratch;
  return buildCitationIndex(docs, [&scratch](const DocText& d) -> const RefsCache::DocRefs& {
    // Only the keys are read here, since buildCitationIndex looks at no other field.
    scratch.citationKeys = citationKeysOf(d.content);
    return scratch;
  });
}

const RefsCache::DocRefs& RefsCache::refsOf(std::string_view docId, std::u16string_view content,
                                            const std::shared_ptr<const void>& identity) {
  return entries_.get(docId, content, identity, computeRefs);
}

LinkIndex RefsCache::linkIndex(const std::vector<DocText>& docs) {
  // Runs the same builder as the free function, with references taken from the cache; titles are
  // resolved afresh on each call, so a renamed doc needs no rereading.
  return buildLinkIndex(
      docs, [this](const DocText& d) -> const DocRefs& { return refsOf(d.id, d.content); });
}

CitationIndex RefsCache::citationIndex(const std::vector<DocText>& docs) {
  return buildCitationIndex(
      docs, [this](const DocText& d) -> const DocRefs& { return refsOf(d.id, d.content); });
}

}  // namespace velisk::model
