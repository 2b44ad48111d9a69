// The EPUB reader: paths, chapters by label, front matter, documents without
// headings, hostile archives made at run time, and the shared fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../html/fixture_words.h"
#include "../test_zip.h"
#include "import/epub.h"
#include "import/pipeline.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

using testing::TestEntry;

std::string container(std::string_view opf = "OEBPS/content.opf") {
  return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" + std::string(opf) +
         "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// A package whose spine lists the documents in order (ids c0, c1, ...).
std::string package(const std::vector<std::string>& hrefs, std::string_view title = "The Book") {
  std::string manifest, spine;
  for (std::size_t i = 0; i < hrefs.size(); ++i) {
    manifest += "<item id=\"c" + std::to_string(i) + "\" href=\"" + hrefs[i] +
                "\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
  }
  return "<package><metadata><dc:title>" + std::string(title) + "</dc:title></metadata><manifest>" +
         manifest + "</manifest><spine>" + spine + "</spine></package>";
}

std::string page(std::string_view title, std::string_view body) {
  return "<html><head><title>" + std::string(title) + "</title></head><body>" + std::string(body) +
         "</body></html>";
}

Result<EpubMarkdown> read(const std::vector<TestEntry>& entries) {
  static std::string bytes;
  bytes = testing::makeZip(entries);
  auto archive = ZipArchive::open(bytes);
  if (!archive.isOk()) return archive.status();
  return epubToMarkdown(*archive, "Front matter");
}

std::string words(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "word ";
  return out;
}

TEST(EpubReader, Paths) {
  EXPECT_EQ(epubPath("OEBPS", "text/ch%201.xhtml#p3"), "OEBPS/text/ch 1.xhtml");
  EXPECT_EQ(epubPath("OEBPS/text", "../images/./a.png"), "OEBPS/images/a.png");
  EXPECT_EQ(epubPath("OEBPS", "../../../../etc/passwd"), "etc/passwd");
  EXPECT_EQ(epubPath("", "a.xhtml"), "a.xhtml");
}

TEST(EpubReader, MissingContainerOrPackage) {
  Result<EpubMarkdown> none = read({{"mimetype", "application/epub+zip"}});
  ASSERT_FALSE(none.isOk());
  EXPECT_EQ(none.status().message(), "epub: container.xml missing");
  Result<EpubMarkdown> noPackage = read({{"META-INF/container.xml", container()}});
  ASSERT_FALSE(noPackage.isOk());
  EXPECT_EQ(noPackage.status().message(), "epub: package document missing");
}

TEST(EpubReader, DocumentsWithoutHeadingsAreTitledByTheirDocumentTitles) {
  Result<EpubMarkdown> md = read({{"META-INF/container.xml", container()},
                                  {"OEBPS/content.opf", package({"a.xhtml", "b.xhtml"})},
                                  {"OEBPS/a.xhtml", page("Arrival", "<p>One.</p>")},
                                  {"OEBPS/b.xhtml", page("Departure", "<p>Two.</p>")}});
  ASSERT_TRUE(md.isOk()) << md.status().toString();
  EXPECT_EQ(md->md, "# Arrival\n\nOne.\n\n# Departure\n\nTwo.\n");
  EXPECT_EQ(md->headings, 2);
  EXPECT_EQ(md->title, "The Book");
}

TEST(EpubReader, TitlePageAndDedicationBecomeFrontMatter) {
  std::vector<TestEntry> entries = {
      {"META-INF/container.xml", container()},
      {"OEBPS/content.opf",
       package({"title.xhtml", "dedication.xhtml", "c1.xhtml", "c2.xhtml", "c3.xhtml"})},
      {"OEBPS/title.xhtml", page("Title", "<h1>The Book</h1><p>by Someone</p>")},
      {"OEBPS/dedication.xhtml", page("Dedication", "<p>For my mother.</p>")}};
  for (int i = 1; i <= 3; ++i) {
    std::string n = std::to_string(i);
    entries.push_back({"OEBPS/c" + n + ".xhtml",
                       page("Chapter " + n, "<h2>Chapter " + n + "</h2><p>" + words(40) + "</p>")});
  }
  Result<EpubMarkdown> md = read(entries);
  ASSERT_TRUE(md.isOk()) << md.status().toString();
  EXPECT_TRUE(
      md->md.starts_with("# Front matter\n\nThe Book\n\nby Someone\n\nFor my mother.\n\n"
                         "# Chapter 1\n\n"))
      << md->md;
  EXPECT_EQ(md->headings, 3);
}

TEST(EpubReader, PathsThatClimbStayInsideTheArchive) {
  Result<EpubMarkdown> md = read(
      {{"META-INF/container.xml", container("../../OEBPS/content.opf")},
       {"OEBPS/content.opf", package({"../../../../../../etc/passwd", "../../../inside.xhtml"})},
       {"inside.xhtml", page("Inside", "<p>Still in the archive.</p>")}});
  ASSERT_TRUE(md.isOk()) << md.status().toString();
  EXPECT_EQ(md->md, "# Inside\n\nStill in the archive.\n");
}

TEST(EpubReader, AZipBombFailsAsTooLarge) {
  TestEntry bomb{"OEBPS/a.xhtml", ""};
  bomb.deflated = testing::deflatedZeros(std::uint64_t{300} << 20);
  bomb.rawSize = 100;  // the declared size lies
  Result<EpubMarkdown> md = read(
      {{"META-INF/container.xml", container()}, {"OEBPS/content.opf", package({"a.xhtml"})}, bomb});
  ASSERT_FALSE(md.isOk());
  EXPECT_TRUE(md.status().message().starts_with(kTooLargeMessage)) << md.status().toString();
}

// The words of the Markdown, its front-matter heading left out.
std::int64_t markdownWords(const std::string& md, const std::string& frontMatter) {
  std::string text = md;
  std::string heading = "# " + frontMatter + "\n";
  if (text.starts_with(heading)) text.erase(0, heading.size());
  return model::countWords(std::string_view(text));
}

// The rear notes of a poem come into the parts that call them, numbered
// across the book, and the notes section keeps no empty chapters.
TEST(EpubFixtures, RearNotesReachTheirChapters) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  ReadContext context;
  ReadResult read =
      recognizeFile("wasteland.epub", testing::fixtureBytes("epub/pandoc/wasteland.epub"), context);
  ASSERT_TRUE(read.isOk() && *read);
  Result<BuiltTree> built = buildImportTree(**read);
  ASSERT_TRUE(built.isOk());
  std::vector<std::string> titles;
  std::vector<std::size_t> notes;
  for (const ImportNode& doc : built->tree.nodes) {
    titles.push_back(doc.title);
    model::FootnoteExtraction x = model::extractFootnotes(model::utf8ToUtf16(doc.text));
    EXPECT_TRUE(x.danglingRefs.empty() && x.orphanDefs.empty()) << doc.title;
    notes.push_back(x.notes.size());
  }
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Front matter", "I. THE BURIAL OF THE DEAD",
                                      "II. A GAME OF CHESS", "NOTES ON \"THE WASTE LAND\""}));
  EXPECT_EQ(notes, (std::vector<std::size_t>{0, 11, 9, 0}));
}

TEST(EpubFixtures, WordsAgainstPandocAndTheCallOfTheWild) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  // Within 1% (or 2 words on a tiny book) of pandoc's words, notes included.
  // Where pandoc reads more than the text, the bound is wider, with its reason.
  struct Case {
    std::string path;
    double bound = 0.01;
  };
  for (const Case& c : std::vector<Case>{
           {"epub/epubcheck/minimal.epub"},
           {"epub/idpf/childrens-literature.epub"},
           // pandoc counts every run between blanks; the root locale's word breaks
           // count no word in runs of symbols and punctuation, which this
           // book's code samples are full of.
           {"epub/idpf/epub30-spec.epub", 0.015},
           {"epub/idpf/georgia-cfi.epub"},
           {"epub/idpf/hefty-water.epub", 0.03},  // pandoc splits "2H₂O" at the subscripts
           {"epub/idpf/regime-anticancer-arabic.epub"},
           {"epub/ms8r/call_of_the_wild.epub"},
           {"epub/pandoc/epub2_cover.epub"},
           {"epub/pandoc/features.epub", 0.10},  // pandoc writes MathML as TeX words
           {"epub/pandoc/formatting.epub"},
           {"epub/pandoc/img.epub", 0.20},  // pandoc counts the images' alt texts
           // Its 20 rear notes are footnotes: each number counts at the
           // reference and at the definition, where pandoc counts it once.
           {"epub/pandoc/wasteland.epub", 0.02}}) {
    std::string bytes = testing::fixtureBytes(c.path);
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive.isOk()) << c.path;
    Result<EpubMarkdown> md = epubToMarkdown(*archive, "Front matter");
    ASSERT_TRUE(md.isOk()) << c.path << ": " << md.status().toString();
    std::int64_t got = markdownWords(md->md, "Front matter");
    std::int64_t want = testing::anchor(c.path, "pandoc_words");
    double delta = std::abs(static_cast<double>(got - want));
    EXPECT_LE(delta, std::max(2.0, c.bound * static_cast<double>(want)))
        << c.path << ": " << got << " against " << want;
  }
  ReadContext context;
  std::string path = "epub/ms8r/call_of_the_wild.epub";
  ReadResult read = recognizeFile("call_of_the_wild.epub", testing::fixtureBytes(path), context);
  ASSERT_TRUE(read.isOk() && *read);
  EXPECT_EQ((*read)->name, "The Call of the Wild");
  Result<ImportPreview> preview = previewImport(**read);
  ASSERT_TRUE(preview.isOk());
  ASSERT_EQ(preview->titles.size(), 8u);
  EXPECT_EQ(preview->titles[0], context.frontMatterTitle);
  EXPECT_EQ(preview->titles[1], "Chapter I — Into the Primitive");
  EXPECT_EQ(preview->titles[7], "Chapter VII — The Sounding of the Call");
}

}  // namespace
}  // namespace velisk::import
