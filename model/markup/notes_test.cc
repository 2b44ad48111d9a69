// Notes to self: removal with the spacing rule, the removed ranges and the inner texts.
#include <gtest/gtest.h>

#include "markup/test_util.h"
#include "model/markup.h"

namespace velisk::model {
namespace {

using testing::u16;
using testing::u8;

struct StripCase {
  const char* text;
  const char* stripped;
};

TEST(StripNotes, FollowsTheSpacingRule) {
  const StripCase cases[] = {
      {"a %%x%% b", "a b"},
      {"a\n%%x%%\nb", "a\nb"},
      {"a %%x%%  b", "a  b"},
      {"a\t%%x%%\tb", "ab"},
      {"word%%x%% next", "wordnext"},
      {"x\n%%n%%", "x\n"},
      {"a\n%%x%% %%y%%\nb", "a\nb"},   // two notes on their own line go together
      {"a %%multi\nline%% b", "a b"},  // a note may span lines
      {"%%a%%%%b%%", ""},              // adjacent notes merge
      {"one %% two", "one %% two"},    // an odd "%%" stays
      {"a %%x%% b %%y", "a b %%y"},
      {"%%%%", ""},
      {"no notes", "no notes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u8(stripNotes(u16(c.text))), c.stripped) << c.text;
  }
}

TEST(NoteRanges, AreTheRangesStripNotesRemoves) {
  const std::u16string text = u"a %%x%% b\n%%y%%\nc";
  EXPECT_EQ(noteRanges(text), (std::vector<Utf16Range>{{2, 8}, {10, 16}}));
  EXPECT_TRUE(noteRanges(u"plain").empty());
}

TEST(NoteTexts, AreTrimmedInOrder) {
  EXPECT_EQ(u8(noteTexts(u16("a %% first %% b %%%% c %%\tlast\n%%"))),
            (std::vector<std::string>{"first", "", "last"}));
}

}  // namespace
}  // namespace velisk::model
