// Plain-text chapters, the Project Gutenberg frame, and screenplays.
#include "import/plain.h"

#include <gtest/gtest.h>

#include "import/markdown.h"

namespace velisk::import {
namespace {

// Runs the conversion and the outline together, so the expected titles include the heading added
// for text ahead of the first chapter.
std::vector<std::string> headingsOf(const std::string& text) {
  return markdownOutline(plainTextToMarkdown(text).md).titles;
}

using Titles = std::vector<std::string>;

TEST(Plain, FindsChapterLines) {
  struct Case {
    std::string text;
    Titles titles;
  };
  // In the second case the run 1, 2, 3, 1 is contents, and its last entry is the real first
  // chapter. In the third, two chapters with no text between them leave no headings. Two Roman
  // numerals stay below the minimum of three.
  std::vector<Case> cases = {
      {"My Book\n\nCHAPTER I\n\nText one.\n\nCHAPTER II\n\nText two.\n",
       {"Front matter", "CHAPTER I", "CHAPTER II"}},
      {"Chapter 1\n\nChapter 2\n\nChapter 3\n\nChapter 1\n\nText.\n\nChapter 2\n\nText.\n\n"
       "Chapter 3\n\nText.\n",
       {"Front matter", "Chapter 1", "Chapter 2", "Chapter 3"}},
      {"Chapter 1\n\nChapter 2\n\nText after both.\n", {}},
      {"I\n\nText.\n\nII\n\nText.\n", {}},
      {"I\n\nText.\n\nII\n\nText.\n\nIII\n\nText.\n", {"I", "II", "III"}},
      {"C\n\nCat.\n\nD\n\nDog.\n\nI\n\nIdea.\n\nM\n\nMind.\n", {}},  // a dictionary's letters
      {"Chapter 1\n\nThe Arrival\n\nIt rained.\n", {"Chapter 1 — The Arrival"}},
      {"Chapter 1\n\nIt rained all day.\n\nChapter 2\n\nStill.\n", {"Chapter 1", "Chapter 2"}},
      {"Chapter 1\nIn which it rains\n\nText.\n\nChapter 2\n\nMore.\n",
       {"Chapter 1 In which it rains", "Chapter 2"}},
      {"no chapters here\n\njust text\n", {}},
  };
  // The input is printed on failure, since the cases have no names.
  for (const Case& c : cases) EXPECT_EQ(headingsOf(c.text), c.titles) << c.text;
}

TEST(Plain, PutsChaptersUnderParts) {
  PlainMarkdown md = plainTextToMarkdown(
      "Part One\n\nChapter 1\n\nText.\n\nChapter 2\n\nText.\n\nPart Two\n\nChapter 3\n\nText.\n");
  // Two parts and three chapters. "Part One" and "Chapter 1" stand together, but a run with one
  // entry that is not a part is no contents list.
  EXPECT_EQ(md.headings, 5);
  EXPECT_EQ(md.md,
            "# Part One\n\n## Chapter 1\n\nText.\n\n## Chapter 2\n\nText.\n\n# Part Two\n\n"
            "## Chapter 3\n\nText.\n");
}

TEST(Plain, KeepsFormFeedsOnlyWithoutChapters) {
  EXPECT_EQ(plainTextToMarkdown("a\n\f\nb\n").md, "a\n\f\nb\n");
  EXPECT_EQ(plainTextToMarkdown("Chapter 1\n\nA.\n\f\nChapter 2\n\nB.\n").md,
            "# Chapter 1\n\nA.\n\n# Chapter 2\n\nB.\n");
  // The mark goes to "b", the first paragraph after the form feed, and does not carry on to "c".
  auto units = plainUnits("a\n\f\nb\n\nc");
  ASSERT_EQ(units.size(), 3u);
  EXPECT_TRUE(units[1].pageBreakBefore);
  EXPECT_FALSE(units[2].pageBreakBefore);
}

TEST(Plain, StripsTheGutenbergFrame) {
  // Covers "\r\n" endings, blanks after the title and text below the END line.
  std::string book =
      "The Project Gutenberg eBook\r\nTitle: A Book  \r\n\r\n*** START OF THE PROJECT GUTENBERG "
      "EBOOK A BOOK ***\r\nInside.\r\n*** END OF THE PROJECT GUTENBERG EBOOK A BOOK "
      "***\r\nLicence.";
  PlainMarkdown md = plainTextToMarkdown(book);
  EXPECT_TRUE(md.gutenberg);
  EXPECT_EQ(md.title, "A Book");
  EXPECT_EQ(md.md, "Inside.\n");
  // The same frame in lower case is not recognized.
  GutenbergStrip lower = stripGutenberg(
      "*** start of the project gutenberg ebook x ***\nIn\n"
      "*** end of the project gutenberg ebook x ***\n");
  EXPECT_FALSE(lower.stripped);
}

TEST(Screenplay, SplitsScenes) {
  // "INT. NOT A SCENE" follows a line of text and stays in its scene, while the numbered "13.
  // INT." line opens a new one in the same position.
  std::string play =
      "Title: Test\n\nINT. KITCHEN - DAY #12A#\n\n= She decides.\nJOHN\nHello.\n\n\n\nEXT. YARD - "
      "NIGHT\nWalks.\nINT. NOT A SCENE\n\n12. INT. CUISINE - JOUR\ntext\n13. INT. SALON - NUIT\n"
      "more\n\nest. town\n\nint. garage - day\nx\n";
  auto scenes = splitFountain(play);
  // ASSERT ends the test on a wrong count, before the indexes below could run past the end.
  ASSERT_EQ(scenes.size(), 5u);
  EXPECT_EQ(scenes[0].title, "INT. KITCHEN - DAY");
  EXPECT_EQ(scenes[0].number, "12A");
  EXPECT_EQ(scenes[0].synopsis, "She decides.");
  EXPECT_EQ(scenes[0].text, "JOHN\nHello.");
  EXPECT_EQ(scenes[0].before, "Title: Test");
  EXPECT_EQ(scenes[1].text, "Walks.\nINT. NOT A SCENE");
  EXPECT_EQ(scenes[2].title, "12. INT. CUISINE - JOUR");
  EXPECT_EQ(scenes[3].title, "13. INT. SALON - NUIT");
  EXPECT_EQ(scenes[4].title, "int. garage - day");

  auto tree = fountainToTree(play);
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->nodes.size(), 6u);  // "before" and five scenes
  ASSERT_TRUE(tree->nodes[1].meta);
  EXPECT_EQ(tree->nodes[1].meta->sceneNumber, "12A");
  EXPECT_EQ(tree->nodes[1].meta->synopsis, "She decides.");
  // Neither text with a Markdown heading, despite its scene line, nor prose without scene lines is
  // taken for a screenplay.
  EXPECT_FALSE(fountainToMarkdown("# Heading\n\nINT. KITCHEN - DAY\n"));
  EXPECT_FALSE(fountainToMarkdown("Just prose.\n"));
}

}  // namespace
}  // namespace velisk::import
