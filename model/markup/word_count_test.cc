// Word counting by Unicode word boundaries, and the per-doc cache with its
// persisted form.
#include "model/word_count.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <thread>

#include "markup/test_util.h"

namespace velisk::model {
namespace {

using testing::u16;

// Words follow the Unicode boundaries, with hyphens handled on top: a plain "-" or a U+2010 or
// U+2011 between two letters or digits joins them into one word.
TEST(CountWords, CountsWordLikeSegments) {
  struct Case {
    const char* text;
    std::int64_t words;
  };
  // Blank text, including the ideographic space U+3000, gives 0. In "a - b -c d-" no hyphen has a
  // letter on both sides, so none joins and the count is 4. Markup signs count for nothing but the
  // text inside them does: Italic, bold, 1, Link, alias and Head make 6.
  const Case cases[] = {
      {"", 0},
      {" \t\n\xE3\x80\x80 ", 0},
      {"well-known fact", 2},
      {"\xE2\x80\x94 Oui, dit-il.", 2},
      {"l'homme aujourd'hui", 2},
      {"3.14 is pi", 3},
      {"co-operate", 1},
      {"co\xE2\x80\x90operate co\xE2\x80\x91op", 2},  // U+2010 and U+2011
      {"a - b -c d-", 4},
      {"*Italic* **bold** [^1] [[Link|alias]] # Head", 6},
      {"1-2 x-3", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(countWords(std::string_view(c.text)), c.words) << c.text;
}

TEST(CountWords, KeepsHyphensNextToIdeographs) {
  const std::int64_t plain = countWords(u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059");
  // Only a lower bound, because the exact split of Japanese text depends on the segmentation
  // dictionary.
  EXPECT_GT(plain, 1);
  // Joined, the katakana would make one word; kept, the hyphen separates them.
  EXPECT_EQ(countWords(u"\u30AB\u30BF\u30AB\u30CA"), 1);
  EXPECT_EQ(countWords(u"\u30AB\u30BF-\u30AB\u30CA"), 2);
  // The Thai pair counts as if a space stood in place of the hyphen, while "ab-cd" adds exactly
  // one word.
  EXPECT_EQ(countWords(u"\u0E01-\u0E02 ab-cd"), countWords(u"\u0E01 \u0E02") + 1);
}

TEST(Cyrb53, MatchesThePublicHash) {
  EXPECT_EQ(cyrb53(u""), 3338908027751811ULL);
  EXPECT_EQ(cyrb53(u"a"), 7929297801672961ULL);
  EXPECT_EQ(cyrb53(u"revenge"), 4051478007546757ULL);
  // Accents and a character outside the BMP check that the hash runs over UTF-16 units, surrogate
  // pairs included.
  EXPECT_EQ(cyrb53(u16("Il \xC3\xA9tait une fois \xF0\x9D\x92\x9C.")), 5137212336194565ULL);
  EXPECT_EQ(cyrb53(u"a", 1), 5368154436228575ULL);
}

TEST(WordCounter, CountsWithoutNotesAndRecountsOnlyChangedContent) {
  WordCounter counter;
  // The text between the %% marks is left out, which leaves one, two and three.
  EXPECT_EQ(counter.sceneWordCount("d1", u"one two %%not these words%% three"), 3);
  EXPECT_EQ(counter.sceneWordCount("d1", u"one two"), 2);
  auto node = std::make_shared<const std::u16string>(u"four words are here");
  EXPECT_EQ(counter.sceneWordCount("d2", *node, node), 4);
  // Asking again with the same shared text must give the same count.
  EXPECT_EQ(counter.sceneWordCount("d2", *node, node), 4);
  const std::vector<DocText> docs = {{"d1", "", u"one two"}, {"d2", "", *node}};
  const WordTotals totals = counter.wordTotals(docs);
  EXPECT_EQ(totals.total, 6);
  EXPECT_EQ(totals.byDoc, (std::map<std::string, std::int64_t>{{"d1", 2}, {"d2", 4}}));
  // wordTotals reuses the entries of d1 and d2 instead of adding new ones.
  EXPECT_EQ(counter.size(), 2U);
  counter.forget("d1");
  EXPECT_EQ(counter.size(), 1U);
}

TEST(WordCounter, PersistedFormSeedsOnlyMatchingEntries) {
  const std::u16string a = u"alpha beta";
  const std::u16string b = u"gamma";
  WordCounter first;
  first.sceneWordCount("a", a);
  first.sceneWordCount("b", b);
  const std::string json = first.toJson();
  EXPECT_EQ(json, "{\"docs\":{\"a\":[10," + std::to_string(cyrb53(a)) + ",2],\"b\":[5," +
                      std::to_string(cyrb53(b)) + ",1]},\"v\":2}");

  WordCounter second;
  const std::u16string changed = u"gamma delta";
  second.seedFromJson(json, {{"a", "", a}, {"b", "", changed}, {"c", "", u"x"}});
  EXPECT_EQ(second.size(), 1U);  // only "a" still matches its content

  // A seeded count is trusted as it stands: here a deliberately wrong one.
  WordCounter third;
  third.seedFromJson("{\"v\":2,\"docs\":{\"a\":[10," + std::to_string(cyrb53(a)) + ",7]}}",
                     {{"a", "", a}});
  EXPECT_EQ(third.sceneWordCount("a", a), 7);

  const std::string ignored[] = {
      "not json", "[]", "{\"v\":3,\"docs\":{}}",
      // counted under the process locale, before the root rules
      "{\"v\":1,\"docs\":{\"a\":[10," + std::to_string(cyrb53(a)) + ",2]}}", "{\"v\":2}",
      "{\"v\":2,\"docs\":{\"a\":[10]}}", "{\"v\":2,\"docs\":{\"a\":\"x\"}}"};
  for (const std::string& bad : ignored) {
    WordCounter c;
    c.seedFromJson(bad, {{"a", "", a}});
    EXPECT_EQ(c.size(), 0U) << bad;
  }
  for (const char* count : {"-1", "2.5", "\"2\""}) {
    WordCounter c;
    c.seedFromJson(
        "{\"v\":2,\"docs\":{\"a\":[10," + std::to_string(cyrb53(a)) + "," + count + "]}}",
        {{"a", "", a}});
    EXPECT_EQ(c.size(), 0U) << count;
  }
}

// The POSIX locale's word rules (the default under LANG=C) split abbreviations
// and addresses: counts follow the root rules whatever the process locale.
TEST(CountWords, DoNotDependOnTheProcessLocale) {
  const std::u16string text =
      u"The U.S.A. office wrote to jane.doe@example.com at 3.45 p.m. today.";
  std::int64_t asRoot = countWords(text);
  std::int64_t underPosix = -1;
  std::thread([&] {  // a fresh thread makes its own iterator
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US_POSIX", &status);
    underPosix = countWords(text);
  })
      .join();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("en_US", &status);
  EXPECT_EQ(underPosix, asRoot);
  EXPECT_EQ(asRoot, 10);
}

}  // namespace
}  // namespace velisk::model
