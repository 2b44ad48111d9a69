/*
 * Checks the normalisation, its map back to the source, and the fuzzy score built on it. The
 * normalisation table compares texts and then examines the map behind each one. The source range
 * tests search the normalised text and turn the find back into the writer's own characters, which
 * is how matches get selected. The score table spells out its sums term by term, so a changed
 * weight shows which rule moved.
 */
#include "search/normalise.h"

#include <gtest/gtest.h>

#include <string>

#include "search/quick_open.h"

namespace velisk::search {
namespace {

struct NormaliseCase {
  const char16_t* source;
  const char16_t* normalised;
};

TEST(Normalisation, TextAndEveryPositionMapsBack) {
  const NormaliseCase cases[] = {{u"Été", u"ete"},                    // accents and case
                                 {u"E\u0301te\u0301", u"ete"},        // already decomposed
                                 {u"cœur Œuvre", u"coeur oeuvre"},    // œ, Œ
                                 {u"Æther tænia", u"aether taenia"},  // æ, Æ
                                 {u"l’ami l‘ami lʼami", u"l'ami l'ami l'ami"},  // apostrophes
                                 {u"oui\u202F!", u"oui!"},  // thin space before !
                                 {u"quoi\u00A0?", u"quoi?"},
                                 {u"ceci :", u"ceci:"},
                                 {u"«\u00A0Bonjour\u00A0»", u"«bonjour»"},  // inside guillemets
                                 {u"a\u00A0b", u"a b"},   // a no-break space is a blank
                                 {u"a \t\nb", u"a   b"},  // each character one blank
                                 {u"ÇA", u"ca"},
                                 {u"", u""}};
  for (const NormaliseCase& c : cases) {
    std::u16string source = c.source;
    Normalised out = normalise(source);
    EXPECT_EQ(out.text, c.normalised) << std::string(source.begin(), source.end());
    ASSERT_EQ(out.source.size(), out.text.size());
    for (std::size_t i = 0; i < out.source.size(); ++i) {
      // Even a text whose blanks were dropped must map to real characters, never past the end.
      ASSERT_LT(out.source[i], source.size());
      if (i > 0) {
        // Equal neighbours are allowed: the "o" and "e" of "œ" share one position. Going backwards
        // would turn a match into a reversed range.
        EXPECT_LE(out.source[i - 1], out.source[i]);
      }
    }
  }
}

TEST(SourceRange, AMatchSpanningANoBreakSpaceSelectsTheSource) {
  std::u16string source = u"Il dit\u00A0: « Œil\u202F» et s’en va.";
  Normalised out = normalise(source);
  struct Case {
    std::u16string query;
    std::u16string selected;
  };
  // "«oeil»" is found at units 8 to 13, which came from positions 9 to 15. The blanks at 10 and 14
  // have no unit of their own but lie between, so they are selected too. "oe" comes from position
  // 11 alone and selects one character.
  for (const Case& c : {Case{u"dit:", u"dit\u00A0:"}, Case{u"«oeil»", u"« Œil\u202F»"},
                        Case{u"s'en", u"s’en"}, Case{u"oe", u"Œ"}}) {
    std::size_t at = out.text.find(c.query);
    ASSERT_NE(at, std::u16string::npos) << std::string(c.query.begin(), c.query.end());
    model::Utf16Range range = sourceRange(out, source, at, at + c.query.size());
    EXPECT_EQ(source.substr(range.start, range.end - range.start), c.selected);
  }
}

TEST(SourceRange, TheDroppedAccentOfADecomposedLetterIsSelectedWithIt) {
  std::u16string source = u"cafe\u0301 noir";
  Normalised out = normalise(source);
  model::Utf16Range range = sourceRange(out, source, 0, 4);
  // The "e" stands at 3 and its dropped accent at 4, so the end moves from 4 to 5 and stops at the
  // blank.
  EXPECT_EQ(range, (model::Utf16Range{0, 5}));
}

TEST(Normalisation, OptionsKeepCaseOrAccents) {
  // With case kept, the capital ligature opens into two capitals.
  EXPECT_EQ(normalisedText(u"Été Œuf", {false, true}), u"Ete OEuf");
  // Kept accents stay decomposed: the three source characters become five units, so a query must
  // be normalised with the same options to match.
  EXPECT_EQ(normalisedText(u"Été", {true, false}), u"e\u0301te\u0301");
}

struct FuzzyCase {
  const char16_t* query;
  const char16_t* candidate;
  std::optional<int> score;
};

// Both sides are given raw, since `fuzzyScore` normalises them itself. An empty query scores 0,
// which is a match, while `nullopt` means that a character was not found.
TEST(FuzzyScore, Table) {
  const FuzzyCase cases[] = {
      {u"", u"Anything", 0},
      {u"ch2", u"Chapter 2",
       8 + 4 - 0 + 6 - 3 -
           0},  // c at 0 (+8); h next (+4); 2 after a blank (+6), 6 skipped (-3); (9-3)/8 = 0
      {u"xyz", u"Chapter 2", std::nullopt},
      {u"ete", u"Été", 8 + 4 + 4},
      {u"sc", u"scene", 8 + 4 - 0},
      {u"ce", u"scene", -1 + 4 - 0},  // c at 1: skipped 1 (-1); e next (+4)
      {u"am", u"l’ami", 6 - 2 + 4},   // a after the apostrophe (+6), 2 skipped (-2); m next (+4)
  };
  for (const FuzzyCase& c : cases) {
    std::optional<int> got = fuzzyScore(c.query, c.candidate);
    std::u16string q = c.query;
    EXPECT_EQ(got, c.score) << std::string(q.begin(), q.end());
  }
}

}  // namespace
}  // namespace velisk::search
