/*
 * Runs small sets of scene texts through recurringNames and compares the whole result, so the
 * scene counts and the order of the list are checked along with the names. The table holds the
 * rules that a pair or trio of scenes can show, with filler text added to keep the share of
 * capitalised words low. Two separate tests leave that comfort: one drives the share over its
 * limit, the other weighs a name against its lower-case twin. The last test calls endsSentence
 * directly, with offsets that mark where the next word would start.
 */
#include "shell/recurring_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk::shell {
namespace {

struct Case {
  // Shown when the comparison fails; the test's own name comes from the index.
  const char* label;
  std::vector<std::u16string> texts;
  std::vector<RecurringName> expected;
};

std::vector<RecurringName> namesOf(const std::vector<std::u16string>& texts) {
  // The views point into `texts`, which the caller keeps alive until recurringNames has returned
  // its own list.
  std::vector<std::u16string_view> views(texts.begin(), texts.end());
  return recurringNames(views);
}

// Plenty of ordinary lower-case words, so that a few names stay well under
// the share of capitalised words that makes the list give up.
const std::u16string kFiller =
    u" the river ran slowly past the old mill while rain kept falling over roofs and fields"
    u" and nobody there could remember when the water had last been this high.";

class RecurringNamesTable : public ::testing::TestWithParam<Case> {};

TEST_P(RecurringNamesTable, Lists) {
  const Case& c = GetParam();
  EXPECT_EQ(namesOf(c.texts), c.expected) << c.label;
}

// The filler brings 26 distinct words of two letters or more, so the limit is at least 5.2 and up
// to five mid-sentence spellings pass. In the row with the flower, Rose has two mid-sentence uses
// against three in lower case, and two is below the four that the second chance asks for. Labels
// contain spaces, which googletest does not accept in test names, hence the index.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecurringNamesTable,
    ::testing::Values(
        Case{"a name mid-sentence in two scenes, never in lower case",
             {u"She waited for Anna at the gate." + kFiller, u"Then came Anna again." + kFiller},
             {{u"Anna", 2}}},
        Case{"a word only at sentence starts is not a name",
             {u"Perhaps it was late. Perhaps not." + kFiller, u"Perhaps he knew." + kFiller},
             {}},
        Case{"one scene is not enough", {u"I met Anna and then Anna again." + kFiller}, {}},
        Case{"a name at a sentence start in one scene, mid-sentence in another",
             {u"Anna left early." + kFiller, u"They looked for Anna." + kFiller},
             {{u"Anna", 2}}},
        Case{"after a courtesy abbreviation the word stands mid-sentence",
             {u"Mr. Smith sat down." + kFiller, u"Dr. Smith stood up." + kFiller},
             {{u"Smith", 2}}},
        Case{"titles are skipped, abbreviated ones only with their full stop",
             {u"We saw Madame Rose and Prof. Hale." + kFiller,
              u"So Madame Rose met Prof. Hale." + kFiller},
             {{u"Hale", 2}, {u"Rose", 2}}},
        Case{"a title word without its full stop is an ordinary word",
             {u"We saw the Gen lab." + kFiller, u"So the Gen lab closed." + kFiller},
             {{u"Gen", 2}}},
        Case{"written in lower case more often than mid-sentence: not a name",
             {u"Then the Rose bloomed, a rose and a rose and a rose." + kFiller,
              u"So the Rose withered." + kFiller},
             {}},
        Case{"a comma, a colon and dialogue quotes end a sentence here",
             {u"Yes, Maybe. He said: Maybe. “Maybe,” she said." + kFiller,
              u"And so, Maybe it was." + kFiller},
             {}},
        Case{"a sentence end behind closing quotes, brackets and emphasis marks",
             {u"He left.” Later came a song. (It ended.) Later still." + kFiller,
              u"*Gone.* Later he slept." + kFiller},
             {}},
        Case{"dashes and opening brackets do not hide the sentence's middle",
             {u"it was — Anna — who came" + kFiller, u"and (Anna) too" + kFiller},
             {{u"Anna", 2}}},
        Case{"a line start ends a sentence, a heading line too",
             {u"one line\nMorning came\n# Chapter one" + kFiller,
              u"two lines\nMorning again\n## Chapter two" + kFiller},
             {}},
        Case{"notes to self are not read",
             {u"We met %%Anna%% there." + kFiller, u"So %%Anna%% it is." + kFiller},
             {}},
        Case{"sorted by scenes, then by name",
             {u"with Cleo and Bram and Anna" + kFiller, u"with Cleo and Bram" + kFiller,
              u"with Cleo and Anna" + kFiller},
             {{u"Cleo", 3}, {u"Anna", 2}, {u"Bram", 2}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

// Many mid-sentence capitals for few lower-case words: the list gives up.
TEST(RecurringNames, TooManyCapitalisedWordsListNothing) {
  // 4 distinct words in lower case (and, anna, bram, cleo): 3 names is above
  // the floor of 1...
  std::vector<std::u16string> crowded = {u"and Anna and Bram and Cleo",
                                         u"and Anna and Bram and Cleo"};
  // Each of the three names is mid-sentence in both scenes and never in lower case, so it would
  // pass on its own; the empty list can come only from the share test.
  EXPECT_EQ(namesOf(crowded), std::vector<RecurringName>{});
  // ...while 2 names among 10 distinct lower-case words is not above 0.2 x 10.
  std::vector<std::u16string> fewer = {u"and Anna and Bram so it was then in the end",
                                       u"and Anna and Bram"};
  // The share comparison is strict, so reaching the limit exactly still lists the names.
  EXPECT_EQ(namesOf(fewer), (std::vector<RecurringName>{{u"Anna", 2}, {u"Bram", 2}}));
}

// A name also written in lower case stays when it is often mid-sentence in
// at least three scenes.
TEST(RecurringNames, FrequentMidSentenceNameOutweighsLowerCase) {
  std::vector<std::u16string> texts = {
      u"we saw Rose and Rose" + kFiller, u"with Rose there" + kFiller,
      u"for Rose a rose, a rose, a rose, a rose, a rose" + kFiller};
  // Rose stands mid-sentence 4 times in 3 scenes and 5 times in lower case. 5 is more than 4, so
  // the first rule fails, but 4 is well above a tenth of 9.
  EXPECT_EQ(namesOf(texts), (std::vector<RecurringName>{{u"Rose", 3}}));
  texts[2] +=
      u" rose rose rose rose rose rose rose rose rose rose rose rose rose rose rose rose"
      u" rose rose rose rose rose rose rose rose rose rose rose rose rose rose rose rose"
      u" rose rose rose rose";
  // The added words take the lower-case count past 36, where 4 uses fall below a tenth of the
  // total.
  EXPECT_EQ(namesOf(texts), std::vector<RecurringName>{});
}

TEST(EndsSentence, MarksAndStarts) {
  EXPECT_TRUE(endsSentence(u"", 0));
  EXPECT_TRUE(endsSentence(u"Done. ", 6));
  EXPECT_TRUE(endsSentence(u"Done!\u201D ", 7));
  // An opening quote starts a sentence even with a space after it.
  EXPECT_TRUE(endsSentence(u"\u00AB ", 2));
  EXPECT_TRUE(endsSentence(u"well\n  ", 7));
  EXPECT_FALSE(endsSentence(u"and then ", 9));
  // A closing bracket is passed over like a space, so the letter before it decides.
  EXPECT_FALSE(endsSentence(u"and ) ", 6));
}

}  // namespace
}  // namespace velisk::shell
