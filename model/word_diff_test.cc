/*
 * Compares whole run lists for short texts, checks the tokens on their own, and drives the diff
 * past its table bound.
 */
#include "model/word_diff.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

using K = DiffKind;

TEST(WordDiff, Cases) {
  struct Case {
    std::u16string past, present;
    std::vector<DiffRun> runs;
  };
  const Case cases[] = {
      {u"", u"", {}},
      {u"same text", u"same text", {{K::kSame, u"same text"}}},
      {u"the cat sat",
       u"the dog sat",
       {{K::kSame, u"the "}, {K::kRemoved, u"cat"}, {K::kAdded, u"dog"}, {K::kSame, u" sat"}}},
      {u"", u"new words", {{K::kAdded, u"new words"}}},
      {u"gone", u"", {{K::kRemoved, u"gone"}}},
      {u"c'est aujourd'hui",
       u"c'est demain",
       {{K::kSame, u"c'est "}, {K::kRemoved, u"aujourd'hui"}, {K::kAdded, u"demain"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wordDiff(c.past, c.present), c.runs);
  }
}

TEST(WordDiff, TokensKeepInnerApostrophesAndSplitPunctuation) {
  std::vector<std::u16string> expected{u"l’été", u"  ", u"—", u"\U0001F600", u"ok", u"!"};
  EXPECT_EQ(diffTokens(u"l’été  —\U0001F600ok!"), expected);
}

// After the shared "start" and space, each side has 1200 words and 1199 spaces, so the table would
// need 2400 * 2400 cells. The spaces inside the middles also match, so a real LCS walk would give
// many kSame runs; exactly three runs show the wholesale path.
TEST(WordDiff, MiddlesPastTheCellBoundAreReplacedWholesale) {
  std::u16string past, present;
  for (int i = 0; i < 1200; ++i) {
    past += u" a" + std::u16string(1, char16_t(u'a' + i % 26));
    present += u" b" + std::u16string(1, char16_t(u'a' + i % 26));
  }
  std::vector<DiffRun> runs = wordDiff(u"start" + past, u"start" + present);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (DiffRun{K::kSame, u"start "}));
  EXPECT_EQ(runs[1].kind, K::kRemoved);
  EXPECT_EQ(runs[2].kind, K::kAdded);
}

}  // namespace
}  // namespace velisk::model
