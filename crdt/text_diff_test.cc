// diffText: the edits rebuild the new text and keep what did not change.
#include "text_diff.h"

#include <gtest/gtest.h>

namespace velisk::crdt {
namespace {

std::u16string applyEdits(std::u16string text, const std::vector<TextEdit>& edits) {
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    text.replace(it->pos, it->remove, it->insert);
  }
  return text;
}

TEST(TextDiffTest, EditsRebuildTheNewText) {
  // `maxRemoved`: the units a minimal edit removes (what it does not keep).
  struct Case {
    std::u16string before, after;
    std::uint32_t maxRemoved;
  };
  const Case cases[] = {
      {u"", u"abc", 0},
      {u"abc", u"", 3},
      {u"abc", u"abXc", 0},
      {u"The cat sat.\nOn the mat.\n", u"The dog sat.\nOn the mat.\n", 3},
      {u"one\ntwo\nthree\n", u"zero\none\nthree\nfour\n", 4},
      {u"a\U0001F600b", u"a\U0001F601b", 2},
      {u"aaaa", u"aaaaaa", 0},
      // No line matches usefully here; the characters still do.
      {u"a\nbcd\uE100e\n\nf", u"\nbxy\uE100e\ngf", 4},
  };
  for (const Case& c : cases) {
    auto edits = diffText(c.before, c.after);
    EXPECT_EQ(applyEdits(c.before, edits), c.after);
    std::uint32_t removed = 0;
    for (const TextEdit& e : edits) removed += e.remove;
    EXPECT_LE(removed, c.maxRemoved);
    EXPECT_EQ(diffText(c.before, c.before).size(), 0u);
  }
}

TEST(TextDiffTest, NeverSplitsASurrogatePair) {
  auto edits = diffText(u"x\U0001F600", u"x\U0001F601");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].pos, 1u);
  EXPECT_EQ(edits[0].remove, 2u);
}

TEST(TextDiffTest, OfTwoCrossingCharactersKeepsTheOneThatMovedLeast) {
  // 'p' and the marker swap places: only one can be kept; the marker moved
  // one place, 'p' two.
  std::u16string before = u"hi \n\uE100\npbk", after = u"h ckp\uE100gbk";
  auto edits = diffText(before, after);
  EXPECT_EQ(applyEdits(before, edits), after);
  for (const TextEdit& e : edits) EXPECT_FALSE(e.pos <= 4 && 4 < e.pos + e.remove);
}

TEST(TextDiffTest, ATinyBudgetStillGivesACorrectEdit) {
  std::u16string before(2000, u'a'), after(2000, u'b');
  for (int i = 0; i < 2000; i += 3) before[i] = after[i] = u'c';
  auto edits = diffText(before, after, 16);
  EXPECT_EQ(applyEdits(before, edits), after);
}

}  // namespace
}  // namespace velisk::crdt
