// Texts derived from a scene: plain, summary, publishable, card summary, display
// title, card line text and reading time.
#include <gtest/gtest.h>

#include "markup/test_util.h"
#include "model/markup.h"

namespace velisk::model {
namespace {

using testing::u16;
using testing::u8;

// In these cases the plain text loses single markers and escaping backslashes, while the summary
// also loses "**" pairs. Break lines survive in both.
TEST(PlainAndSummary, RemoveMarkersAsTheirRulesSay) {
  struct Case {
    const char* text;
    const char* plain;
    const char* summary;
  };
  const Case cases[] = {
      {"Il **dit** *non*", "Il **dit** non", "Il dit non"},
      {"***", "***", "***"},
      {"* * *", "* * *", "* * *"},
      {"***a***", "***a***", "a"},  // the pairs go, the single markers then pair
      {"\\**x**", "**x**", "**x"},  // a pair after a backslash stays
      {"a\\*b", "a*b", "a*b"},
      {"x \xEF\xBF\xBC **y** *z*", "x \xEF\xBF\xBC **y** z", "x \xEF\xBF\xBC y z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u8(plainText(u16(c.text))), c.plain) << c.text;
    EXPECT_EQ(u8(summaryText(u16(c.text))), c.summary) << c.text;
  }
}

// Removing the note also removes one of the two spaces around it: the space at source 16 is
// published and the one at 22 is not, leaving 14 code units.
TEST(PublishableText, HidesMarkersAndNotesAndMapsBack) {
  const std::u16string source = u"Il **dit** *non* %%x%% fin";
  const PublishableText p = publishableText(source, true, true);
  EXPECT_EQ(u8(p.text), "Il dit non fin");
  // The range is in published positions: "non" starts at 12 in the source but at 7 here.
  EXPECT_EQ(p.em, (std::vector<Utf16Range>{{7, 10}}));
  // An entry reads as published start, source start and length. {3, 5, 3} maps "dit" at 3 to 5 in
  // the source, past the opening "**".
  EXPECT_EQ(p.table, (std::vector<PublishedSegment>{
                         {0, 0, 3}, {3, 5, 3}, {6, 10, 1}, {7, 12, 3}, {10, 16, 1}, {11, 23, 3}}));
  for (std::size_t i = 0; i < p.text.size(); ++i) {
    const Result<std::size_t> at = publishedToSource(p.table, i);
    ASSERT_TRUE(at.isOk());
    EXPECT_EQ(source[*at], p.text[i]) << i;
  }
  // 14 is the length of the text, so the end position itself already counts as outside.
  const Result<std::size_t> outside = publishedToSource(p.table, p.text.size());
  ASSERT_FALSE(outside.isOk());
  EXPECT_EQ(outside.status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(outside.status().message(), "position 14 hors du texte publi\xC3\xA9");
}

TEST(PublishableText, FlagsChooseWhatIsHidden) {
  const std::u16string source = u"**a** *b* %%n%%\n***\n\\*c";
  // With both flags off the markers and the backslash stay, yet the note still goes, along with
  // the space before it.
  const PublishableText old = publishableText(source, false, false);
  EXPECT_EQ(u8(old.text), "**a** *b*\n***\n\\*c");
  EXPECT_TRUE(old.em.empty());
  EXPECT_EQ(u8(publishableText(source, true, true).text), "a b\n***\n*c");
  // The last flag decides the break line: without it "***" loses a pair and one "*" is left.
  EXPECT_EQ(u8(publishableText(source, true, false).text), "a b\n*\n*c");
  EXPECT_TRUE(publishedToSource({}, 0).status().code() == StatusCode::kInvalidArgument);
}

TEST(FirstSentence, TakesTheCardSummary) {
  struct Case {
    std::string content;
    std::string text;
    SummarySource source;
  };
  const std::string longSentence(130, 'a');
  // The sentence has 127 characters, so a cut at 120 would fall among the c's and the text ends at
  // the space before them. The 130 a's offer no space and are cut at exactly 120.
  const std::string words = "word " + std::string(20, 'b') + " " + std::string(100, 'c') + ".";
  const Case cases[] = {
      {"Mr. Smith arrived. He sat.", "Mr. Smith arrived.", SummarySource::kFirstSentence},
      {"# Title\nText.", "Text.", SummarySource::kFirstSentence},
      {"  ## Title\nText! More.", "Text!", SummarySource::kFirstSentence},
      {"Wait... no. Yes.", "Wait... no.", SummarySource::kFirstSentence},
      {"M. Dupont est venu. Fin.", "M. Dupont est venu.", SummarySource::kFirstSentence},
      {"(Il part.) Fin.", "(Il part.) Fin.", SummarySource::kFirstSentence},
      {"See e.g. this. Then", "See e.g. this.", SummarySource::kFirstSentence},
      {"J. R. Doe left? Yes", "J. R. Doe left?", SummarySource::kFirstSentence},
      {"No end here", "No end here", SummarySource::kFirstSentence},
      {"%%only a note%%", "", SummarySource::kEmpty},
      {"   ", "", SummarySource::kEmpty},
      {"Il **dit** *non*. Fin.", "Il dit non.", SummarySource::kFirstSentence},
      {longSentence, std::string(120, 'a') + " \xE2\x80\xA6", SummarySource::kFirstSentence},
      {words, "word " + std::string(20, 'b') + " \xE2\x80\xA6", SummarySource::kFirstSentence},
  };
  for (const auto& c : cases) {
    const std::u16string content = u16(c.content);
    const CardSummary s = firstSentence({true, std::nullopt, content});
    EXPECT_EQ(u8(s.text), c.text) << c.content;
    EXPECT_EQ(s.source, c.source) << c.content;
  }
}

// A synopsis is trimmed but kept whole, both sentences included, and a blank one gives way to the
// content.
TEST(FirstSentence, PrefersTheSynopsisAndLeavesFoldersEmpty) {
  EXPECT_EQ(firstSentence({true, u"  A synopsis. Long. ", u"Text."}),
            (CardSummary{u"A synopsis. Long.", SummarySource::kSynopsis}));
  EXPECT_EQ(firstSentence({true, u"  ", u"Text."}),
            (CardSummary{u"Text.", SummarySource::kFirstSentence}));
  EXPECT_EQ(firstSentence({false, std::nullopt, u""}), (CardSummary{u"", SummarySource::kEmpty}));
  EXPECT_EQ(summarySourceName(SummarySource::kFirstSentence), "first_sentence");
}

// "#tag line" keeps its "#" because no space follows it. The ellipsis is attached directly here,
// while the card summary puts a space before it.
TEST(DisplayTitleFromText, TakesTheFirstNonBlankLine) {
  EXPECT_EQ(u8(displayTitleFromText(u"\n  \n  ## The Title  \nmore")), "The Title");
  EXPECT_EQ(u8(displayTitleFromText(u"#tag line")), "#tag line");
  EXPECT_EQ(u8(displayTitleFromText(u16(std::string(61, 'x')))),
            std::string(60, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(u8(displayTitleFromText(u" \n\t")), "");
}

// Runs of spaces and tabs become one space, blank lines go, and a link shows its label, or its
// trimmed target when it has none.
TEST(CardLineText, ShowsThePlainLines) {
  EXPECT_EQ(u8(cardLineText(u"# Head  line\n\n\nSee [[Scene one|the start]] and [[ Two ]]\n"
                            u"  *very*\t\t  %%note%% good  \n\n")),
            "Head line\nSee the start and Two\nvery good");
}

// The results fit a default of 200 words a minute: 300 words are 1.5 minutes and give 2, 500 are
// 2.5 and give 3. Zero and negative counts stay at 0.
TEST(ReadingMinutes, RoundsHalfUpWithAMinimumOfOne) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {{-5, 0},  {0, 0},   {1, 1},   {99, 1},
                                                         {300, 2}, {500, 3}, {1000, 5}};
  for (const auto& [words, minutes] : cases) EXPECT_EQ(readingMinutes(words), minutes) << words;
  EXPECT_EQ(readingMinutes(300, 100), 3);
  EXPECT_EQ(readingMinutes(300, 0), 2);
}

}  // namespace
}  // namespace velisk::model
