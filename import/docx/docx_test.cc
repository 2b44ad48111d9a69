// The DOCX reader on small documents made here: headings, formatting, tracked
// changes, notes and comments, the fallbacks without heading styles, and the
// hostile archives and documents a reader must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../test_zip.h"
#include "import/docx.h"
#include "import/pipeline.h"
#include "import/safe_input.h"
#include "import/xml.h"

namespace velisk::import {
namespace {

using testing::makeZip;

// Wraps body markup in a complete word/document.xml. The body goes in as it stands, with no
// escaping, so callers must pass well-formed XML. The closing w:sectPr sits after the last
// paragraph and must add nothing to the text the tests expect.
std::string document(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<w:body>" +
         std::string(body) + "<w:sectPr/></w:body></w:document>";
}

// The namespace address is a dummy, and the note parts further down declare none at all, so these
// tests rest on the reader matching elements by their prefixed names.
std::string styles(std::string_view inner) {
  return "<w:styles xmlns:w=\"x\">" + std::string(inner) + "</w:styles>";
}

// A paragraph of one plain run, in a paragraph style when one is given.
std::string para(std::string_view text, std::string_view style = "", std::string_view pPr = "") {
  // The text and properties are pasted in unescaped, so neither may hold a bare "<" or "&". An
  // empty text gives a paragraph with no run at all, not one with an empty run.
  std::string out = "<w:p>";
  if (!style.empty() || !pPr.empty()) {
    out += "<w:pPr>";
    if (!style.empty()) out += "<w:pStyle w:val=\"" + std::string(style) + "\"/>";
    out += std::string(pPr) + "</w:pPr>";
  }
  if (!text.empty())
    out += "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
  return out + "</w:p>";
}

// Always writes w:rPr, even when it is empty, so a plain run here also covers the case of a
// property element with nothing in it. xml:space="preserve" marks leading and trailing blanks as
// content, and the expected strings count on them.
std::string run(std::string_view text, std::string_view rPr = "") {
  return "<w:r><w:rPr>" + std::string(rPr) + "</w:rPr><w:t xml:space=\"preserve\">" +
         std::string(text) + "</w:t></w:r>";
}

// w:outlineLvl counts from zero, so value 0 is heading level 1 and value 2 is level 3. Heading2
// and Heading3 inherit bold from Heading1 through w:basedOn, yet the expected headings carry no **
// marks: bold that comes from a heading's style must not reach the Markdown.
constexpr std::string_view kHeadingStyles =
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
    "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/>"
    "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr></w:style>";

// The parts packed into a small .docx, read back from its bytes.
DocxDocument readParts(const DocxParts& parts) {
  // A part that is not set gets no archive entry, which is different from an entry with empty
  // content. Tests can so cover a .docx that lacks styles, notes or core properties.
  std::vector<testing::TestEntry> entries;
  // The table points at the optionals inside parts instead of copying them. That is fine because
  // it is used up before this function returns.
  const std::pair<const char*, const std::optional<std::string>*> named[] = {
      {"word/document.xml", &parts.document},   {"word/styles.xml", &parts.styles},
      {"word/numbering.xml", &parts.numbering}, {"word/footnotes.xml", &parts.footnotes},
      {"word/endnotes.xml", &parts.endnotes},   {"word/comments.xml", &parts.comments},
      {"docProps/core.xml", &parts.core}};
  for (const auto& [name, part] : named) {
    if (*part) entries.push_back({name, **part});
  }
  Result<DocxDocument> read = readDocx(makeZip(entries));
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used in
  // a function that returns one.
  EXPECT_TRUE(read.isOk()) << read.status().toString();
  return std::move(read).value();
}

// An empty styleTable leaves word/styles.xml out of the archive, so calls without styles exercise
// a document that has no style part.
std::string markdownOf(std::string_view body, std::string_view styleTable = "",
                       DocxOptions options = {}) {
  DocxParts parts;
  parts.document = document(body);
  if (!styleTable.empty()) parts.styles = styles(styleTable);
  return readParts(parts).outline(options).md;
}

// Heading1 occurs once, above the others, so it is taken as the book's title and the levels below
// move up by one: Heading2 is written as "#" and Heading3 as "##".
TEST(Docx, LoneTopHeadingIsTheTitleAndTheLevelsCloseUp) {
  const std::string md = markdownOf(para("My Novel", "Heading1") + para("One", "Heading2") +
                                        para("Scene", "Heading3") + para("Text.") +
                                        para("Two", "Heading2") + para("More."),
                                    kHeadingStyles);
  // The title is kept as body text, before the first chapter.
  EXPECT_EQ(md, "# Front matter\n\nMy Novel\n\n# One\n\n## Scene\n\nText.\n\n# Two\n\nMore.");
}

// A Markdown "#" heading ends with its line, so a w:br inside a heading has to become a space.
// Kept as a line end, it would push "The Return" out into the body.
TEST(Docx, AHeadingBrokenOverLinesStaysOneTitle) {
  EXPECT_EQ(markdownOf("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run("Chapter One") +
                           "<w:r><w:br/></w:r>" + run("The Return") + "</w:p>" + para("Text."),
                       kHeadingStyles),
            "# Chapter One The Return\n\nText.");
}

// Covers the sources of a level and their order. An outline level on the paragraph beats its
// style: "Nine" has style Heading1, but value 9 means body text. "Direct" has no style and value
// 3, so it gets four "#". The names "Titre 2" and "ÜBERSCHRIFT 3" give levels 2 and 3, the latter
// despite its capitals, while "Heading 0" gives none. loopA and loopB are based on each other, so
// following w:basedOn must stop on a cycle.
TEST(Docx, HeadingLevelsFromOutlineStyleAndLocalisedNames) {
  const std::string table = std::string(kHeadingStyles) +
                            "<w:style w:styleId=\"s1\"><w:name w:val=\"Titre 2\"/></w:style>"
                            "<w:style w:styleId=\"s2\"><w:name w:val=\"ÜBERSCHRIFT 3\"/></w:style>"
                            "<w:style w:styleId=\"s3\"><w:name w:val=\"Heading 0\"/></w:style>"
                            "<w:style w:styleId=\"loopA\"><w:basedOn w:val=\"loopB\"/></w:style>"
                            "<w:style w:styleId=\"loopB\"><w:basedOn w:val=\"loopA\"/></w:style>";
  // Two paragraphs use Heading1, so neither is a lone title and the levels stay as they are, with
  // no shift upwards.
  const std::string md = markdownOf(
      para("Part", "Heading1") + para("Nine", "Heading1", "<w:outlineLvl w:val=\"9\"/>") +
          para("French", "s1") + para("German", "s2") + para("Zero", "s3") +
          para("Looped", "loopA") + para("Direct", "", "<w:outlineLvl w:val=\"3\"/>") +
          para("Part Two", "Heading1"),
      table);
  EXPECT_EQ(md,
            "# Part\n\nNine\n\n## French\n\n### German\n\nZero\n\nLooped\n\n#### Direct\n\n"
            "# Part Two");
}

// Italic comes from a character style, a font name holding "Oblique", or an underline. Bold set by
// the paragraph style is not written as emphasis, since it covers the paragraph as a whole; bold
// from a character style is. The values "off", "false" and, for underline, "none" must switch a
// property off although its element is present.
TEST(Docx, ItalicAndBoldFromRunsStylesAndFonts) {
  const std::string table =
      "<w:style w:styleId=\"Strong\"><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:styleId=\"Emph\"><w:rPr><w:i/></w:rPr></w:style>"
      "<w:style w:styleId=\"BoldPara\"><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:styleId=\"OffBold\"><w:rPr><w:b w:val=\"off\"/></w:rPr></w:style>";
  const std::string md = markdownOf(
      "<w:p><w:pPr><w:pStyle w:val=\"BoldPara\"/></w:pPr>" + run("plain ") +
          run("styled", "<w:rStyle w:val=\"Emph\"/>") + run(" end") + "</w:p>" + "<w:p>" +
          run("a ") + run("slanted", "<w:rFonts w:ascii=\"Garamond Oblique\"/>") + run(" and ") +
          run("underlined", "<w:u w:val=\"single\"/>") + run(" not", "<w:u w:val=\"none\"/>") +
          "</w:p>" + "<w:p>" + run("x ") + run("strong", "<w:rStyle w:val=\"Strong\"/>") +
          run(" y ") + run("off", "<w:b w:val=\"off\"/>") + run(" z ") +
          run("styleoff", "<w:rStyle w:val=\"OffBold\"/>") + run(" ") +
          run("false", "<w:i w:val=\"false\"/>") + "</w:p>",
      table);
  EXPECT_EQ(md,
            "plain *styled* end\n\n"
            "a *slanted* and *underlined* not\n\n"
            "x **strong** y off z styleoff false");
}

// There is no timer here: work that grew with the square of the run count would show as a test
// that hardly ends. The first part has 15,000 runs in one paragraph, the second 40,000.
TEST(Docx, ParagraphsOfManyRunsAreWrittenInLinearTime) {
  std::string runs;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    runs += run("word ") + run("x", "<w:i/>") + run(" ");
    expected += "word *x* ";
  }
  // The last run is a single space, and the reader trims the end of a paragraph, so the expected
  // text loses its final blank.
  expected.pop_back();
  EXPECT_EQ(markdownOf("<w:p>" + runs + "</w:p>"), expected);
  // Italic runs the markup cannot express ("a" then italic ".b") come out
  // plain, each piece rebuilt on its own instead of the whole paragraph.
  std::string hostile;
  // In "a*.b*" the first asterisk stands between a letter and a punctuation mark, where CommonMark
  // does not let it open emphasis.
  for (int i = 0; i < 20000; ++i) hostile += run("a") + run(".b", "<w:i/>");
  const std::string md = markdownOf("<w:p>" + hostile + "</w:p>");
  // Counting the letter b shows that each of the 20,000 pieces came out once, neither lost nor
  // written twice, without fixing the exact text.
  EXPECT_EQ(std::count(md.begin(), md.end(), 'b'), 20000);
}

// Accepting changes keeps w:ins and w:moveTo content and drops w:del and w:moveFrom content. The
// paragraph that held just the moved-away text must vanish too, without leaving an empty one
// before "Middle."
TEST(Docx, TrackedChangesAcceptedAndCounted) {
  DocxParts parts;
  parts.document = document(
      "<w:p><w:ins w:id=\"1\">" + run("Added ") + "</w:ins>" + run("kept ") +
      "<w:del w:id=\"2\"><w:r><w:delText>gone </w:delText></w:r></w:del>" + "<w:ins w:id=\"3\">" +
      run("also.") + "</w:ins></w:p>" + "<w:p><w:moveFrom w:id=\"4\">" + run("Moved.") +
      "</w:moveFrom></w:p>" + para("Middle.") +
      "<w:p><w:moveToRangeStart w:id=\"5\" w:name=\"move1\"/><w:moveTo w:id=\"6\">" +
      run("Moved.") + "</w:moveTo><w:moveToRangeEnd w:id=\"5\"/></w:p>");
  DocxDocument read = readParts(parts);
  EXPECT_EQ(read.outline({}).md, "Added kept also.\n\nMiddle.\n\nMoved.");
  // A deleted paragraph mark, accepted, joins the paragraph to the next one.
  parts.document = document("<w:p><w:pPr><w:rPr><w:del w:id=\"7\"/></w:rPr></w:pPr>" +
                            run("Joined ", "<w:i/>") + "</w:p>" + para("here.") + para("Apart."));
  // The italic run is "Joined " with a trailing blank. The blank must land outside the asterisks,
  // since a closing "*" after a space does not close emphasis.
  EXPECT_EQ(readParts(parts).outline({}).md, "*Joined* here.\n\nApart.");
  // These counts belong to the first document, which was read before parts.document was replaced,
  // so the deleted paragraph mark is not among them. The move has both a w:moveFrom and a w:moveTo
  // but counts as one.
  const DocxImportCounts& counts = read.counts();
  EXPECT_EQ(counts.revisionsInserted, 2);
  EXPECT_EQ(counts.revisionsDeleted, 1);
  EXPECT_EQ(counts.revisionsMoved, 1);
}

// Choice and Fallback hold the same content for different consumers, so reading both would repeat
// the words and count two images. The text box follows its anchor paragraph after a single line
// end, not a blank line.
TEST(Docx, AlternateContentIsReadOnce) {
  // A text box written twice: as DrawingML (Choice) and as VML (Fallback).
  const std::string box =
      "<w:p>" + run("Anchor.") +
      "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx>"
      "<w:txbxContent>" +
      para("Boxed words.") +
      "</w:txbxContent></wps:txbx></w:drawing>"
      "</mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent>" +
      para("Boxed words.") +
      "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
  DocxParts parts;
  parts.document = document(box);
  DocxDocument read = readParts(parts);
  EXPECT_EQ(read.outline({}).md, "Anchor.\nBoxed words.");
  EXPECT_EQ(read.counts().images, 1);
}

// Footnotes and endnotes share one run of numbers, footnotes first. With two footnotes, endnote 1
// becomes [^3] and endnote 2 becomes [^4], so the marks in the text read 1, 3, 2, 4. Comments keep
// a series of their own, [^c0], built from the comment's id.
TEST(Docx, FootnotesEndnotesAndCommentsAreCarried) {
  DocxParts parts;
  parts.document = document(
      "<w:p>" + run("One") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + run(" two") +
      "<w:r><w:endnoteReference w:id=\"1\"/></w:r>" + run(" three") +
      "<w:r><w:footnoteReference w:id=\"2\"/></w:r><w:commentRangeStart w:id=\"0\"/>" +
      run(" four") + "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>" +
      "<w:r><w:endnoteReference w:id=\"2\"/></w:r></w:p>");
  // The separator and the note with id 0 have no reference in the body and must not show up in the
  // output or in the count, which stays at 2. The leading blank of " First note." is there to be
  // trimmed.
  parts.footnotes =
      "<w:footnotes><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
      "<w:footnote w:id=\"0\"><w:p>" +
      run("reserved") +
      "</w:p></w:footnote>"
      "<w:footnote w:id=\"1\"><w:p>" +
      run(" First note.") + "</w:p>" + "<w:p>" + run("Its second paragraph.") +
      "</w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p>" +
      run("Second, ") + run("italic", "<w:i/>") + "</w:p></w:footnote></w:footnotes>";
  parts.endnotes = "<w:endnotes><w:endnote w:id=\"1\"><w:p>" + run("End one.") +
                   "</w:p></w:endnote><w:endnote w:id=\"2\"><w:p>" + run("End two.") +
                   "</w:p></w:endnote></w:endnotes>";
  parts.comments = "<w:comments><w:comment w:id=\"0\" w:author=\"Ann\"><w:p>" + run("Check this.") +
                   "</w:p></w:comment></w:comments>";
  DocxDocument read = readParts(parts);
  // The second paragraph of note 1 goes on a line that starts with a space, so it reads as a
  // continuation of the note. Comments come last, under a heading of their own, with the author in
  // brackets.
  EXPECT_EQ(read.outline({}).md,
            "One[^1] two[^3] three[^2] four[^c0][^4]\n\n"
            "[^1]: First note.\n Its second paragraph.\n\n"
            "[^2]: Second, *italic*\n\n"
            "[^3]: End one.\n\n"
            "[^4]: End two.\n\n"
            "# Commentaires\n"
            "[^c0]: [Ann] Check this.");
  const DocxImportCounts& counts = read.counts();
  EXPECT_EQ(counts.footnotesCarried, 2);
  EXPECT_EQ(counts.endnotesCarried, 2);
  EXPECT_EQ(counts.commentsCarried, 1);
}

TEST(Docx, SceneBreaksAndPageBreakPieces) {
  // A paragraph that holds nothing but the page break, so the break has to act as a separator
  // without leaving an empty paragraph behind.
  const std::string pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  const std::string border =
      "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\"/></w:pBdr></w:pPr></w:p>";
  // Once a document has real headings, those divide it, and a page break between paragraphs is
  // written as a scene break. An empty paragraph with a bottom border, a drawn line, gives the
  // same "* * *".
  EXPECT_EQ(markdownOf(para("Chapter", "Heading1") + para("Before.") + pageBreak + para("After.") +
                           border + para("Last."),
                       kHeadingStyles),
            "# Chapter\n\nBefore.\n\n* * *\n\nAfter.\n\n* * *\n\nLast.");
  // Without any heading, page breaks cut pieces.
  const std::string body = para("One.") + pageBreak + para("Two.") +
                           "<w:p><w:pPr><w:pageBreakBefore/></w:pPr>" + run("Three.") + "</w:p>" +
                           "<w:p><w:pPr><w:pageBreakBefore w:val=\"0\"/></w:pPr>" + run("Same.") +
                           "</w:p>" + pageBreak;
  DocxParts parts;
  parts.document = document(body);
  DocxDocument read = readParts(parts);
  const DocxOutline pieces = read.outline({});
  // A form feed marks the start of a new piece. w:pageBreakBefore opens one as a break does,
  // unless its value is 0, so "Same." stays with "Three." The final page break has no text after
  // it and must not open a fourth, empty piece.
  EXPECT_EQ(pieces.md, "One.\n\n\f\n\nTwo.\n\n\f\n\nThree.\n\nSame.");
  EXPECT_EQ(pieces.pageBreakPieces, 3);
  // The same parsed document is outlined again, so outline() must leave it unchanged between
  // calls. With boldAsHeadings off there are no pieces: the explicit break becomes "* * *", while
  // w:pageBreakBefore leaves no mark before "Three."
  const DocxOutline onePiece = read.outline({.boldAsHeadings = false});
  EXPECT_EQ(onePiece.pageBreakPieces, 1);
  EXPECT_EQ(onePiece.md, "One.\n\n* * *\n\nTwo.\n\nThree.\n\nSame.");
}

// A paragraph that is bold throughout counts as a heading when the document has at least three
// such lines. Below that number the result is zero and not the number found, so two bold lines
// stay ordinary text.
TEST(Docx, BoldLinesBecomeHeadingsFromThree) {
  auto bold = [](std::string_view text) { return "<w:p>" + run(text, "<w:b/>") + "</w:p>"; };
  const std::string two = bold("Alpha") + para("Text one.") + bold("Beta") + para("Text two.") +
                          "<w:p>" + run("Off", "<w:b w:val=\"off\"/>") + "</w:p>";
  DocxParts parts;
  parts.document = document(two);
  EXPECT_EQ(readParts(parts).boldHeadings(), 0);
  // Adding "Gamma" brings the bold lines from two to three. "Off" looks alike in the markup, but
  // its bold is switched off, so it does not count.
  parts.document = document(para("Opening.") + two + bold("Gamma") + para("Text three."));
  DocxDocument three = readParts(parts);
  EXPECT_EQ(three.boldHeadings(), 3);
  EXPECT_EQ(three.counts().boldLooksLikeHeading, 3);
  // "Opening." comes before the first heading, so it is put under a heading made from
  // frontMatterTitle.
  EXPECT_EQ(three.outline({.frontMatterTitle = "Avant"}).md,
            "# Avant\n\nOpening.\n\n# Alpha\n\nText one.\n\n# Beta\n\nText two.\n\nOff\n\n"
            "# Gamma\n\nText three.");
  // The 19 characters are "Opening." (8), the blank line (2) and "**Alpha**" (9): with the option
  // off, the bold lines come back as emphasis.
  EXPECT_EQ(three.outline({.boldAsHeadings = false}).md.substr(0, 19), "Opening.\n\n**Alpha**");

  // A bold line of punctuation alone (":", "* * *") is no title.
  parts.document = document(two + bold(":") + para("Text.") + bold("* * *") + para("More."));
  // If the two punctuation lines counted, there would be four bold headings, above the threshold.
  // The zero shows that they are left out.
  EXPECT_EQ(readParts(parts).boldHeadings(), 0);
}

// The three headings in a row, "Chapter 1", "Chapter 2", "Chapter 1", look like a table of
// contents, but the last repeats the first label, so it is where the text begins. The first two
// are demoted and stay as front matter. The later "Chapter 2" has text on both sides and is kept,
// which makes two headings.
TEST(Docx, ChapterLinesWithoutHeadingStyles) {
  DocxParts parts;
  parts.document =
      document(para("Contents") + para("Chapter 1") + para("Chapter 2") + para("Chapter 1") +
               para("It began.") + para("Chapter 2") + para("It ended."));
  const DocxOutline outline = readParts(parts).outline({});
  EXPECT_EQ(outline.plainHeadings, 2);
  EXPECT_EQ(outline.plainHeadingsUsed, 2);
  EXPECT_EQ(outline.md,
            "# Front matter\n\nContents\n\nChapter 1\n\nChapter 2\n\n# Chapter 1\n\nIt began.\n\n"
            "# Chapter 2\n\nIt ended.");
}

// The title is trimmed at both ends, including the line end before the closing tag.
TEST(Docx, TitleFromCoreProperties) {
  const std::string core =
      "<cp:coreProperties xmlns:dc=\"d\"><dc:title>  Le Titre \n</dc:title></cp:coreProperties>";
  std::string zip =
      makeZip({{"word/document.xml", document(para("x"))}, {"docProps/core.xml", core}});
  Result<std::optional<std::string>> title = docxTitle(zip);
  ASSERT_TRUE(title.isOk());
  EXPECT_EQ(title->value_or("?"), "Le Titre");
  // Bytes that are no archive give a success without a title, not an error. An archive whose core
  // part is malformed does fail, as the last check shows.
  EXPECT_FALSE(docxTitle("not a zip").value().has_value());
  zip = makeZip({{"word/document.xml", document(para("x"))}, {"docProps/core.xml", "<a><b>"}});
  EXPECT_EQ(docxTitle(zip).status().message(), "unclosed element in XML: <b>");
}

// Separates what stops the import from what is tolerated. A broken document or notes part fails
// the read with the XML error, while a broken style table does not.
TEST(Docx, Failures) {
  const std::string noDocument = makeZip({{"word/styles.xml", styles("")}});
  EXPECT_EQ(docxOutline(noDocument, {}).status().message(), kNotADocx);
  // With no document part the outline fails, yet the counts succeed and are all at their defaults,
  // so a caller cannot tell from the counts that the file was refused.
  EXPECT_EQ(docxImportCounts(noDocument).value(), DocxImportCounts{});
  // Compares the first 26 characters, the length of the expected text, so more detail may follow
  // it.
  EXPECT_EQ(docxOutline("plain bytes", {}).status().message().substr(0, 26),
            "not a readable zip archive");
  const std::string broken = makeZip({{"word/document.xml", "<w:document><w:body>"}});
  // Both w:document and w:body are left open. The message names the innermost one.
  EXPECT_EQ(docxOutline(broken, {}).status().message(), "unclosed element in XML: <w:body>");
  const std::string brokenNotes =
      makeZip({{"word/document.xml", document(para("x"))}, {"word/footnotes.xml", "<!-- -->"}});
  EXPECT_EQ(docxOutline(brokenNotes, {}).status().message(), kXmlNoRoot);
  // An unreadable style table only loses the styles.
  const std::string brokenStyles = makeZip(
      {{"word/document.xml", document(para("x", "Heading1"))}, {"word/styles.xml", "<w:styles>"}});
  EXPECT_EQ(docxToMarkdown(brokenStyles, {}).value(), "# x");  // the style id still names it
}

// Takes one file through recognition, preview, tree and report, and checks that the stages agree
// about it.
TEST(Docx, ThroughThePipeline) {
  const std::string pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  const std::string body =
      "<w:p><w:ins w:id=\"1\">" + run("One ") + "</w:ins><w:ins w:id=\"2\">" + run("two.") +
      "</w:ins><w:del w:id=\"3\"><w:r><w:delText>x</w:delText></w:r></w:del></w:p>" +
      "<w:p><w:moveToRangeStart w:id=\"4\" w:name=\"m\"/><w:moveTo w:id=\"5\">" + run("Moved.") +
      "</w:moveTo></w:p>" + pageBreak + para("Three.") + pageBreak + para("Four.");
  const std::string zip = makeZip({{"word/document.xml", document(body)}});
  ReadContext context;
  context.frontMatterTitle = "Avant-propos";
  Result<std::optional<ImportSource>> read = recognizeFile("my_novel-draft.docx", zip, context);
  ASSERT_TRUE(read.isOk() && read->has_value()) << read.status().toString();
  const ImportSource& source = **read;
  EXPECT_EQ(source.kind, SourceKind::kDocx);
  // The name is made from the file name: the extension goes, "_" and "-" become spaces, and the
  // first letter is raised.
  EXPECT_EQ(source.name, "My novel draft");
  EXPECT_EQ(source.frontMatterTitle, "Avant-propos");

  Result<ImportPreview> preview = previewImport(source);
  ASSERT_TRUE(preview.isOk()) << preview.status().toString();
  // Two insertions, one deletion, one move. The move has just its w:moveTo end here and still
  // counts.
  EXPECT_EQ(preview->revisions, (RevisionCounts{2, 1, 1}));
  // Two page breaks and no headings give three pieces, and each becomes one document. The five
  // words are One, two, Moved, Three and Four; the deleted "x" is not counted.
  EXPECT_EQ(preview->pageBreakPieces, 3);
  EXPECT_EQ(preview->docCount, 3);
  EXPECT_EQ(preview->wordCount, 5);
  Result<ImportPreview> onePiece = previewImport(source, {.boldAsHeadings = false});
  ASSERT_TRUE(onePiece.isOk());
  EXPECT_EQ(onePiece->pageBreakPieces, 1);
  EXPECT_EQ(onePiece->docCount, 1);

  Result<BuiltTree> tree = buildImportTree(source);
  ASSERT_TRUE(tree.isOk());
  // ASSERT, because the next line indexes the first node and must not run on an empty list.
  ASSERT_EQ(tree->tree.nodes.size(), 3u);
  EXPECT_EQ(tree->tree.nodes[0].text, "One two.\n\nMoved.");
  const std::vector<ReportSection> report = buildImportReport(source, *preview, 5);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0].titleKey, "import_report_imported");
}

// 300 << 20 is 314,572,800 bytes once inflated, from a small archive. The read has to end with the
// size message, which may be followed by more detail.
TEST(Docx, ZipBombEndsWithTheSizeMessage) {
  const std::string bomb = testing::deflatedZeros(std::uint64_t{300} << 20);
  const std::string zip = makeZip({{"word/document.xml", "", true, bomb, 1000}});
  Result<DocxOutline> read = docxOutline(zip, {});
  ASSERT_FALSE(read.isOk());
  EXPECT_EQ(read.status().message().substr(0, kTooLargeMessage.size()), kTooLargeMessage);
}

TEST(Docx, MillionDeepDocumentIsReadWithoutRecursion) {
  constexpr int kDepth = 1'000'000;
  std::string body;
  body.reserve(kDepth * 40);
  // Each turn opens two elements, so the paragraph lies two million levels down. One call per
  // level would exhaust the stack, which is why the walks keep their own.
  for (int i = 0; i < kDepth; ++i) body += "<w:sdt><w:sdtContent>";
  body += "<w:p>";
  // Nests inside the paragraph as well, so that reading its runs is put to the same test as
  // finding the paragraph.
  for (int i = 0; i < kDepth; ++i) body += "<w:hyperlink>";
  body += run("Deep words.");
  for (int i = 0; i < kDepth; ++i) body += "</w:hyperlink>";
  body += "</w:p>";
  for (int i = 0; i < kDepth; ++i) body += "</w:sdtContent></w:sdt>";
  const std::string zip = makeZip({{"word/document.xml", document(body)}});
  EXPECT_EQ(docxToMarkdown(zip, {}).value(), "Deep words.");
  // One level of openings is 21 bytes, but the XML declaration and the w:body opening come first,
  // so the cut falls before the last openings and no closing tag is left.
  const std::string unclosed =
      makeZip({{"word/document.xml", document(body).substr(0, kDepth * 21)}});
  // The expected text stops before ">", so it matches whether the innermost open element is w:sdt
  // or w:sdtContent.
  EXPECT_TRUE(docxToMarkdown(unclosed, {})
                  .status()
                  .message()
                  .starts_with("unclosed element in XML: <w:sdt"));
}

TEST(Docx, MillionRepeatedParagraphs) {
  constexpr int kCount = 1'000'000;
  std::string body;
  // One paragraph is 34 bytes, so 40 for each avoids any regrowth.
  body.reserve(kCount * 40);
  for (int i = 0; i < kCount; ++i) body += "<w:p><w:r><w:t>w</w:t></w:r></w:p>";
  const std::string zip = makeZip({{"word/document.xml", document(body)}});
  Result<std::string> md = docxToMarkdown(zip, {});
  ASSERT_TRUE(md.isOk()) << md.status().toString();
  // Each paragraph gives one letter, and a blank line of two line ends stands between neighbours
  // but not after the last: 3 × 1,000,000 - 2 = 2,999,998.
  EXPECT_EQ(md->size(), static_cast<std::size_t>(kCount) * 3 - 2);
}

}  // namespace
}  // namespace velisk::import
