// Title recognition: kinds and labels of chapter-like titles.
#include "model/titles.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

// Checks the title functions against tables of UTF-8 titles and expected answers, printing the
// title when a row fails. The first test covers the kind of a whole title, including near misses
// that must stay kNone; the second asks four independent label questions of each title, so one row
// can show where they disagree.
TEST(ChapterTitleKind, RecognisesPartsChaptersAndRomanNumerals) {
  struct Case {
    const char* title;
    ChapterTitleKind kind;
  };
  using K = ChapterTitleKind;
  // A hex escape runs on while hex digits follow, so a row whose accented letter is followed by
  // "a" to "f" or a digit needs its literal split.
  const Case cases[] = {
      {"Chapitre vingt et un", K::kChapter},
      {"Chapter xiv", K::kChapter},
      {"CHAPITRE XII. Le retour", K::kChapter},
      {"Chapter 3 \xE2\x80\x94 The storm", K::kChapter},
      {"Chapter twenty-one", K::kChapter},
      {"Chapter 12[3]: Back", K::kChapter},
      {"Cap\xC3\xADtulo dos", K::kNone},  // "dos" is no number word
      {"Lettre 4", K::kChapter},
      {"Stave One", K::kChapter},
      {"Chapter 12345", K::kNone},
      {"Chapter one two", K::kNone},
      {"Prologue", K::kChapter},
      {"\xC3\x89pilogue.", K::kChapter},
      {"Prologue: the start", K::kNone},
      {"Deuxi\xC3\xA8me partie", K::kPart},
      {"Deuxieme livre.", K::kPart},
      {"Part Two", K::kPart},
      {"Second book", K::kPart},
      {"Livre III : La chute", K::kPart},
      {"First partie", K::kNone},
      {"XIV.", K::kRoman},
      {"MMXXIV", K::kRoman},
      {"xiv", K::kNone},
      {"IC", K::kNone},
      {"Chapter1", K::kNone},
      {"", K::kNone},
      {"Ordinary title", K::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chapterTitleKind(std::string_view(c.title)), c.kind) << c.title;
  }
  // The title has 11 + 61 = 72 units, within the limit of 80, so it is the tail limit of 60 that
  // rejects it.
  EXPECT_EQ(chapterTitleKind(std::string_view("Chapter 1. " + std::string(61, 'x'))), K::kNone);
  EXPECT_EQ(chapterTitleKindName(K::kRoman), "roman");
  EXPECT_TRUE(isChapterTitle(std::string_view("XIV.")));
  EXPECT_FALSE(isChapterTitle(std::string_view("Part Two")));
}

TEST(TitleLabels, AnswerForTheStartOfATitle) {
  struct Case {
    const char* title;
    bool chapter;
    bool part;
    bool prologue;
    bool any;
  };
  // Several rows differ in one sign or letter: "IV - Night" has a chapter label and "IV-Night" has
  // none, yet both satisfy hasAnyLabel.
  const Case cases[] = {
      {"Chapter1", true, false, false, true},
      {"Chapter 4: Rain and more rain", true, false, false, true},
      {"Chapters", false, false, false, false},
      {"C. Dupont", true, false, false, true},
      {"IV \xE2\x80\x94 Night", true, false, false, true},
      {"IV - Night", true, false, false, true},
      {"IV-Night", false, false, false, true},
      {"Epilogue of sorts", true, false, true, false},
      {"Prologos", false, false, false, false},
      {"Prolog 2", false, false, true, false},
      {"Part 2", false, true, false, true},
      {"Partie III", false, true, false, true},
      {"Particular", false, false, false, false},
      {"Premi\xC3\xA8re partie du voyage", false, true, false, true},
      {"MCM: a year", false, false, false, true},
      {"In the beginning", false, false, false, false},
  };
  for (const auto& c : cases) {
    const std::string_view t = c.title;
    EXPECT_EQ(hasChapterLabel(t), c.chapter) << c.title;
    EXPECT_EQ(hasPartLabel(t), c.part) << c.title;
    EXPECT_EQ(isPrologueTitle(t), c.prologue) << c.title;
    EXPECT_EQ(hasAnyLabel(t), c.any) << c.title;
  }
}

}  // namespace
}  // namespace velisk::model
