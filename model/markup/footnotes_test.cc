// Footnotes and comments: extraction of referenced definitions, stripping of
// comments, and comment-only scenes.
#include <gtest/gtest.h>

#include "markup/test_util.h"
#include "model/markup.h"

namespace velisk::model {
namespace {

using testing::u16;
using testing::u8;

// Checks how footnotes and comments are taken out of scene markup: extractFootnotes returns the
// remaining body, the notes, and the labels that lack a definition or a reference, while
// stripComments and isCommentOnly act on the comment kind alone. A label such as "c2" marks a
// comment and "1" a note. Expected texts are compared as UTF-8.
TEST(ExtractFootnotes, MovesReferencedDefinitionsOutOfTheBody) {
  const FootnoteExtraction x =
      extractFootnotes(u16("Text[^1] and[^c2] and[^9].\n"
                           "[^1]: First note\n"
                           "  continued here\n"
                           "\n"
                           "  still the first\n"
                           "[^c2]:\tA comment\n"
                           "[^7]: Never referenced\n"
                           "After.\n"
                           "  not a continuation\n"
                           "\n"));
  // An indented line after a blank one still belongs to [^1] and leaves the body with it, whereas
  // the indented line after "After." follows prose and stays. The unreferenced definition of 7
  // stays too.
  EXPECT_EQ(u8(x.body),
            "Text[^1] and[^c2] and[^9].\n\n[^7]: Never referenced\nAfter.\n  not a continuation\n");
  ASSERT_EQ(x.notes.size(), 2U);
  EXPECT_EQ(x.notes[0],
            (Footnote{u"1", FootnoteKind::kNote, u"First note continued here still the first"}));
  EXPECT_EQ(x.notes[1], (Footnote{u"c2", FootnoteKind::kComment, u"A comment"}));
  // 9 is referenced but not defined; 7 is the reverse.
  EXPECT_EQ(u8(x.danglingRefs), (std::vector<std::string>{"9"}));
  EXPECT_EQ(u8(x.orphanDefs), (std::vector<std::string>{"7"}));
  EXPECT_EQ(footnoteKindName(FootnoteKind::kComment), "comment");
}

TEST(ExtractFootnotes, LaterDefinitionReplacesAndCommentSectionIsCut) {
  // Label 1 is defined twice, the second time under the comment section heading. The later text
  // wins, and the heading leaves the body along with both definitions.
  const FootnoteExtraction x = extractFootnotes(u"A[^1]\n[^1]: old\n# Commentaires\n[^1]: new\n\n");
  EXPECT_EQ(u8(x.body), "A[^1]\n");
  ASSERT_EQ(x.notes.size(), 1U);
  EXPECT_EQ(u8(x.notes[0].text), "new");
  EXPECT_EQ(u8(extractFootnotes(u"Plain").body), "Plain");
  EXPECT_EQ(u8(extractFootnotes(u"\n\n").body), "");
}

TEST(StripComments, RemovesCommentReferencesAndDefinitions) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  // Note references survive. Removing a comment takes its continuation lines along, the section
  // heading goes too, and the run of blank lines between A and B shrinks to one.
  const Case cases[] = {
      {"No comments[^1].", "No comments[^1]."},
      {"Text[^c1] here.\n[^c1]: a comment\n  more of it\nNext[^1]\n", "Text here.\nNext[^1]\n"},
      {"A\n\n\n\nB[^c3]\n\n# Commentaires\n\n[^c3]: x\n", "A\n\nB\n"},
      {"[^c1]: only\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(u8(stripComments(u16(c.text))), c.stripped) << c.text;
}

TEST(IsCommentOnly, NeedsACommentFirstAndNothingElse) {
  EXPECT_TRUE(isCommentOnly(u"[^c1]: a comment"));
  // Leading blank lines, continuation lines and further comments are accepted; prose after the
  // comment, as in the next case, is not.
  EXPECT_TRUE(isCommentOnly(u"  \n[^c1]: a\n  b\n[^c2]: c\n"));
  EXPECT_FALSE(isCommentOnly(u"[^c1]: a\nProse"));
  EXPECT_FALSE(isCommentOnly(u"[^1]: a note"));
  EXPECT_FALSE(isCommentOnly(u""));
}

}  // namespace
}  // namespace velisk::model
