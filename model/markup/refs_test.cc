// Links, tags and citation keys, and their indexes over a box's docs.
#include <gtest/gtest.h>

#include "markup/test_util.h"
#include "model/markup_refs.h"

namespace velisk::model {
namespace {

using testing::u16;
using testing::u8;

// Four links remain: the blank target in "[[ |x]]", the single bracket in "[[a]b]]" and the
// unclosed "[[open" are dropped, while the repeated "One" stays.
TEST(LinksOf, ReadsTargetsAndAliasesInOrder) {
  const std::vector<Link> links =
      linksOf(u"[[ One ]] [[Two| the second ]] [[One]] [[ |x]] [[a]b]] [[c|]] [[open");
  ASSERT_EQ(links.size(), 4U);
  EXPECT_EQ(links[0], (Link{u"One", std::nullopt, std::nullopt}));
  EXPECT_EQ(links[1], (Link{u"Two", u"the second", std::nullopt}));
  EXPECT_EQ(links[2].target, u"One");
  EXPECT_EQ(links[3], (Link{u"c", std::nullopt, std::nullopt}));
}

// The cases also cover a repeated tag listed once, a no-break space that counts as a word start,
// and punctuation that ends a tag.
TEST(TagsOf, NeedsALetterAfterAHashAtAWordStart) {
  struct Case {
    const char* text;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {"#Title", {"Title"}},
      {"# Title", {}},
      {"C# and a#b", {}},
      {"#a/b/ #x_1-y #a/b #9lives", {"a/b", "x_1-y"}},
      {"\xC2\xA0#\xC3\xA9t\xC3\xA9, #lieu.", {"\xC3\xA9t\xC3\xA9", "lieu"}},
  };
  for (const auto& c : cases) EXPECT_EQ(u8(tagsOf(u16(c.text))), c.tags) << c.text;
  EXPECT_TRUE(tagAnswersTo(u"a/b/c", u"a"));
  EXPECT_TRUE(tagAnswersTo(u"a/b/c", u"a/b"));
  EXPECT_TRUE(tagAnswersTo(u"a/b/c", u"a/b/c"));
  // The prefix matches but the next unit is "b", not a slash.
  EXPECT_FALSE(tagAnswersTo(u"ab/c", u"a"));
}

// The "@" in the mail address follows a letter, so it starts no key; "@-" fails because "-" may
// not come first in a bare key.
TEST(CitationKeysOf, ReadsBracedAndBareKeys) {
  struct Case {
    const char* text;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"@smith2020, see [@doe:1999.] and @smith2020", {"smith2020", "doe:1999"}},
      {"@{Any key here} mail@example.com", {"Any key here"}},
      {"@{} @- @_x/y/", {"_x/y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(u8(citationKeysOf(u16(c.text))), c.keys) << c.text;
}

// Docs "a" and "d" share the title "Alpha" to check that the first one wins, and "c" links to
// itself in another letter case.
TEST(LinkIndex, ResolvesByTitleThenLowerCaseAndCollectsBacklinks) {
  const std::u16string a = u"[[\u00C9t\u00E9]] [[Nowhere]] #tag #other";
  const std::u16string b = u"[[Beta]] [[Alpha|a]] #tag";
  const std::u16string c = u"[[\u00E9T\u00C9]]";
  const std::vector<DocText> docs = {
      {"a", "Alpha", a}, {"b", "Beta", b}, {"c", "\xC3\x89t\xC3\xA9", c}, {"d", "Alpha", u""}};
  const LinkIndex index = linkIndex(docs);
  ASSERT_EQ(index.linksByDoc.at("a").size(), 2U);
  EXPECT_EQ(index.linksByDoc.at("a")[0].resolvedId, "c");
  // An unmatched target is still listed, without an id.
  EXPECT_EQ(index.linksByDoc.at("a")[1].resolvedId, std::nullopt);
  EXPECT_EQ(index.linksByDoc.at("c")[0].resolvedId, "c");               // lower-cased match
  EXPECT_EQ(index.backlinks.at("c"), (std::vector<std::string>{"a"}));  // not itself
  EXPECT_EQ(index.backlinks.at("a"), (std::vector<std::string>{"b"}));  // first "Alpha"
  EXPECT_EQ(index.backlinks.count("b"), 0U);
  EXPECT_EQ(index.docsByTag.at(u"tag"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(u8(index.tagsByDoc.at("a")), (std::vector<std::string>{"tag", "other"}));
  // A doc without tags has no entry at all, rather than an empty list.
  EXPECT_EQ(index.tagsByDoc.count("c"), 0U);

  const CitationIndex cites = citationIndex({{"a", "", u"@k1 @k2"}, {"b", "", u"@k1"}});
  EXPECT_EQ(cites.docsByKey.at(u"k1"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(u8(cites.keysByDoc.at("a")), (std::vector<std::string>{"k1", "k2"}));
}

// Compares the cached indexes with the free functions' results, then changes one doc's content
// under the same id.
TEST(RefsCache, GivesTheSameIndexesAndRereadsOnlyChangedDocs) {
  const std::u16string a = u"[[Beta]] #t @k";
  std::u16string b = u"[[Alpha]]";
  RefsCache cache;
  const std::vector<DocText> docs = {{"a", "Alpha", a}, {"b", "Beta", b}};
  const LinkIndex cached = cache.linkIndex(docs);
  const LinkIndex direct = linkIndex(docs);
  EXPECT_EQ(cached.linksByDoc, direct.linksByDoc);
  EXPECT_EQ(cached.backlinks, direct.backlinks);
  EXPECT_EQ(cached.tagsByDoc, direct.tagsByDoc);
  EXPECT_EQ(cache.citationIndex(docs).docsByKey, citationIndex(docs).docsByKey);
  // The link and citation passes share one entry per doc, so two docs give two entries and not
  // four.
  EXPECT_EQ(cache.size(), 2U);

  // The new content must replace the old references, links included, even though the id is
  // unchanged.
  b = u"no links now #new";
  EXPECT_EQ(u8(cache.refsOf("b", b).tags), (std::vector<std::string>{"new"}));
  EXPECT_TRUE(cache.refsOf("b", b).links.empty());
  // The content is also passed with its owning pointer as the identity; asking twice with the same
  // pointer must give the same answer.
  auto node = std::make_shared<const std::u16string>(u"[[X]]");
  EXPECT_EQ(cache.refsOf("c", *node, node).links.size(), 1U);
  EXPECT_EQ(cache.refsOf("c", *node, node).links.size(), 1U);
  cache.forget("c");
  // Rereading "b" replaced its entry instead of adding one, so dropping "c" leaves "a" and "b".
  EXPECT_EQ(cache.size(), 2U);
}

}  // namespace
}  // namespace velisk::model
