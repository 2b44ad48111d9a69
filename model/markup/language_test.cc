// Language detection by stop words, and the book language.
#include "model/language.h"

#include <gtest/gtest.h>

#include "markup/test_util.h"

namespace velisk::model {
namespace {

using testing::u16;

// Checks detection, sampling and the choice of the book language on texts made by repeating a few
// words. A space follows each copy, the last included, so copies never fuse and the number of
// words is the words per copy times the repeats. That places samples exactly on either side of the
// limits in the detection code.
std::u16string repeat(std::string_view words, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += std::string(words) + " ";
  return u16(out);
}

TEST(DetectLanguage, FindsAClearWinner) {
  struct Case {
    std::u16string sample;
    std::optional<std::string> language;
  };
  // The sample without hits has 5 * 10 = 50 runs, just enough to pass the minimum length, so it
  // fails for lack of hits. The tie has 30 hits for each of two languages.
  const Case cases[] = {
      {repeat("The man and the dog walked to the river", 10), "en"},
      {repeat("Elle \xC3\xA9tait dans la maison avec une amie", 10), "fr"},
      {repeat("Der Hund und die Katze sind nicht hier", 10), "de"},
      {repeat("Ella fue con los amigos pero muy tarde", 10), "es"},
      {repeat("Lei \xC3\xA8 molto stanca perch\xC3\xA9 questa sera", 10), "it"},
      {repeat("Ela n\xC3\xA3o estava com voc\xC3\xAA em casa", 10), "pt"},
      {repeat("Xyz qwv plk mno rst", 10), std::nullopt},  // no hits
      {repeat("the et the et", 15), std::nullopt},        // a tie
      {repeat("the", 49), std::nullopt},                  // 49 runs
      {repeat("the", 50), "en"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detectLanguage(c.sample), c.language) << testing::u8(c.sample.substr(0, 40));
  }
}

TEST(DetectLanguage, ReadsOnlyTheFirst4000Runs) {
  // The first 4000 runs use up the limit, so the 400 English stop words behind them are not
  // counted.
  const std::u16string sample = repeat("word", 4000) + repeat("the and of to", 100);
  EXPECT_EQ(detectLanguage(sample), std::nullopt);
}

TEST(LanguageSample, StopsAfterTheDocReaching4000Words) {
  // One word short of the limit, so the second text is still read; it brings the count to 4001 and
  // the third is skipped.
  const std::u16string big = repeat("w", 3999);
  const std::u16string second = u"x y %%note%%";
  const std::u16string third = u"never read";
  const std::u16string sample = languageSample({big, second, third});
  EXPECT_EQ(sample, big + u"\nx y");
}

TEST(BookLanguage, PrefersTheDeclaredLanguage) {
  const std::u16string english = repeat("the man and the dog", 20);
  EXPECT_EQ(bookLanguage("fr", {english}, "de"), "fr");
  // "ja" is not a supported language, so the text decides.
  EXPECT_EQ(bookLanguage("ja", {english}, "de"), "en");
  EXPECT_EQ(bookLanguage(std::nullopt, {english}, "de"), "en");
  EXPECT_EQ(bookLanguage(std::nullopt, {u"too short"}, "de"), "de");
}

}  // namespace
}  // namespace velisk::model
