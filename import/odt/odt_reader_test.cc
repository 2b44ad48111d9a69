// The OpenDocument reader: styles, spaces, notes, comments and tracked
// changes, the archive, and the shared fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../html/fixture_words.h"
#include "../test_zip.h"
#include "import/odt.h"
#include "import/pipeline.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// Checks the OpenDocument reader at two levels. Body fragments are wrapped by this helper in a
// small content document and converted directly, while archives built in memory or loaded from the
// shared fixtures are opened as ZIP files first. The wrapper declares the styles T1 (italic), T2
// (weight 700) and T3 (underlined), which the fragments refer to by name, so a change here alters
// what the tests expect. The fragment tests compare the Markdown as an exact string, blanks and
// escapes included; the fixture test compares word counts within a tolerance.
std::string content(std::string_view body) {
  return "<?xml version=\"1.0\"?><office:document-content><office:automatic-styles>"
         "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
         "fo:font-style=\"italic\"/></style:style>"
         "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties "
         "fo:font-weight=\"700\"/></style:style>"
         "<style:style style:name=\"T3\" style:family=\"text\"><style:text-properties "
         "style:text-underline-style=\"solid\"/></style:style>"
         "</office:automatic-styles><office:body><office:text>" +
         std::string(body) + "</office:text></office:body></office:document-content>";
}

// Level 2 gives two marks, while level 9 is held at the six that Markdown has. The count of
// 1000000000 on text:s has to end as one blank, and the empty paragraph before the last heading
// must add no extra blank line.
TEST(OdtReader, StylesHeadingsSpacesAndBreaks) {
  OdtMarkdown md = odtContentToMarkdown(content(
      "<text:h text:outline-level=\"2\">The <text:span text:style-name=\"T2\">Storm</text:span>"
      "</text:h>"
      "<text:p>An <text:span text:style-name=\"T1\">odd</text:span> and "
      "<text:span text:style-name=\"T3\">under</text:span> <text:span "
      "text:style-name=\"T2\">bold</text:span> 2*3<text:s text:c=\"1000000000\"/>x<text:tab/>y"
      "<text:line-break/>next</text:p>"
      "<text:p/><text:h text:outline-level=\"9\">Deep</text:h>"));
  // The asterisk typed in 2*3 comes out escaped so that it cannot open emphasis. A tab turns into
  // a blank, but a line break stays a newline inside the same paragraph.
  EXPECT_EQ(md.md,
            "## The Storm\n\nAn *odd* and _under_ **bold** 2\\*3 x y\nnext\n\n###### Deep\n");
  EXPECT_EQ(md.headings, 2);
}

// Deleted words, the citation number, the comment, the table of contents and the image must leave
// no trace in the text, and the note body moves to the end of the document.
TEST(OdtReader, FootnotesCommentsAndTrackedChanges) {
  std::string xml = content(
      "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion>"
      "<text:p>deleted words</text:p></text:deletion></text:changed-region>"
      "</text:tracked-changes>"
      "<text:p>Some <text:change text:change-id=\"c1\"/>text<text:note text:id=\"n1\" "
      "text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
      "<text:p>The   note.</text:p></text:note-body></text:note> with a "
      "<office:annotation><dc:creator>Me</dc:creator><text:p>a comment</text:p>"
      "</office:annotation>footnote.<office:annotation-end/></text:p>"
      "<text:table-of-content><text:p>Contents 1</text:p></text:table-of-content>"
      "<draw:frame><draw:image xlink:href=\"a.png\"/></draw:frame>");
  OdtMarkdown md = odtContentToMarkdown(xml);
  // The blank before the comment and the word after it must meet as "a footnote", with neither a
  // second blank nor a lost one. The three blanks inside the note shrink to one.
  EXPECT_EQ(md.md, "Some text[^1] with a footnote.\n\n[^1]: The note.\n");
  EXPECT_EQ(md.footnotes, 1);
  // Losses are counted from the same XML in a call of their own, apart from the conversion. The
  // body has no table, so that count has to be zero.
  LossCounts losses = odtLossCounts(xml);
  EXPECT_EQ(losses[std::string(kLossComments)], 1);
  EXPECT_EQ(losses[std::string(kLossImages)], 1);
  EXPECT_EQ(losses[std::string(kLossTableLayout)], 0);
}

// Goes through recognizeFile, so the archive, the metadata and the content are read together. The
// headings carry no outline level and are expected as level 1.
TEST(OdtReader, ArchiveTitleAndMissingContent) {
  std::string bytes = testing::makeZip(
      {{"mimetype", "application/vnd.oasis.opendocument.text", false},
       {"content.xml", content("<text:h>One</text:h><text:p>a</text:p><text:h>Two</text:h>"
                               "<text:p>b</text:p>")},
       {"meta.xml", "<office:meta><dc:title> My &amp; Book </dc:title></office:meta>"}});
  ReadContext context;
  ReadResult read = recognizeFile("draft.odt", bytes, context);
  // Success alone is not enough here: the result must also hold a value, since the lines below
  // dereference it twice.
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  // The title comes from meta.xml with its entity decoded and its outer blanks removed, not from
  // the file name.
  EXPECT_EQ((*read)->name, "My & Book");
  EXPECT_EQ((*read)->source, "odt");
  EXPECT_EQ((*read)->text, "# One\n\na\n\n# Two\n\nb\n");
  // A paragraph with a footnote and a comment: the preview lists the comment as lost.
  std::string noted = testing::makeZip(
      {{"mimetype", "application/vnd.oasis.opendocument.text", false},
       {"content.xml",
        content("<text:p>Text<text:note><text:note-body><text:p>n</text:p></text:note-body>"
                "</text:note> <office:annotation><text:p>c</text:p></office:annotation>end"
                "</text:p>")}});
  ReadResult withNote = recognizeFile("noted.odt", noted, context);
  ASSERT_TRUE(withNote.isOk() && *withNote);
  EXPECT_EQ((*withNote)->text, "Text[^1] end\n\n[^1]: n\n");
  Result<ImportPreview> preview = previewImport(**withNote);
  ASSERT_TRUE(preview.isOk());
  // The whole list is compared, so the footnote, which is carried over into the text, must not be
  // reported as a loss beside the comment.
  EXPECT_EQ(preview->fileLosses, (std::vector<FileLoss>{{std::string(kLossComments), 1}}));
  // A sound ZIP without content.xml opens normally; the failure has to come from the conversion,
  // as a status with this exact message.
  std::string empty = testing::makeZip({{"meta.xml", "<office:meta/>"}});
  auto archive = ZipArchive::open(empty);
  ASSERT_TRUE(archive.isOk());
  Result<OdtMarkdown> missing = odtToMarkdown(*archive);
  ASSERT_FALSE(missing.isOk());
  EXPECT_EQ(missing.status().message(), "odt: content.xml missing");
}

// No time is measured and only some output is required: a reader whose work or recursion grows
// badly with the nesting would show itself by hanging or by running out of stack.
TEST(OdtReader, FloodsStayLinear) {
  std::string xml = "<text:p>a";
  for (int i = 0; i < 300000; ++i) xml += "<text:span text:style-name=\"T1\">";
  // These end tags match no open element, as only a paragraph and spans are open. Searching 300000
  // open spans for each of them would take 90000000000 steps, and writing out the blanks asked for
  // would take about 30000000000 characters.
  for (int i = 0; i < 300000; ++i) xml += "</text:h><text:s text:c=\"99999\"/>";
  for (int i = 0; i < 100000; ++i) xml += "<text:note><text:note-body>";
  EXPECT_FALSE(odtContentToMarkdown(content(xml)).md.empty());
}

TEST(OdtFixtures, WordsAgainstPandocAndLibreOffice) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  // Within 1% (or 1 word) of the better of pandoc's and LibreOffice's body
  // words. Both tools write list numbers as text; the reader leaves them to
  // the list (their bound counts the numbers out).
  struct Case {
    std::string path;
    std::int64_t listNumbers = 0;
  };
  for (const Case& c : std::vector<Case>{{"odt/odftoolkit/_annotation.odt"},
                                         {"odt/odftoolkit/bible_short.odt"},
                                         {"odt/odftoolkit/changeTracked.odt"},
                                         {"odt/odftoolkit/excelfileformat.odt"},
                                         {"odt/pandoc/blockquote.odt"},
                                         {"odt/pandoc/bold.odt"},
                                         {"odt/pandoc/footnote.odt"},
                                         {"odt/pandoc/headers.odt"},
                                         {"odt/pandoc/italic.odt"},
                                         {"odt/pandoc/listContinueNumbering.odt", 7},
                                         {"odt/pandoc/orderedListMixed.odt", 12},
                                         {"odt/pandoc/paragraph.odt"},
                                         {"odt/pandoc/strikeout.odt"},
                                         {"odt/pandoc/tab.odt"},
                                         {"odt/pandoc/table.odt"},
                                         {"odt/pandoc/tableWithSpans.odt"},
                                         {"odt/pandoc/textMixedStyles.odt"},
                                         {"odt/pandoc/underlined.odt"},
                                         {"odt/pandoc/unicode.odt"},
                                         {"odt/pandoc/unorderedList.odt"}}) {
    std::string bytes = testing::fixtureBytes(c.path);
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive.isOk()) << c.path;
    Result<OdtMarkdown> md = odtToMarkdown(*archive);
    // An unreadable fixture ends the whole test here, while a wrong word count below is only
    // recorded and the loop goes on to the next file.
    ASSERT_TRUE(md.isOk()) << c.path;
    std::int64_t got = model::countWords(std::string_view(md->md));
    std::int64_t pandoc = testing::anchor(c.path, "pandoc_words");
    std::int64_t office = testing::anchor(c.path, "lo_words");
    // The nearer of the two counts becomes the reference, and a tie goes to the second. With 100
    // words read, 103 and 98 are 3 and 2 away, so 98 is taken.
    std::int64_t best =
        std::abs(got + c.listNumbers - pandoc) < std::abs(got + c.listNumbers - office) ? pandoc
                                                                                        : office;
    // For a reference of 250 the bound is 2.5, so a difference of 2 passes and 3 fails; for 40
    // words, 1% would be 0.4 and the floor of one word applies.
    EXPECT_LE(std::abs(static_cast<double>(got + c.listNumbers - best)),
              std::max(1.0, 0.01 * static_cast<double>(best)))
        << c.path << ": " << got << " against " << best;
  }
}

}  // namespace
}  // namespace velisk::import
