// Import Markdown: front matter, the book title, soft breaks, the tree, the
// outline, one folder per file and meta by title.
#include "import/markdown.h"

#include <gtest/gtest.h>

namespace velisk::import {
namespace {

// A tree as one line: folders "T[...]", docs "T{text}".
std::string shape(const std::vector<ImportNode>& nodes) {
  // The blank check on out doubles as the test for the first node. Since every node adds brackets
  // or braces, out is never empty after one, even when the title is, as in "{Intro}, {More}".
  std::string out;
  for (const ImportNode& n : nodes) {
    if (!out.empty()) out += ", ";
    out += n.title;
    // A folder shows its children and not its own text, so text under a folder heading has to turn
    // up as an untitled child to be seen: "Part[{part text}, Chapter{c}]".
    out += n.isFolder() ? "[" + shape(n.children) + "]" : "{" + n.text + "}";
  }
  return out;
}

// The first case loses "# My Novel" because a heading directly followed by another one of its
// level is taken as the book title. A heading needs a blank after its marks, so "#NoSpace" stays
// text, while "# " alone opens an untitled doc. Front matter needs the blank after the colon too:
// "title:Book" keeps the whole block as text. Closing marks as in "# A ##" are dropped, and a "#"
// line inside a code fence is no heading.
TEST(Markdown, BuildsTheTree) {
  struct Case {
    std::string text, tree;
  };
  std::vector<Case> cases = {
      {"# My Novel\n\n# Part One\n\ntext\n", "Part One{text}"},
      {"Intro\n\f\nMore\n# H\nbody\n", "{Intro}, {More}, H{body}"},
      {"# H\na\n \f \nb\n", "H{a\n\nb}"},
      {"# Part\npart text\n## Chapter\nc\n", "Part[{part text}, Chapter{c}]"},
      {"# \ntext\n", "{text}"},
      {"#NoSpace\n", "{#NoSpace}"},
      {"---\ntitle: Book\n---\n# A\nx\n", "A{x}"},
      {"---\ntitle:Book\n---\n# A\n", "{---\ntitle:Book\n---}, A{}"},
      {"# A\n## B\n### C\n# D\n", "A[B[C{}]], D{}"},
      {"line one\nline two\n\n\n# H\n", "{line one\nline two}, H{}"},
      {"# A ##\n```\n# a shell comment\n```\n", "A{```\n# a shell comment\n```}"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(fromMarkdown(c.text).nodes), c.tree) << c.text;
}

// Readers write every definition after the last chapter: each follows its
// reference into its chapter, and the comments section is no chapter.
TEST(Markdown, PutsNotesInTheChapterThatCallsThem) {
  struct Case {
    std::string text, tree;
  };
  // In the second case the indented " second" travels with its definition across the blank line
  // between them. In the third, the footnote lands before the comment although c1 is referenced
  // first. The last shows that a definition nobody references stays where it was.
  std::vector<Case> cases = {
      {"# A\na[^1]\n# B\nb[^2]\n\n[^1]: one\n\n[^2]: two\n",
       "A{a[^1]\n\n[^1]: one}, B{b[^2]\n\n[^2]: two}"},
      {"# A\na[^c0]\n# B\nb\n\n# Commentaires\n[^c0]: [Ann] first\n\n second\n",
       "A{a[^c0]\n\n# Commentaires\n\n[^c0]: [Ann] first\n\n second}, B{b}"},
      {"# A\na[^c1] a[^1]\n# B\nb\n\n[^1]: one\n\n# Commentaires\n[^c1]: c\n",
       "A{a[^c1] a[^1]\n\n[^1]: one\n\n# Commentaires\n\n[^c1]: c}, B{b}"},
      {"# A\n[^9]: kept\n# B\nb\n", "A{[^9]: kept}, B{b}"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(fromMarkdown(c.text).nodes), c.tree) << c.text;
  // The outline has to skip the comments section as the tree does: the text holds three "# "
  // lines, yet only A and B count.
  MarkdownOutline outline = markdownOutline(cases[1].text);
  EXPECT_EQ(outline.titles, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(outline.docCount, 2);
}

// Extra dashes at the comment marks go, a line break inside becomes a space, and an empty comment
// vanishes. A comment that already holds "%%" is left alone, since its own marks would end the
// note early. Comments in code spans and fences, and one that never closes, also stay as written.
TEST(Markdown, HtmlCommentsBecomeNotesOutsideCode) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"<!---Meet Hal--->He sat.", "%%Meet Hal%%He sat."},
           {"a <!-- two\nlines --> b", "a %%two lines%% b"},
           {"a<!---->b <!-- %%x%% -->", "ab <!-- %%x%% -->"},
           {"`<!-- code -->` <!-- c -->", "`<!-- code -->` %%c%%"},
           {"```\n<!-- fenced -->\n```\n<!-- after -->", "```\n<!-- fenced -->\n```\n%%after%%"},
           {"open <!-- never closed", "open <!-- never closed"},
       }) {
    EXPECT_EQ(htmlCommentsAsNotes(c.in), c.out) << c.in;
  }
}

TEST(Markdown, SplitsFrontMatterAndBookTitle) {
  // The "..." line closes the block as well as "---" does, and the indented "nested" line is not
  // taken as a key.
  FrontMatter fm =
      splitMarkdownFrontmatter("---\ntitle: The Book\nauthor: Me\n  nested: x\n...\nbody");
  EXPECT_EQ(fm.meta.at("title"), "The Book");
  EXPECT_EQ(fm.meta.at("author"), "Me");
  EXPECT_EQ(fm.meta.count("nested"), 0u);
  EXPECT_EQ(fm.body, "body");
  EXPECT_TRUE(splitMarkdownFrontmatter("---\ntitle:Foo\n---\n").meta.empty());
  EXPECT_TRUE(splitMarkdownFrontmatter("---\nno close: here\n").meta.empty());

  BookTitle bt = splitMarkdownTitle("\n# My Novel\n\n# Part One\ntext");
  EXPECT_EQ(bt.title, "My Novel");
  EXPECT_EQ(bt.body, "# Part One\ntext");
  // Text between the first heading and the next makes the first an ordinary chapter, so there is
  // no title.
  EXPECT_FALSE(splitMarkdownTitle("# One\ntext\n# Two").title);
}

TEST(Markdown, UnwrapsSoftBreaksOnly) {
  struct Case {
    std::string in, out;
  };
  // Two trailing spaces or a backslash mark a hard break and are kept. As in CommonMark, a
  // numbered item interrupts a paragraph only when it starts at 1, so "2. next" is joined and "1.
  // first" is not.
  std::vector<Case> cases = {
      {"one\ntwo", "one two"},
      {"one  \ntwo", "one  \ntwo"},
      {"one\\\ntwo", "one\\\ntwo"},
      {"para\n2. next", "para 2. next"},
      {"para\n1. first", "para\n1. first"},
      {"- item\nmore", "- item\nmore"},
      {"> quote\nmore", "> quote\nmore"},
      {"```\na\nb\n```\nc\nd", "```\na\nb\n```\nc d"},
      {"text\n# Heading\nx\ny", "text\n# Heading\nx y"},
      {"a\n[^1]: note\nb", "a\n[^1]: note\nb"},
      {"a\n* * *\nb", "a\n* * *\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(unwrapSoftBreaks(c.in), c.out) << c.in;
}

TEST(Markdown, OutlinesTitlesAndDocs) {
  MarkdownOutline o = markdownOutline("intro\n# Part\npart text\n## Chapter\nc\n# Empty\n");
  EXPECT_EQ(o.titles, (std::vector<std::string>{"Part", "Chapter", "Empty"}));
  EXPECT_EQ(o.docCount, 4);  // intro, part text, Chapter, Empty
  // The outline and the tree must agree on the same text; the cast only makes the signed count
  // comparable with the size.
  EXPECT_EQ(static_cast<std::size_t>(o.docCount),
            docCount(fromMarkdown("intro\n# Part\npart text\n## Chapter\nc\n# Empty\n").nodes));
}

TEST(Markdown, MakesOneFolderPerFile) {
  ImportTree tree = fromMarkdownFiles(
      {{"Chapter 1.md", "# Scene\ntext"}, {"notes.txt", "plain"}, {".hidden", "x"}});
  // Unlike titles made by titleFromFileName, these keep their case: "notes" is not raised to
  // "Notes". A name with only a leading dot is kept whole.
  EXPECT_EQ(shape(tree.nodes), "Chapter 1[Scene{text}], notes[{plain}], .hidden[{x}]");
}

TEST(Markdown, MakesOneSceneOfEachFileOfAFolder) {
  // The third field is the folder path, and ch3 rejoins the "Part 1" that ch1 opened, after
  // Drafts. The opening "# " heading gives the title, otherwise the file name does; the front
  // matter title "x" is not used, and "## later" stays in the text.
  ImportTree tree =
      filesAsScenes({{"a.md", "---\ntitle: x\n---\nplain\n", ""},
                     {"ch1.md", "\n# The Arrival\n\nShe came.\n\n## later\n", "Part 1"},
                     {"ch2.txt", "Two.", "Part 1/Drafts"},
                     {"ch3.md", "Three.", "Part 1"}});
  EXPECT_EQ(shape(tree.nodes),
            "a{plain}, Part 1[The Arrival{She came.\n\n## later}, Drafts[ch2{Two.}], ch3{Three.}]");
}

TEST(Markdown, AppliesMetaByTitleInTreeOrder) {
  ImportTree tree = fromMarkdown("# A\ntext\n# B\n## A\n# A\n");
  NodeMetaEntry first{"A", {}}, second{"A", {}}, missing{"Z", {}}, empty{"B", {}};
  first.meta.synopsis = "one";
  second.meta.synopsis = "two";
  missing.meta.synopsis = "none";
  // Entries are matched in order, parents before children: the first A takes the root A, the
  // second the A under B, and the last A gets none. Z matches nothing without holding up the
  // entries after it, and the entry for B sets nothing because its meta is empty.
  withNodeMeta(tree, {first, missing, empty, second});
  ASSERT_TRUE(tree.nodes[0].meta);
  EXPECT_EQ(tree.nodes[0].meta->synopsis, "one");
  EXPECT_FALSE(tree.nodes[1].meta);
  EXPECT_EQ(tree.nodes[1].children[0].meta->synopsis, "two");
  EXPECT_FALSE(tree.nodes[2].meta);

  auto opening = openingMeta("  # Opening pages\ntext", "Opening pages");
  // Asserted rather than expected, because the next line indexes the first entry.
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_EQ(opening[0].meta.role, "front-matter");
  EXPECT_TRUE(openingMeta("text\n# Opening pages", "Opening pages").empty());
}

}  // namespace
}  // namespace velisk::import
