// Writing markup from imported styled runs: the written text, and that it parses
// back to the runs' styling.
#include <gtest/gtest.h>

#include "markup/test_util.h"
#include "model/markup.h"

namespace velisk::model {
namespace {

using testing::u16;
using testing::u8;

// Checks the markup written for imported styled runs, which the small helpers here build from
// UTF-8 text. The first two tests compare the exact output for italic and bold runs; the last one
// parses the output with styledRuns and compares the italic text with what went in.
ImportedRun plain(const char* t) { return {u16(t), false, false}; }
ImportedRun italic(const char* t) { return {u16(t), true, false}; }
ImportedRun bold(const char* t, bool alsoItalic = false) { return {u16(t), alsoItalic, true}; }

struct Case {
  std::vector<ImportedRun> runs;
  const char* markup;
};

TEST(MarkupFromRuns, WritesItalicAndEscapes) {
  // A "*" or "_" is escaped where it could act as a marker: not between spaces, inside a word such
  // as snake_case, or on a break line. Spaces at the edges of an italic run move outside its
  // markers, a line feed splits the run, and neighbouring italic runs share one pair.
  const Case cases[] = {
      {{plain("un"), italic("deux"), plain("trois")}, "un*deux*trois"},
      {{plain("a*b")}, "a\\*b"},
      {{plain("snake_case and 5 * 3 and _x_")}, "snake_case and 5 * 3 and \\_x\\_"},
      {{plain("***\n* * *")}, "***\n* * *"},
      {{plain("see "), italic(" this "), plain(".")}, "see  *this* ."},
      {{italic("two\nlines")}, "*two*\n*lines*"},
      {{italic("*star*")}, "*\\*star\\**"},
      {{plain("a_"), italic("b")}, "a\\_*b*"},
      {{italic("   "), plain("x")}, "   x"},
      {{plain("A"), italic("a"), italic("b"), plain("")}, "A*ab*"},
      // An italic "_" after "z*" cannot open: it is written plain.
      {{plain("x"), italic("y"), plain("z"), italic("_"), plain("\\")}, "x*y*z\\_\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(u8(markupFromRuns(c.runs)), c.markup) << c.markup;
}

TEST(MarkupFromRuns, WritesBoldAroundItalic) {
  // Italic that touches the edge of a bold group is written with "_", which keeps its markers
  // distinct from "**". As with italic, edge spaces move outside and a line feed ends the bold.
  const Case cases[] = {
      {{bold("word", true)}, "**_word_**"},
      {{plain("a "), bold("strong"), plain(" b")}, "a **strong** b"},
      {{bold("x "), plain("y")}, "**x** y"},
      {{bold("one\ntwo")}, "**one**\n**two**"},
      {{plain("a"), bold("b"), plain("c")}, "a**b**c"},
      {{plain("a"), bold("(b)")}, "a(b)"},  // "**(" after a letter would not open
      {{bold("very "), bold("much", true)}, "**very _much_**"},
  };
  for (const auto& c : cases) EXPECT_EQ(u8(markupFromRuns(c.runs)), c.markup) << c.markup;
}

TEST(MarkupFromRuns, ParsesBackToTheSameItalic) {
  // These inputs put underscores inside an italic word, make a lone "*" italic, and set italic
  // runs apart by just a space or a line feed.
  const std::vector<std::vector<ImportedRun>> inputs = {
      {plain("He said "), italic("no"), plain(", then "), italic("yes_or_no"), plain(".")},
      {italic("(aside)"), plain(" and "), italic("*"), plain(" end")},
      {italic("a"), plain(" "), italic("b"), plain("\n"), italic("c d")},
  };
  for (const auto& runs : inputs) {
    // Italic texts are joined before comparing, so the parser may split runs differently from the
    // input without failing the test.
    std::u16string expectedItalic;
    for (const ImportedRun& r : runs) {
      if (r.italic) expectedItalic += r.text;
    }
    const std::u16string markup = markupFromRuns(runs);
    std::u16string gotItalic;
    for (const StyledRun& r : styledRuns(markup)) {
      if (r.em) gotItalic += r.text;
    }
    EXPECT_EQ(u8(gotItalic), u8(expectedItalic)) << u8(markup);
  }
}

}  // namespace
}  // namespace velisk::model
