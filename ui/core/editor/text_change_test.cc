// The changed stretch between two texts: minimal, and never inside a
// surrogate pair.
#include "editor/text_change.h"

#include <gtest/gtest.h>

namespace velisk::editor {
namespace {

struct ChangeCase {
  const char16_t* before;
  const char16_t* after;
  TextChange change;
};

TEST(TextChange, IsTheStretchBetweenCommonPrefixAndSuffix) {
  const ChangeCase cases[] = {
      {u"abc", u"abc", {3, 3, 3}},
      {u"", u"abc", {0, 0, 3}},
      {u"abc", u"", {0, 3, 0}},
      {u"abcdef", u"abXYdef", {2, 3, 4}},
      // A repeated letter: prefix first, the suffix takes what is left.
      {u"aa", u"aaa", {2, 2, 3}},
      // Same high surrogate, different low one: the whole pair is the change.
      {u"a\U0001F600b", u"a\U0001F603b", {1, 3, 3}},
      // Same low surrogate, different high one.
      {u"a\U0001F600", u"a\U0001FA00", {1, 3, 3}},
  };
  for (const ChangeCase& c : cases) {
    EXPECT_EQ(textChange(c.before, c.after), c.change) << std::u16string(c.after).size();
  }
}

TEST(TextChange, MapsEveryOffsetIntoTheNewText) {
  const std::u16string before = u"one two three";
  const std::u16string after = u"one 2 three";
  const TextChange change = textChange(before, after);
  for (std::size_t offset = 0; offset <= before.size(); ++offset) {
    EXPECT_LE(mapOffset(change, offset), after.size()) << offset;
  }
  EXPECT_EQ(mapOffset(change, before.size()), after.size());
}

}  // namespace
}  // namespace velisk::editor
