// The Final Draft reader: each paragraph type in the screenplay form, scene
// numbers and summaries, notes, and the shared fixtures.
#include <gtest/gtest.h>

#include "../html/fixture_words.h"
#include "import/fdx.h"
#include "import/pipeline.h"
#include "import/plain.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// Wraps the paragraphs as the script body and adds a title page with a Content and Paragraph of
// its own. The expected texts below hold no "Title page", so each test that compares the whole
// output also checks that only the body is read.
std::string script(std::string_view paragraphs) {
  return "<?xml version=\"1.0\"?><FinalDraft DocumentType=\"Script\"><Content>" +
         std::string(paragraphs) +
         "</Content><TitlePage><Content><Paragraph><Text>Title page</Text></Paragraph></Content>"
         "</TitlePage></FinalDraft>";
}

TEST(FdxReader, ParagraphTypesInTheScreenplayForm) {
  FdxScreenplay play = fdxToFountain(
      script("<Paragraph Type=\"Scene Heading\" Number=\"12A\"><SceneProperties Length=\"1\">"
             "<Summary><Paragraph><Text>He waits.</Text></Paragraph></Summary></SceneProperties>"
             "<Text>THE OFFICE</Text></Paragraph>"
             "<Paragraph Type=\"Action\"><Text>Rain </Text><Text Style=\"Bold\">falls</Text>"
             "<Text>\n   on the glass &amp; roof.</Text></Paragraph>"
             "<Paragraph Type=\"Character\"><Text>Edward</Text></Paragraph>"
             "<Paragraph Type=\"Parenthetical\"><Text>quietly</Text></Paragraph>"
             "<Paragraph Type=\"Dialogue\"><Text>Not yet.</Text><ScriptNote Name=\"Me\">"
             "<Paragraph><Text>Cut?</Text></Paragraph></ScriptNote></Paragraph>"
             "<Paragraph Type=\"Transition\"><Text>cut to:</Text></Paragraph>"
             "<Paragraph Type=\"Scene Heading\"><Text>int. kitchen - day</Text></Paragraph>"
             "<Paragraph Type=\"Action\"><Text>EXT. A LINE THAT IS NO HEADING</Text></Paragraph>"
             "<Paragraph><Text>Untyped.</Text></Paragraph>"));
  // "THE OFFICE" has no INT or EXT, so it needs the leading "." to read back as a heading, while
  // "int. kitchen" needs none. The action line that begins with "EXT." gets "!" for the opposite
  // reason. The newline and spaces between two runs shrink to one space, and the bold run leaves
  // no marks.
  EXPECT_EQ(play.text,
            ".THE OFFICE #12A#\n= He waits.\n\n"
            "Rain falls on the glass & roof.\n\n"
            "EDWARD\n(quietly)\nNot yet. %%Me: Cut?%%\n\n"
            "> CUT TO:\n\n"
            "int. kitchen - day\n\n"
            "!EXT. A LINE THAT IS NO HEADING\n\n"
            "Untyped.\n");
  // The "!" line must not count, or there would be three.
  EXPECT_EQ(play.scenes, 2);
  // Reads the written text back, which shows that the number and synopsis survive the trip through
  // the Fountain form.
  std::vector<ScreenplayScene> scenes = splitFountain(play.text);
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].title, "THE OFFICE");
  EXPECT_EQ(scenes[0].number, "12A");
  EXPECT_EQ(scenes[0].synopsis, "He waits.");
  // Only the bold run is a loss; the run with an empty Style is not counted.
  EXPECT_EQ(fdxLossCounts(script("<Paragraph><Text Style=\"Bold\">a</Text><Text Style=\"\">b"
                                 "</Text></Paragraph>"))
                .at(std::string(kLossBodyFormatting)),
            1);
}

TEST(FdxReader, EmptyOrDamagedFiles) {
  EXPECT_EQ(fdxToFountain("").text, "");
  EXPECT_EQ(fdxToFountain(script("")).text, "");
  // Unclosed elements end with the text.
  EXPECT_EQ(fdxToFountain("<Content><Paragraph Type=\"Action\"><Text>Cut off").text, "Cut off\n");
  ReadContext context;
  // A script without body text is no error: the result is ok but holds no source.
  ReadResult empty = recognizeFile("empty.fdx", script(""), context);
  ASSERT_TRUE(empty.isOk());
  EXPECT_FALSE(*empty);
}

// There is no time check here; a reader that rescans its open elements for each tag would show up
// as a very slow run.
TEST(FdxReader, FloodsStayLinear) {
  std::string xml = "<Content>";
  for (int i = 0; i < 200000; ++i) xml += "<Paragraph Type=\"Character\"><Text>A";
  for (int i = 0; i < 100000; ++i) xml += "<ScriptNote><Summary>";
  // The closing tags come in the wrong order, while the unclosed notes and summaries are still the
  // innermost elements.
  for (int i = 0; i < 200000; ++i) xml += "</Paragraph></Text>";
  EXPECT_FALSE(fdxToFountain(xml).text.empty());
}

TEST(FdxFixtures, WordsOfTheTextRunsAndBigFishScenes) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  for (std::string path :
       {"fdx/afterwriting/note.fdx", "fdx/rsdoiel/sample-01.fdx", "fdx/rsdoiel/sample-02.fdx",
        "fdx/rsdoiel/sample-03.fdx", "fdx/rsdoiel/sample-04.fdx",
        "fdx/screenjson/National.Stupidity.fdx", "fdx/screenplain/Big-Fish.fdx",
        "fdx/screenplain/The-Last-Birthday-Card.fdx", "fdx/screenplain/simple.fdx"}) {
    FdxScreenplay play = fdxToFountain(decodeText(testing::fixtureBytes(path)));
    std::int64_t want = testing::anchor(path, "fdx_xml_words");
    std::int64_t got = model::countWords(std::string_view(play.text));
    // Allows 1% but at least one word, so a very short script is not held to a fraction of a word:
    // 50 words allow 1, 5000 allow 50.
    EXPECT_LE(std::abs(static_cast<double>(got - want)),
              std::max(1.0, 0.01 * static_cast<double>(want)))
        << path << ": " << got << " against " << want;
  }
  std::string path = "fdx/screenplain/Big-Fish.fdx";
  ReadContext context;
  // The same script through the whole pipeline, from raw bytes to the built tree.
  ReadResult read = recognizeFile("Big-Fish.fdx", testing::fixtureBytes(path), context);
  ASSERT_TRUE(read.isOk() && *read);
  EXPECT_EQ((*read)->source, "fdx");
  EXPECT_EQ((*read)->name, "Big Fish");
  Result<BuiltTree> tree = buildImportTree(**read);
  ASSERT_TRUE(tree.isOk());
  EXPECT_TRUE(tree->screenplay);
  EXPECT_EQ(splitFountain((*read)->text).size(), 190u);
}

}  // namespace
}  // namespace velisk::import
