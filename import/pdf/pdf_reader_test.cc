// The PDF reader end to end: poppler in its child process, the limits, the
// failures, and the shared fixtures against pdftotext's word counts.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "../html/fixture_words.h"
#include "import/pdf.h"
#include "import/pipeline.h"
#include "model/word_count.h"
#include "test_pdf.h"

namespace velisk::import {
namespace {

using testing::makePdf;
using testing::PdfPage;

// Builds three pages with a running head, body lines and a page number. The first and third open a
// chapter, while the second carries on the first one's text, so the book has two chapters over
// three pages. The chapter lines have the size of the body, so size cannot mark them as headings.
std::vector<PdfPage> novelPages() {
  std::vector<PdfPage> pages;
  for (int p = 0; p < 3; ++p) {
    PdfPage page;
    page.push_back({250, 760, 10, "A Quiet Novel"});
    if (p != 1) page.push_back({72, 700, 12, "CHAPTER " + std::string(p == 0 ? "I" : "II")});
    for (int l = 0; l < 7; ++l) {
      // The letter makes each body line unique: p * 8 + l reaches at most 22, which is 'w'. The
      // closing lines below take x, y and z. Repeated lines could be dropped as running heads.
      page.push_back({72, 670.0 - 14 * l, 12,
                      "the river ran along the valley floor and line " +
                          std::string(1, static_cast<char>('a' + p * 8 + l)) + " went on"});
    }
    page.push_back({72, 572, 12, std::string("and so ") + static_cast<char>('x' + p) + " ended."});
    page.push_back({300, 50, 10, std::to_string(p + 1)});
    pages.push_back(page);
  }
  return pages;
}

TEST(PdfReader, ReadsTheWordsOfEveryPageInAChildProcess) {
  Result<PdfText> text = extractPdfText(makePdf(novelPages()));
  ASSERT_TRUE(text.isOk()) << text.status().message();
  ASSERT_EQ(text->pages.size(), 3u);
  // The raw text still holds the running head, which is removed only when the Markdown is built.
  // Its first word arrives as an item of its own.
  const PdfItem& first = text->pages[0].front();
  EXPECT_EQ(first.str, "A");
  EXPECT_NEAR(first.size, 10, 0.01);
  EXPECT_NEAR(first.x, 250, 0.5);
  EXPECT_GT(first.y, 755);  // measured from the bottom, as the page draws it
  EXPECT_LT(first.y, 765);
}

TEST(PdfReader, SharesAFileAmongChildrenWithTheSameWords) {
  std::vector<PdfPage> pages = novelPages();
  // Adds copies of pages 0, 1, 2 and 0, which makes seven, a number that three readers cannot
  // share evenly.
  for (int p = 0; p < 4; ++p) pages.push_back(novelPages()[static_cast<std::size_t>(p % 3)]);
  std::string pdf = makePdf(pages);
  PdfLimits alone, shared;
  alone.readers = 1;
  shared.readers = 3;
  Result<PdfText> one = extractPdfText(pdf, alone), three = extractPdfText(pdf, shared);
  ASSERT_TRUE(one.isOk() && three.isOk());
  ASSERT_EQ(one->pages.size(), 7u);
  ASSERT_EQ(three->pages.size(), 7u);
  for (std::size_t p = 0; p < 7; ++p) {
    // Equal sizes are asserted before the loop, since it uses one index for both lists.
    ASSERT_EQ(one->pages[p].size(), three->pages[p].size()) << "page " << p;
    for (std::size_t i = 0; i < one->pages[p].size(); ++i) {
      const PdfItem &a = one->pages[p][i], &b = three->pages[p][i];
      EXPECT_EQ(a.str, b.str);
      EXPECT_EQ(std::make_tuple(a.x, a.y, a.width, a.size, a.bold, a.italic),
                std::make_tuple(b.x, b.y, b.width, b.size, b.bold, b.italic));
    }
  }
  Result<PdfRead> streamed = readPdf(pdf, "Front matter", shared);
  ASSERT_TRUE(streamed.isOk());
  // readPdf takes pages through a callback and files them by page number, while pdfTextToMarkdown
  // gets them all at once. Both paths must give the same Markdown, however many readers were used.
  EXPECT_EQ(streamed->md, pdfTextToMarkdown(*one, "Front matter").md);
}

TEST(PdfReader, TakesTheTitleOfTheDocumentInformation) {
  struct Case {
    std::string info;  // the trailer's Info dictionary
    std::optional<std::string> title;
  };
  // The two accented titles hold the same letter in different encodings, a single byte 0xC9 and a
  // UTF-16 unit after the FEFF mark, and both must come out as UTF-8. A blank title, or one that
  // starts with "about:", counts as no title.
  for (const Case& c : std::vector<Case>{
           {"<< /Title (A Quiet Novel) >>", "A Quiet Novel"},
           {"<< /Title (\311mile) >>", "\xC3\x89mile"},                  // PDFDocEncoding
           {"<< /Title <FEFF00C9006D0069006C0065> >>", "\xC3\x89mile"},  // UTF-16
           {"<< /Title (about:blank) >>", std::nullopt},
           {"<< /Title (   ) >>", std::nullopt},
       }) {
    std::string pdf = makePdf(novelPages());
    // "/Root 1 0 R" is 11 characters long, so the entry lands directly behind it in the same
    // dictionary. The Info title counts only when the text itself yields none.
    pdf.insert(pdf.find("/Root 1 0 R") + 11, " /Info " + c.info);
    Result<PdfRead> read = readPdf(pdf, "Front matter");
    ASSERT_TRUE(read.isOk()) << c.info;
    EXPECT_EQ(read->title, c.title) << c.info;
  }
}

TEST(PdfReader, ReadsTheSameWordsPastAnOutputIntent) {
  // The intent is dropped before reading (colour means nothing to text).
  std::string plain = makePdf(novelPages()), intent = plain;
  // Replacing zero characters inserts the entry, 14 characters on, right after "/Type /Catalog".
  intent.replace(intent.find("/Type /Catalog") + 14, 0,
                 " /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 3 0 R "
                 ">>]");
  Result<PdfRead> a = readPdf(plain, "Front matter"), b = readPdf(intent, "Front matter");
  ASSERT_TRUE(a.isOk() && b.isOk());
  EXPECT_EQ(a->md, b->md);
}

TEST(PdfReader, FallsBackToChapterLinesAndDropsRunningHeads) {
  ReadContext context;
  context.frontMatterTitle = "Vorspann";
  ReadResult read = recognizeFile("quiet.pdf", makePdf(novelPages()), context);
  ASSERT_TRUE(read.isOk() && *read) << read.status().message();
  const ImportSource& source = **read;
  EXPECT_EQ(source.kind, SourceKind::kMarkdown);
  EXPECT_EQ(source.source, "pdf");
  EXPECT_EQ(source.text.find("Quiet Novel"), std::string::npos) << source.text;
  Result<ImportPreview> preview = previewImport(source);
  ASSERT_TRUE(preview.isOk());
  // No heading is found by size, so these titles come from the plain-text step that follows the
  // line rebuilding. The second page has no chapter line and must not add an entry.
  EXPECT_EQ(preview->titles, (std::vector<std::string>{"CHAPTER I", "CHAPTER II"})) << source.text;
}

TEST(PdfReader, RefusesPagesWithoutTextAsImageOnly) {
  // Each page has 9 non-blank characters, as the space is not counted. Ten pages give 90, below
  // the 160 that 16 a page would need.
  std::vector<PdfPage> pages(10, PdfPage{{72, 700, 12, "ten chars!"}});
  Result<PdfRead> read = readPdf(makePdf(pages), "Front matter");
  // Too little text is not an error for readPdf: it succeeds with noText set and the page count
  // filled in. The registered reader then turns that into an unsupported source.
  ASSERT_TRUE(read.isOk());
  EXPECT_TRUE(read->noText);
  EXPECT_EQ(read->pages, 10);
  ReadResult source = recognizeFile("scan.pdf", makePdf(pages), ReadContext{});
  ASSERT_TRUE(source.isOk() && *source);
  EXPECT_EQ((*source)->kind, SourceKind::kUnsupported);
  EXPECT_EQ((*source)->format, "pdf");
  EXPECT_EQ((*source)->name, "Scan");
}

TEST(PdfReader, TurnsDamagedFilesIntoTheExportHelp) {
  std::string whole = makePdf(novelPages());
  // The three inputs are a header with no document behind it, a file cut to its first third, and a
  // header followed by 100000 bytes of 0xFF.
  for (const std::string& bytes :
       {std::string("%PDF-1.4\n garbage"), whole.substr(0, whole.size() / 3),
        std::string("%PDF-1.7\n") + std::string(100000, '\xFF')}) {
    ReadResult read = recognizeFile("broken.pdf", bytes, ReadContext{});
    // recognizeFile succeeds although the read fails: the reader passes on only the locked and
    // too-large messages and answers other failures with an unsupported source. The direct readPdf
    // call below shows the error itself.
    ASSERT_TRUE(read.isOk()) << read.status().message();
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->kind, SourceKind::kUnsupported);
    EXPECT_EQ((*read)->format, "pdf");
  }
  Result<PdfRead> garbage = readPdf("%PDF-1.4\n garbage", "Front matter");
  EXPECT_FALSE(garbage.isOk());
}

TEST(PdfReader, EndsOnAPageTreeThatLoops) {
  // The page tree lists itself among its pages: a reader that follows it never ends.
  std::string looping = makePdf(novelPages());
  looping.replace(looping.find("/Kids [") + 7, 0, "2 0 R ");
  ReadResult read = recognizeFile("loop.pdf", looping, ReadContext{});
  ASSERT_TRUE(read.isOk() && *read) << read.status().message();
  // Either outcome will do, because the point is that the call returns at all.
  EXPECT_TRUE((*read)->kind == SourceKind::kUnsupported || (*read)->source == "pdf");
}

TEST(PdfReader, NamesALockedFile) {
  std::string pdf = makePdf(novelPages());
  // /O and /U are 64 hex digits each, the 32 bytes their entries take, but filler and not derived
  // from a password.
  std::string encrypt = " /Encrypt << /Filter /Standard /V 1 /R 2 /O <" + std::string(64, 'a') +
                        "> /U <" + std::string(64, 'b') +
                        "> /P -4 >> /ID [<0123456789abcdef0123456789abcdef> "
                        "<0123456789abcdef0123456789abcdef>]";
  pdf.insert(pdf.find("/Root 1 0 R") + 11, encrypt);
  Result<PdfRead> read = readPdf(pdf, "Front matter");
  ASSERT_FALSE(read.isOk());
  EXPECT_TRUE(read.status().message().starts_with(kPdfLockedMessage)) << read.status().message();
  ReadResult recognised = recognizeFile("locked.pdf", pdf, ReadContext{});
  // Unlike a damaged file, a locked one stays a failure through recognizeFile, so that its message
  // can be mapped to a key of its own.
  ASSERT_FALSE(recognised.isOk());
  EXPECT_EQ(describeImportFailure("locked.pdf", recognised.status()).key,
            "import_failed_pdf_locked");
}

TEST(PdfReader, StopsAReadThatRunsOutOfTime) {
  // The text has 16 non-blank characters a page (1 + 4 + 2 + 4 + 5), exactly the minimum, so a
  // finished read is not taken for one without text.
  std::vector<PdfPage> pages(10000, PdfPage{{72, 700, 12, "a page of many pages"}});
  std::string pdf = makePdf(pages);
  PdfLimits tight;
  tight.wallMilliseconds = 1;
  Result<PdfRead> stopped = readPdf(pdf, "Front matter", tight);
  ASSERT_FALSE(stopped.isOk());
  EXPECT_TRUE(stopped.status().message().starts_with(kPdfUnreadableMessage));
  // Under the default limits the same file ends, read or refused, with no crash.
  Result<PdfRead> read = readPdf(pdf, "Front matter");
  if (read.isOk()) {
    EXPECT_EQ(read->pages, 10000);
  }
}

TEST(PdfReader, StopsAReadThatRunsOutOfMemory) {
  PdfPage crowded;
  // Six words drawn 20000 times at the same spot make 120000 words on one page, set against a cap
  // of 4 MiB.
  for (int l = 0; l < 20000; ++l) crowded.push_back({72, 700, 12, "many words on one line again"});
  // The cap has to hold for a single reader as well as for several, and must end in the same
  // message.
  for (int readers : {1, 3}) {
    PdfLimits small;
    small.memoryBytes = 4 << 20;
    small.readers = readers;
    Result<PdfRead> read = readPdf(makePdf({crowded, crowded, crowded}), "Front matter", small);
    ASSERT_FALSE(read.isOk()) << readers << " readers";
    EXPECT_TRUE(read.status().message().starts_with(kPdfUnreadableMessage));
  }
}

TEST(PdfFixtures, PrideAndPrejudiceHasItsChaptersAndWords) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  std::string path = "pdf/gutenberg/pride-and-prejudice_1342-pdf.pdf";
  ReadContext context;
  ReadResult read =
      recognizeFile("pride-and-prejudice_1342-pdf.pdf", testing::fixtureBytes(path), context);
  ASSERT_TRUE(read.isOk() && *read) << read.status().message();
  const ImportSource& source = **read;
  Result<ImportPreview> preview = previewImport(source);
  ASSERT_TRUE(preview.isOk());
  int chapters = 0;
  // Only titles that start with "Chapter" count, so other sections of the book do not disturb the
  // total.
  for (const std::string& title : preview->titles) chapters += title.starts_with("Chapter") ? 1 : 0;
  EXPECT_EQ(chapters, 61);
  // The count is compared within a margin, since this reader drops running heads and page numbers
  // and joins hyphenated words.
  testing::expectWithinOnePercent(preview->wordCount, testing::anchor(path, "pdftotext_words"),
                                  "words against pdftotext");
}

}  // namespace
}  // namespace velisk::import
