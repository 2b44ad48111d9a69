/*
 * Checks splice application, composition, transformation and diffing, partly on seeded random
 * edits and partly on small tables with known answers. The random tests build edits with
 * randomSplices and run them through `applied`, then compare two routes to the same text. The
 * tables pin down what random runs would not explain: tie order, overlapping deletions, refusal of
 * splices that break surrogate pairs, and the shape of a computed difference.
 */
#include "model/splice.h"

#include <gtest/gtest.h>

#include <random>

namespace velisk::model {
namespace {

// Each splice addresses the text left by the ones before it, so the length is carried along and
// the list is valid only when applied in order to a text of the given length. Inserts are plain
// lower-case letters, which keeps surrogate pairs out of these tests.
Splices randomSplices(std::mt19937& random, std::size_t length, int count) {
  Splices splices;
  for (int i = 0; i < count; ++i) {
    std::uint32_t at = std::uniform_int_distribution<std::uint32_t>(0, length)(random);
    std::uint32_t del = std::uniform_int_distribution<std::uint32_t>(0, length - at)(random) % 5;
    std::u16string ins(std::uniform_int_distribution<int>(0, 3)(random), u'a');
    for (char16_t& c : ins) c = static_cast<char16_t>(u'a' + random() % 26);
    splices.push_back({at, del, ins});
    // For example, length 10 with 3 removed and 2 inserted leaves 9 as the upper bound for the
    // next position.
    length = length - del + ins.size();
  }
  return splices;
}

// Takes the text by value, so the caller's base stays usable for the other route; a refused splice
// is reported as a test failure.
std::u16string applied(std::u16string text, const Splices& splices) {
  EXPECT_TRUE(applySplices(text, splices));
  return text;
}

// Both lists are drawn against the same base, as two sides editing at once would do.
TEST(Splice, ConcurrentEditsConvergeWhicheverSideTransforms) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::u16string base(random() % 12, u'x');
    for (char16_t& c : base) c = static_cast<char16_t>(u'A' + random() % 26);
    Splices mine = randomSplices(random, base.size(), 1 + random() % 3);
    Splices theirs = randomSplices(random, base.size(), 1 + random() % 3);
    std::u16string viaTheirs =
        applied(applied(base, theirs), transformSplices(mine, theirs, Tie::kTheirsFirst));
    // The arguments are swapped here, so kMineFirst favours `theirs`, just as kTheirsFirst does
    // above. Both routes must settle ties for the same side, or inserts at one place would end up
    // in different orders.
    std::u16string viaMine =
        applied(applied(base, mine), transformSplices(theirs, mine, Tie::kMineFirst));
    ASSERT_EQ(viaTheirs, viaMine) << "round " << round;
  }
}

TEST(Splice, ComposeHasTheEffectOfBoth) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::u16string base(random() % 12, u'x');
    Splices first = randomSplices(random, base.size(), 1 + random() % 3);
    std::u16string middle = applied(base, first);
    // `second` is drawn against the middle text's length, because its positions refer to the text
    // after `first`.
    Splices second = randomSplices(random, middle.size(), 1 + random() % 3);
    ASSERT_EQ(applied(base, composeSplices(first, second)), applied(middle, second));
  }
}

// In the overlap case mine removes 1 to 5 and theirs 3 to 7; units 3 and 4 are already gone, so
// {1, 2} remains. An insert at 4 inside their removal of 2 to 7 lands at 2.
TEST(Splice, TransformKeepsIntentWhereItCan) {
  struct Case {
    const char* name;
    Splices mine, theirs;
    Tie tie;
    Splices expected;
  } cases[] = {
      {"typing after their insert moves right",
       {{5, 0, u"!"}},
       {{0, 0, u"ab"}},
       Tie::kTheirsFirst,
       {{7, 0, u"!"}}},
      {"typing before their insert stays",
       {{1, 0, u"!"}},
       {{3, 0, u"ab"}},
       Tie::kTheirsFirst,
       {{1, 0, u"!"}}},
      {"same place, theirs first",
       {{2, 0, u"m"}},
       {{2, 0, u"t"}},
       Tie::kTheirsFirst,
       {{3, 0, u"m"}}},
      {"same place, mine first", {{2, 0, u"m"}}, {{2, 0, u"t"}}, Tie::kMineFirst, {{2, 0, u"m"}}},
      {"insert inside their deletion lands at its place",
       {{4, 0, u"m"}},
       {{2, 5, u""}},
       Tie::kTheirsFirst,
       {{2, 0, u"m"}}},
      {"overlapping deletions remove once",
       {{1, 4, u""}},
       {{3, 4, u""}},
       Tie::kTheirsFirst,
       {{1, 2, u""}}},
      {"deletion already made", {{2, 2, u""}}, {{1, 4, u""}}, Tie::kTheirsFirst, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transformSplices(c.mine, c.theirs, c.tie), c.expected) << c.name;
  }
}

// The text has four units with the pair at 1 and 2, so position 2 lies inside the pair and
// position 4 is the end.
TEST(Splice, ApplyRefusesWhatWouldBreakTheText) {
  const std::u16string text = u"a\U0001F600b";  // a, a surrogate pair, b
  struct Case {
    const char* name;
    Splice splice;
  } cases[] = {
      {"past the end", {4, 1, u""}},
      {"starting past the end", {5, 0, u"x"}},
      {"cutting a pair at its start", {2, 0, u"x"}},
      {"removing half a pair", {1, 1, u""}},
      {"inserting a lone surrogate", {0, 0, std::u16string(1, char16_t(0xD83D))}},
  };
  for (const Case& c : cases) {
    std::u16string copy = text;
    EXPECT_FALSE(applySplices(copy, {c.splice})) << c.name;
    // A refusal must leave the text as it was.
    EXPECT_EQ(copy, text) << c.name;
  }
  std::u16string copy = text;
  // The second splice applies to the result of the first: "a-b" comes first, then ">" goes in
  // front.
  EXPECT_TRUE(applySplices(copy, {{1, 2, u"-"}, {0, 0, u">"}}));
  EXPECT_EQ(copy, u">a-b");
}

// For "hello brave world" the shared prefix is 6 units and the shared suffix 5, so 11 - 6 - 5 = 0
// units are removed and 17 - 6 - 5 = 6 inserted.
TEST(Splice, BetweenTwoTextsKeepsPrefixAndSuffix) {
  EXPECT_EQ(splicesBetween(u"hello world", u"hello brave world"), (Splices{{6, 0, u"brave "}}));
  EXPECT_EQ(splicesBetween(u"same", u"same"), Splices{});
  EXPECT_EQ(splicesBetween(u"abc", u""), (Splices{{0, 3, u""}}));
  // Two emoji sharing their high surrogate: the splice takes whole pairs.
  EXPECT_EQ(splicesBetween(u"\U0001F600", u"\U0001F601"), (Splices{{0, 2, u"\U0001F601"}}));
}

}  // namespace
}  // namespace velisk::model
