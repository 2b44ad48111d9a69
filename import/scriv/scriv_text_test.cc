// A binder document's text: footnotes split, resolved and renumbered across
// documents, comments as notes or footnotes, document notes appended.
#include <gtest/gtest.h>

#include "import/rtf.h"
#include "import/scriv.h"

namespace velisk::import {
namespace {

// Checks the finished markup of single documents and the footnote counter that runs on between
// them. Content comes either from converted RTF or written directly with the inline marks, and the
// whole output is compared, blank lines included.
TEST(ScrivText, FootnotesNumberedAcrossDocuments) {
  int counter = 0;
  std::string first =
      scrivDocumentText(rtfToMarkdown(R"({\rtf1 One{\footnote first}.})"), "", {}, counter);
  // The same counter goes in again, so this note becomes 2 although it is the first of its own
  // document.
  std::string second =
      scrivDocumentText(rtfToMarkdown(R"({\rtf1 Two{\footnote second}.})"), "", {}, counter);
  EXPECT_EQ(first, "One[^1].\n\n[^1]: first");
  EXPECT_EQ(second, "Two[^2].\n\n[^2]: second");
  EXPECT_EQ(counter, 2);
}

TEST(ScrivText, Cases) {
  using Comments = std::map<std::string, ScrivComment>;
  struct Case {
    const char* name;
    const char* content;
    const char* notes;
    Comments comments;
    const char* markup;
  };
  const Case cases[] = {
      {"inline footnotes joined and numbered",
       "A{\\Scrv_fn=one\\end_Scrv_fn}{\\Scrv_fn= more\\end_Scrv_fn} b",
       "",
       {},
       "A[^1] b\n\n[^1]: one more"},
      {"comment after its word",
       "A word[[scrivcmt:C1]] here",
       "",
       {{"C1", {"a remark", false}}},
       "A word %%a remark%% here"},
      {"footnote comment, notes, an unanchored comment",
       "Text[[scrivcmt:F1]].",
       "  my notes ",
       {{"F1", {"a linked note", true}}, {"Z9", {"never anchored", false}}},
       "Text[^1].\n\n%%my notes%%\n\n%%never anchored%%\n\n[^1]: a linked note"},
      {"unknown anchor dropped", "X[[scrivcmt:nope]]", "", {}, "X"},
      {"existing definitions first, renumbered by reference order",
       "B[^2] A[^1]\n\n[^1]: first\n  more\n\n[^2]: second",
       "",
       {},
       "B[^1] A[^2]\n\n[^2]: first\n  more\n\n[^1]: second"},
  };
  for (const Case& c : cases) {
    // Starts over for each case, so the expected numbers begin at 1 whatever ran before.
    int counter = 0;
    EXPECT_EQ(scrivDocumentText(c.content, c.notes, c.comments, counter), c.markup) << c.name;
  }
}

TEST(ScrivText, HugeLabelsNeverThrow) {
  int counter = 0;
  // Eleven and ten digits are both more than a marker may have, so the labels stay plain text and
  // are not turned into numbers.
  std::string text = scrivDocumentText("A[^99999999999]\n\n[^4294967296]: x", "", {}, counter);
  EXPECT_FALSE(text.empty());
}

}  // namespace
}  // namespace velisk::import
