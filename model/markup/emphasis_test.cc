// Emphasis: flanking rules, pairing, escapes, protection and break lines, seen
// through the spans and the styled runs.
#include <gtest/gtest.h>

#include "markup/test_util.h"
#include "model/markup.h"

namespace velisk::model {
namespace {

using testing::u16;
using testing::u8;

// The styled runs written as text with italic stretches in angle brackets.
std::string rendered(std::string_view text) {
  std::string out;
  for (const StyledRun& r : styledRuns(u16(text))) {
    out += r.em ? "<" + u8(r.text) + ">" : u8(r.text);
  }
  return out;
}

struct RenderCase {
  const char* text;
  const char* shown;
};

TEST(Emphasis, RendersAsTheFlankingRulesSay) {
  const RenderCase cases[] = {
      {"*a*", "<a>"},
      {"*a*.", "<a>."},
      {"(*a*)", "(<a>)"},
      {"**a**", "**a**"},
      {"***a***", "***a***"},
      {"_\xC3\xA9_", "<\xC3\xA9>"},
      {"x _a_b_ y", "x <a_b> y"},
      {"2*3*4", "2<3>4"},
      {"snake_case_word", "snake_case_word"},
      {"_a_b", "_a_b"},
      {"*a _b_ c*", "<a b c>"},
      {"5 * 3 * 2", "5 * 3 * 2"},
      {"* a*", "* a*"},
      {"*a\nb*", "*a\nb*"},    // never across a line feed
      {"\\*a\\*", "*a*"},      // escaped markers, backslashes hidden
      {"\\\\*a*", "\\\\<a>"},  // an escaped backslash does not escape
      {"***", "***"},          // break lines carry no emphasis
      {"* * *", "* * *"},
      {"*a [^1] b*", "<a [^1] b>"},
      {"[^*x*] *y*", "[^*x*] <y>"},                  // protected footnote reference
      {"%%*x*%% *y*", "%%*x*%% <y>"},                // protected note
      {"*\xF0\x9D\x92\x9C*", "<\xF0\x9D\x92\x9C>"},  // a character outside the BMP
      {"a *b* and _c_ d", "a <b> and <c> d"},
      {"*open only", "*open only"},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.text), c.shown) << c.text;
}

TEST(Emphasis, SpansCarryPositionsAndMarkers) {
  EXPECT_EQ(emphasisSpans(u"*a _b_ c*"),
            (std::vector<EmphasisSpan>{{0, 9, u'*', u'*'}, {3, 6, u'_', u'_'}}));
  EXPECT_EQ(emphasisSpans(u"x\n_y_ *z*"),
            (std::vector<EmphasisSpan>{{2, 5, u'_', u'_'}, {6, 9, u'*', u'*'}}));
  EXPECT_TRUE(emphasisSpans(u"").empty());
}

TEST(Emphasis, ParsesAnyStringInLinearTime) {
  // Long runs of markers and backslashes stay literal and cost one pass.
  std::u16string text(200000, u'*');
  text += std::u16string(200001, u'\\') + u"*a*";
  EXPECT_EQ(emphasisSpans(text).size(), 0U);
  std::u16string many;
  for (int i = 0; i < 50000; ++i) many += u"*a* ";
  EXPECT_EQ(emphasisSpans(many).size(), 50000U);
}

TEST(EditorRuns, KeepMarkersVisibleAsTheirOwnKind) {
  using K = EditorRunKind;
  EXPECT_EQ(editorRuns(u"a *b _c_* \\*"), (std::vector<EditorRun>{{{0, 2}, K::kPlain},
                                                                  {{2, 3}, K::kMarker},
                                                                  {{3, 5}, K::kItalic},
                                                                  {{5, 6}, K::kMarker},
                                                                  {{6, 7}, K::kItalic},
                                                                  {{7, 9}, K::kMarker},
                                                                  {{9, 12}, K::kPlain}}));
  EXPECT_TRUE(editorRuns(u"").empty());
}

TEST(IsBreakLine, RecognisesTheLineHoldingThePosition) {
  const std::u16string text = u"a\n* * *\n  ___\t\n**\n*_*";  // mixed markers too
  EXPECT_FALSE(isBreakLine(text, 0));
  EXPECT_TRUE(isBreakLine(text, 3));
  EXPECT_TRUE(isBreakLine(text, 9));
  EXPECT_FALSE(isBreakLine(text, 15));
  EXPECT_TRUE(isBreakLine(text, 19));
  EXPECT_TRUE(isBreakLine(text, 1000));  // clamped to the last line
  EXPECT_FALSE(isBreakLine(u"**a", 1));
}

TEST(LineKinds, HeadingDialogueQuoteAndCommentSection) {
  EXPECT_TRUE(isHeadingLine(u"# Title"));
  EXPECT_TRUE(isHeadingLine(u"###### Six"));
  EXPECT_FALSE(isHeadingLine(u"####### Seven"));
  EXPECT_FALSE(isHeadingLine(u"#Tag"));
  EXPECT_TRUE(isDialogueLine(u"  \u2014 Oui.", "fr"));
  EXPECT_TRUE(isDialogueLine(u"\u2013 Yes.", "en"));
  EXPECT_TRUE(isDialogueLine(u"\u201CYes,\u201D she said.", "en"));
  EXPECT_TRUE(isDialogueLine(u"\u201ENein\u201C", "de"));
  EXPECT_TRUE(isDialogueLine(u"\u00AB Oui \u00BB", "pt"));
  EXPECT_FALSE(isDialogueLine(u"\u00AB Oui \u00BB", "en"));
  EXPECT_TRUE(isQuoteLine(u"  > quoted"));
  EXPECT_FALSE(isQuoteLine(u">quoted"));
  EXPECT_TRUE(isCommentSectionLine(u"  # Commentaires "));
  EXPECT_FALSE(isCommentSectionLine(u"# Commentaire"));
}

}  // namespace
}  // namespace velisk::model
