// The yWriter reader: chapters of one and of several scenes, footnotes and
// notes from comments, meta, UTF-16 files, and the shared fixtures.
#include <gtest/gtest.h>

#include "../html/fixture_words.h"
#include "import/pipeline.h"
#include "import/yw7.h"

namespace velisk::import {
namespace {

// Builds small yWriter projects out of strings and checks the Markdown, counts and metadata made
// from them, then follows the same kind of project through recognizeFile and buildImportTree.
// Scenes and chapters are made by their own helpers, joined by concatenation and wrapped by
// project(). Scene titles and contents are written as CDATA and chapter titles as plain text, so
// both ways of carrying text are read. The last tests use a flooded document and two sample
// projects.
std::string scene(int id, std::string_view title, std::string_view content,
                  std::string_view extra = "") {
  return "<SCENE><ID>" + std::to_string(id) + "</ID><Title><![CDATA[" + std::string(title) +
         "]]></Title><SceneContent><![CDATA[" + std::string(content) + "]]></SceneContent>" +
         std::string(extra) + "</SCENE>";
}

// The title is inserted as it is, so it must already be valid XML text. The ids may name scenes
// that do not exist.
std::string chapter(std::string_view title, std::initializer_list<int> ids,
                    std::string_view extra = "") {
  std::string list;
  for (int id : ids) list += "<ScID>" + std::to_string(id) + "</ScID>";
  return "<CHAPTER><Title>" + std::string(title) + "</Title>" + std::string(extra) + "<Scenes>" +
         list + "</Scenes></CHAPTER>";
}

// The "&amp;" in the title has to come out as "&", which shows that plain text is decoded.
std::string project(std::string_view scenes, std::string_view chapters) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><YWRITER7><PROJECT><Title>My &amp; Book"
         "</Title></PROJECT><SCENES>" +
         std::string(scenes) + "</SCENES><CHAPTERS>" + std::string(chapters) +
         "</CHAPTERS></YWRITER7>";
}

TEST(Yw7Reader, OneSceneChaptersAndFolders) {
  Yw7Markdown md = yw7ToMarkdown(project(
      scene(1, "Alone", "It [i]rained[/i]. /* @fn A source. */\n\nThen /*check*/ it stopped.",
            "<Desc>The rain.</Desc><Tags>wet; sky;wet;</Tags><Status>3</Status>"
            "<Goal>Stay dry</Goal>") +
          scene(2, "A", "a") + scene(3, "", "b /*@fn second*/") + scene(4, "C", "c") +
          scene(5, "Cut", "gone", "<Unused>-1</Unused>"),
      chapter("One", {1}, "<Desc>Opening.</Desc>") + chapter("", {2, 3, 5, 4, 99}) +
          chapter("Skipped", {5}, "<Unused>-1</Unused>")));
  EXPECT_EQ(md.title, "My & Book");
  // The second footnote is in another chapter and still gets number 2, since the count does not
  // restart.
  EXPECT_EQ(md.md,
            "# One\n\nIt rained. [^1]\n\nThen %%check%% it stopped.\n\n%%Goal: Stay dry%%\n\n"
            "[^1]: A source.\n\n"
            "# Chapter 2\n\n## A\n\na\n\n## Scene 2\n\nb [^2]\n\n[^2]: second\n\n## C\n\nc\n");
  EXPECT_EQ(md.chapters, 2);
  // One scene in the first chapter and three in the second.
  EXPECT_EQ(md.scenes, 4);
  // The first chapter shares one entry with its scene; the second has its own and three for its
  // scenes.
  ASSERT_EQ(md.meta.size(), 5u);
  EXPECT_EQ(md.meta[0].title, "One");
  // The chapter's description wins over the scene's "The rain.", while the status below comes from
  // the scene.
  EXPECT_EQ(md.meta[0].meta.synopsis, "Opening.");
  EXPECT_EQ(md.meta[0].meta.status, "1st Edit");
  ASSERT_TRUE(md.meta[0].meta.keywords);
  // "wet; sky;wet;" holds two different tags.
  EXPECT_EQ(md.meta[0].meta.keywords->size(), 2u);
  EXPECT_EQ(yw7LossCounts("[i]a[/i] [B]b[/B]").at(std::string(kLossBodyFormatting)), 2);
}

TEST(Yw7Reader, ThePlacedTreeAndUtf16) {
  std::string xml = project(
      scene(1, "Alone", "Text.") + scene(2, "A", "a") + scene(3, "B", "b") + scene(4, "C", "c"),
      chapter("One", {1}) + chapter("Two", {2, 3, 4}));
  // The same project saved as UTF-16 little-endian with its mark.
  std::string utf16 = "\xFF\xFE";
  // Appending a zero byte after each character gives valid UTF-16 only because the project is
  // plain ASCII.
  for (char c : xml) {
    utf16 += c;
    utf16 += '\0';
  }
  ReadContext context;
  ReadResult read = recognizeFile("draft.yw7", utf16, context);
  // Two checks: the read did not fail, and it produced a source.
  ASSERT_TRUE(read.isOk() && *read);
  // The name comes from the project's title, not from the file name.
  EXPECT_EQ((*read)->name, "My & Book");
  Result<BuiltTree> built = buildImportTree(**read);
  ASSERT_TRUE(built.isOk());
  const std::vector<ImportNode>& nodes = built->tree.nodes;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].title, "One");
  // A chapter with one scene has no headings below it and becomes a single node; the one with
  // three becomes a folder.
  EXPECT_FALSE(nodes[0].isFolder());
  EXPECT_EQ(nodes[1].title, "Two");
  ASSERT_TRUE(nodes[1].isFolder());
  EXPECT_EQ(nodes[1].children.size(), 3u);
  ReadResult empty = recognizeFile("empty.yw7", project("", ""), context);
  // A project without chapters is no error, it just gives no source.
  ASSERT_TRUE(empty.isOk());
  EXPECT_FALSE(*empty);
}

TEST(Yw7Reader, FloodsStayLinear) {
  std::string xml = "<SCENES><SCENE><ID>1</ID><SceneContent>";
  // The content is not CDATA, so each </b> is a stray closing tag that has to be looked up, and
  // each <a> below is an element never closed. Every round also adds a footnote and a formatting
  // code.
  for (int i = 0; i < 200000; ++i) xml += "/*@fn x*/ [i]</b>";
  for (int i = 0; i < 200000; ++i) xml += "<a>";
  xml += "</SceneContent></SCENE></SCENES><CHAPTERS><CHAPTER><Scenes>";
  for (int i = 0; i < 200000; ++i) xml += "<ScID>1</ScID>";
  xml += "</Scenes></CHAPTER></CHAPTERS>";
  Yw7Markdown md = yw7ToMarkdown(xml);
  EXPECT_EQ(md.chapters, 1);
  EXPECT_EQ(md.scenes, 1);  // a scene listed 200,000 times is written once
}

TEST(Yw7Fixtures, ChaptersAndWordsOfTheSampleProjects) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  for (std::string path :
       {"ywriter/pywriter/hal-spacejock-sample.yw7", "ywriter/pywriter/hal-spacejock-sample.yw6"}) {
    ReadContext context;
    std::string name = path.substr(path.rfind('/') + 1);
    ReadResult read = recognizeFile(name, testing::fixtureBytes(path), context);
    ASSERT_TRUE(read.isOk() && *read) << path;
    EXPECT_EQ((*read)->name, "Hal Spacejock book one - Sample yWriter Project");
    // Converted again directly, to reach the chapter count.
    Yw7Markdown md = yw7ToMarkdown(decodeYw7(testing::fixtureBytes(path)));
    EXPECT_EQ(md.chapters, 35) << path;  // 36, one of them unused
    Result<ImportPreview> preview = previewImport(**read);
    ASSERT_TRUE(preview.isOk());
    // yWriter's own counts of the used scenes: 1,335 and 1,218 words.
    std::int64_t want = path.ends_with("yw7") ? 1335 : 1218;
    // A margin of three percent allows 40 words either way for the first file and 36 for the
    // second.
    EXPECT_LE(std::abs(static_cast<double>(preview->sourceWordCount - want)), 0.03 * want)
        << path << ": " << preview->sourceWordCount;
  }
}

}  // namespace
}  // namespace velisk::import
