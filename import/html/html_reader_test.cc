// The HTML reader's rules: the tokenizer, references, styling, the block
// clean-up and the Markdown it writes.
#include <gtest/gtest.h>

#include "import/html.h"
#include "import/tags.h"

namespace velisk::import {
namespace {

// Checks the HTML reader layer by layer, with literal markup in each test and no shared state.
// Reference decoding and TagScanner are called directly, readHtml is judged by the blocks, title
// and note number it returns, and htmlToMarkdown by the finished text after clean-up. Heading
// levels differ between these layers: a block keeps the level of its tag, while the Markdown
// shifts the smallest level to 1. The last test feeds floods of markup whose cost must grow in
// step with their length.
TEST(HtmlReader, DecodesReferences) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"a&amp;b", "a&b"},
           {"&eacute;&Eacute;&OElig;", "éÉŒ"},
           {"x&nbsp;y&shy;z", "x yz"},
           {"&#233;&#xE9;&#160;", "éé "},
           {"&#0;&#x110000;&#xZZ;", ""},
           {"&unknown; & alone", "&unknown; & alone"},
       }) {
    EXPECT_EQ(decodeHtmlEntities(c.in), c.out) << c.in;
  }
}

TEST(HtmlReader, TokenizerPassesOverCommentsAndKeepsQuotedAngles) {
  TagScanner scanner("<!-- <p> --><a title=\"x > y\" href='z'>t</a><![CDATA[no]]><?pi?>");
  Token token;
  ASSERT_TRUE(scanner.next(token));
  EXPECT_EQ(token.kind, TokenKind::kOpen);
  EXPECT_EQ(token.name, "a");
  // The scanner hands attributes over raw and the lookup ignores case, so "TITLE" finds title; the
  // ">" inside its quotes has not ended the tag.
  EXPECT_EQ(attribute(token.attributes, "TITLE"), "x > y");
  EXPECT_EQ(attribute(token.attributes, "href"), "z");
  ASSERT_TRUE(scanner.next(token));
  EXPECT_EQ(token.text, "t");
  ASSERT_TRUE(scanner.next(token));
  EXPECT_EQ(token.kind, TokenKind::kClose);
  // The CDATA section and the instruction after the closing tag yield no token, so the scanner
  // runs straight to the end.
  EXPECT_FALSE(scanner.next(token));
}

TEST(HtmlReader, StylingIsInheritedAndOverridden) {
  HtmlDocument doc = readHtml(
      "<p>a <span style=\"font-weight: 700\">bold</span> and "
      "<span style='text-decoration: underline'>under</span> "
      "<em>it <span style=\"font-style:normal\">up</span></em></p>");
  ASSERT_EQ(doc.blocks.size(), 1u);
  // Underline is written as italics, and the unstyled blank between the span and the em does not
  // split them: both runs share one pair of stars. The inner font-style:normal switches off what
  // the em set, leaving "up" outside.
  EXPECT_EQ(doc.blocks[0].text, "a **bold** and *under it* up");
}

TEST(HtmlReader, SkipsFramesScriptsAndCaptions) {
  HtmlDocument doc = readHtml(
      "<html><head><title> My  Book </title><style>p{}</style></head><body>"
      "<section class=\"pg-boilerplate x\"><p>licence</p></section>"
      "<script>if (a<b) {}</script>"
      "<h2>Chapter 1<span class=\"caption-x\">skip</span></h2><p>Text<br>next</p>"
      "<div id=\"pg-footer\"><p>end</p></div></body></html>");
  EXPECT_EQ(doc.title, "My Book");
  ASSERT_EQ(doc.blocks.size(), 2u);
  // The span with the caption class takes its text out of the heading, and the level stays 2
  // because readHtml maps no levels.
  EXPECT_EQ(doc.blocks[0], (HtmlBlock{true, 2, "Chapter 1"}));
  EXPECT_EQ(doc.blocks[1].text, "Text\nnext");
}

// Marked footnotes become numbered references with their definitions; a
// reference to a note elsewhere keeps its text, an aside nobody calls stays
// where it stands, and a note loses the mark it opens with.
TEST(HtmlReader, MarkedFootnotesBecomeReferencesAndDefinitions) {
  HtmlDocument doc = readHtml(
      "<h1>One<a epub:type=\"noteref\" href=\"#n9\">9</a></h1><p>man,<a epub:type=\"noteref\" "
      "href=\"#n1\">*</a> <em>it</em> went"
      "<a role=\"doc-noteref\" href=\"#n2\">2</a> on<a epub:type=\"noteref\" "
      "href=\"b.xhtml#x\">3</a> \x01.</p><p>Again<a epub:type=\"noteref\" href=\"#n1\">*</a></p>"
      "<div role=\"note\" id=\"tip\">Tip.</div><aside epub:type=\"footnote\" id=\"z\">Z.</aside>"
      "<h1>Notes</h1><aside epub:type=\"footnote\" id=\"n1\"><p><a role=\"doc-backlink\" "
      "href=\"#r\">^</a> A *starred*</p><p><em>note</em>.</p></aside><ol><li id=\"n2\" "
      "role=\"doc-endnote\">2. End.</li><li id=\"n9\" role=\"doc-endnote\">Unused.</li></ol>",
      4);
  std::vector<std::string> texts;
  for (const HtmlBlock& b : doc.blocks) texts.push_back(b.text);
  // Numbers follow the first call in the text: n1 takes 4, n2 takes 5, and the second call of n1
  // reuses 4. The call in the heading is dropped, so n9 gets no number and its note stays an
  // ordinary paragraph. The two paragraphs of n1 join into one definition, its typed stars
  // escaped.
  EXPECT_EQ(texts, (std::vector<std::string>{"One", "man,[^4] *it* went[^5] on3 .", "Again[^4]",
                                             "Tip.", "Z.", "Notes", "Unused.",
                                             "[^4]: A \\*starred\\* *note*.", "[^5]: End."}));
  EXPECT_EQ(doc.nextNote, 6);
}

TEST(HtmlReader, AHeadLeftOpenEndsAtTheBody) {
  HtmlDocument doc = readHtml("<html><head><title>T</title><body><p>Text");
  EXPECT_EQ(doc.title, "T");
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].text, "Text");
}

TEST(HtmlReader, CleanUpOfContentsAndMergedHeadings) {
  // A contents run of five headings, then the first chapter: only its heading stays.
  HtmlMarkdown toc = htmlToMarkdown(
      "<h2>Chapter 1</h2><h2>Chapter 2</h2><h2>Chapter 3</h2><h2>Chapter 4</h2>"
      "<h2>Chapter 1</h2><p>It began.</p>");
  EXPECT_EQ(toc.md, "# Chapter 1\n\nIt began.\n");
  EXPECT_EQ(toc.headings, 1);
  HtmlMarkdown merged = htmlToMarkdown("<h2>Chapter 3</h2><h3>The Storm</h3><p>Rain.</p>");
  EXPECT_EQ(merged.md, "# Chapter 3 — The Storm\n\nRain.\n");
  HtmlMarkdown contents = htmlToMarkdown("<h1>Table of Contents.</h1><p>x</p>");
  // The full stop after "Contents" does not hide the heading from the check; its text stays as a
  // paragraph.
  EXPECT_EQ(contents.headings, 0);
  EXPECT_EQ(contents.md, "Table of Contents.\n\nx\n");
}

TEST(HtmlReader, LoneFirstHeadingIsTheTitle) {
  HtmlMarkdown md = htmlToMarkdown("<h1>The Book</h1><h2>One</h2><p>a</p><h2>Two</h2><p>b</p>");
  EXPECT_EQ(md.title, "The Book");
  // The title leaves the text, so the h2 headings are the smallest level left and become "#".
  EXPECT_EQ(md.md, "# One\n\na\n\n# Two\n\nb\n");
  EXPECT_EQ(md.headings, 2);
}

TEST(HtmlReader, FrontMatterOnlyBeforeLabelledChapters) {
  HtmlMarkdown book =
      htmlToMarkdown("<p>For my mother.</p><h2>Chapter 1</h2><p>" + std::string(200, 'a') +
                         " b c d e f</p><h2>Chapter 2</h2><p>g h i j k</p>",
                     "Front matter");
  EXPECT_TRUE(book.md.starts_with("# Front matter\n\nFor my mother.\n\n# Chapter 1\n")) << book.md;
  // The letters of a dictionary: C reads like a Roman numeral, A and B stay.
  HtmlMarkdown dictionary = htmlToMarkdown(
      "<h2>A</h2><p>abacus</p><h2>B</h2><p>bee</p><h2>C</h2><p>cat cow</p><h2>E</h2>"
      "<p>eel egg</p><h2>F</h2><p>fig fox few</p>");
  // Had A and B been taken for front matter, their headings would be gone and the count would fall
  // below five.
  EXPECT_EQ(dictionary.headings, 5);
  EXPECT_TRUE(dictionary.md.starts_with("# A\n\nabacus\n")) << dictionary.md;
}

TEST(HtmlReader, LossCounts) {
  LossCounts counts = htmlLossCounts("<IMG src=a><img/><table><tr><td>x</td></tr></table>");
  EXPECT_EQ(counts[std::string(kLossImages)], 2);
  EXPECT_EQ(counts[std::string(kLossTableLayout)], 1);
}

TEST(HtmlReader, StrayClosingTagsAndDeepNestingStayLinear) {
  std::string html = "<p>start";
  // None of these closing tags has a span to close, so they must change nothing; the spans opened
  // below end with the text.
  for (int i = 0; i < 1000000; ++i) html += "</span>";
  for (int i = 0; i < 200000; ++i) html += "<span>";
  html += "end";
  HtmlDocument doc = readHtml(html);
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].text, "startend");
  // Floods that would make a scanner that searches ahead quadratic.
  for (std::string flood :
       {std::string(1000000, '&'), std::string(1000000, '<'), "<p " + std::string(1000000, '"'),
        "<!--" + std::string(1000000, '-'), "<script>" + std::string(1000000, '<') + "</scrip"}) {
    HtmlDocument read = readHtml(flood);
    EXPECT_LE(read.blocks.size(), 1u);
  }
}

}  // namespace
}  // namespace velisk::import
