/*
 * Checks the two wordings that depend on a book's language: the label over a chapter and the word
 * count on its title page. The first test runs a table of language, number and expected label,
 * then the styles that give a bare numeral, a label with digits or nothing. The second rounds word
 * counts and reads title page blocks by position, so a change in block order breaks it.
 */
#include <gtest/gtest.h>

#include "export/compile.h"

namespace velisk::exporter {
namespace {

TEST(ChapterLabel, WordsInEachLanguage) {
  struct Case {
    const char* language;
    int n;
    const char* label;
  } cases[] = {
      {"en", 1, "Chapter One"},
      {"en", 21, "Chapter Twenty-One"},
      {"en", 100, "Chapter 100"},
      {"fr", 1, "Chapitre premier"},
      {"fr", 21, "Chapitre vingt et un"},
      {"fr", 71, "Chapitre soixante et onze"},
      {"fr", 77, "Chapitre soixante-dix-sept"},
      {"fr", 80, "Chapitre quatre-vingts"},
      {"fr", 91, "Chapitre quatre-vingt-onze"},
      {"fr", 100, "Chapitre 100"},
      {"de", 21, "Kapitel einundzwanzig"},
      {"de", 30, "Kapitel dreißig"},
      {"es", 22, "Capítulo veintidós"},
      {"es", 45, "Capítulo cuarenta y cinco"},
      {"it", 21, "Capitolo ventuno"},
      {"it", 28, "Capitolo ventotto"},
      {"it", 23, "Capitolo ventitré"},
      {"pt", 16, "Capítulo dezasseis"},
      {"pt", 34, "Capítulo trinta e quatro"},
      {"xx", 2, "Chapter Two"},
  };
  // The streamed language and number identify the failing row, since one assertion serves the
  // whole table.
  for (const Case& c : cases) {
    EXPECT_EQ(chapterLabel("words-and-title", c.n, c.language), c.label)
        << c.language << " " << c.n;
  }
  EXPECT_EQ(chapterLabel("numeral-and-title", 3, "fr"), "3");
  EXPECT_EQ(chapterLabel("label-and-title", 3, "de"), "Kapitel 3");
  EXPECT_EQ(chapterLabel("title", 3, "en"), std::nullopt);
  EXPECT_EQ(chapterLabel("none", 3, "en"), std::nullopt);
}

TEST(TitlePage, RoundedWordsInTheBookLocale) {
  EXPECT_EQ(roundedWordCount(12345), 12000);
  EXPECT_EQ(roundedWordCount(345), 300);
  EXPECT_EQ(roundedWordCount(42), 42);
  BookIdentity en{"My Book", "Ann", "en", "urn:tavlo:my-book"};
  std::vector<Block> page =
      titlePageBlocks(en, 12345, {" line 1 ", "", "line 2", "line 3", "line 4"});
  ASSERT_EQ(page.size(), 7u);
  EXPECT_EQ(page[0].text, u"My Book");
  EXPECT_EQ(page[2].text, u"line 1");
  EXPECT_EQ(page[4].text, u"line 3");
  EXPECT_EQ(page[5].text, u"about 12,000 words");
  EXPECT_EQ(page[6].kind, BlockKind::kSeparator);
  BookIdentity fr{"Livre", "", "fr", "urn:tavlo:livre"};
  page = titlePageBlocks(fr, 12345, {});
  // With no author and no lines, the count follows the title directly.
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(page[1].text, u"environ 12\u202f000 mots");
}

}  // namespace
}  // namespace velisk::exporter
