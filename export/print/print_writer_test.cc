// The print PDF: pages read back with poppler's tools (skipped where they are
// absent): the title page alone, the running head and page numbers from page
// 2, every word of the book in order, the fonts embedded, the page size by
// language; and the short title of the running head.
#include "export/print_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/program_test_util.h"
#include "export/book_style.h"
#include "export/print_pages.h"
#include "model/project_model.h"
#include "print_blocks.h"

namespace velisk::exporter {
namespace {

namespace fs = std::filesystem;

using testing::hasProgram;
using testing::programOutput;

// Tests the PDF writer from the outside: small books are built through the project model, printed,
// and read back from the PDF with the poppler programs. makeBook supplies words in a known order,
// printed runs the writer and cuts the extracted text into pages, and the tests compare the two.
// Files handed to a program carry the process id in their name and are removed once read. The
// tests of the short title, the line split and the empty book need no program. buildFonts gives an
// empty reader when no font directory is set, which callers can test for.
FontFileReader buildFonts() {
#ifdef VELISK_FONTS_DIST_DIR
  const char* dist = VELISK_FONTS_DIST_DIR;
#else
  const char* dist = std::getenv("VELISK_FONTS_DIST");
#endif
  if (!dist) return {};
  // The lambda keeps just the pointer, which is a string literal or the environment's own storage,
  // so neither is copied or freed here. A file that cannot be opened gives nullopt, which stays
  // distinct from an empty file.
  return [dist](std::string_view path) -> std::optional<std::string> {
    std::ifstream in(std::string(dist) + "/" + std::string(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
}

// Distinct words, so that their order can be checked: "aldera", "birchb",
// ... (letters only: a chapter's first line is set in small caps, and a
// digit, which has no small capital, would read apart from its word).
std::string wordAt(int i) {
  static const char* stems[] = {"alder", "birch", "cedar", "larch", "maple", "rowan", "willow"};
  std::string word = stems[i % 7];
  // The suffix is i in base 26, lowest digit first, and it alone tells two words with the same
  // stem apart. The do loop gives 0 its letter too. For 26 the stem is "rowan" (26 % 7 = 5) and
  // the suffix 'a' then 'b', which makes "rowanab".
  do {
    word += static_cast<char>('a' + i % 26);
    i /= 26;
  } while (i > 0);
  return word;
}

struct Book {
  std::unique_ptr<model::ProjectModel> model;
  std::vector<std::string> words;  // the chapters' words, titles included
};

// Three chapters of `paragraphs` paragraphs of 60 words each.
Book makeBook(const std::string& language, int paragraphs) {
  Book book;
  book.model = model::ProjectModel::create();
  model::ProjectModel& m = *book.model;
  (void)m.setTitle(m.rootId(), "The Long Road: A Story");
  model::MetaPatch meta;
  meta.author = std::optional<std::string>("Ann Writer");
  meta.language = std::optional<std::string>(language);
  (void)m.setMeta(m.rootId(), meta);
  // Runs on across the chapters, so no word comes twice in the book and a word out of place cannot
  // pass for another.
  int n = 0;
  for (int c = 0; c < 3; ++c) {
    std::string title = "Part" + std::to_string(c);
    std::string folder = *m.addFolder(m.rootId(), title);
    std::u16string text;
    std::vector<std::string> words;
    for (int p = 0; p < paragraphs; ++p) {
      for (int w = 0; w < 60; ++w) {
        std::string word = wordAt(n++);
        words.push_back(word);
        for (char ch : word) text += static_cast<char16_t>(ch);
        // The 60th word closes its paragraph with a newline; the others are followed by a space.
        text += w == 59 ? u'\n' : u' ';
      }
    }
    (void)m.addDoc(folder, "", text);
    // The document has no title of its own, so the folder's title is the one heading expected
    // before the chapter's words.
    book.words.push_back(title);
    book.words.insert(book.words.end(), words.begin(), words.end());
  }
  return book;
}

struct Pdf {
  std::string bytes;
  std::vector<std::string> pages;  // pdftotext's text, page by page
};

// Uses the build's fonts when the request brings none, prints, and cuts pdftotext's output at the
// form feed that ends each page; text after the last form feed is dropped. A failed print is
// recorded as a test failure and gives an empty Pdf. Without pdftotext the bytes are there but
// pages is empty, so a test that indexes pages has to check for the program or the page count
// first.
Pdf printed(const model::Project& project, PrintRequest request = {}) {
  Pdf pdf;
  if (!request.fonts) request.fonts = buildFonts();
  Result<std::string> bytes = writePrintPdf(project, request);
  EXPECT_TRUE(bytes.isOk()) << bytes.status().message();
  if (!bytes.isOk()) return pdf;
  pdf.bytes = *bytes;
  if (!hasProgram("pdftotext")) return pdf;
  fs::path file =
      fs::temp_directory_path() / ("velisk-print-test-" + std::to_string(getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << pdf.bytes;
  std::string text = programOutput("pdftotext -enc UTF-8 '" + file.string() + "' -");
  fs::remove(file);
  std::size_t start = 0;
  for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
    pdf.pages.push_back(text.substr(start, ff - start));
    start = ff + 1;
  }
  return pdf;
}

// Any run of white space separates words, so line ends and indents in the extracted text make no
// difference.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(PrintWriter, TitlePageAloneThenRunningHeadAndNumbersThenEveryWordInOrder) {
  if (!hasProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  Book book = makeBook("en", 30);
  Pdf pdf = printed(*book.model->toProject());
  ASSERT_GT(pdf.pages.size(), 4u);
  EXPECT_NE(pdf.pages[0].find("The Long Road: A Story"), std::string::npos);
  EXPECT_NE(pdf.pages[0].find("Ann Writer"), std::string::npos);
  EXPECT_EQ(pdf.pages[0].find("aldera"), std::string::npos) << "the title page stands alone";
  // The title page shows author and title but must not carry the running head that joins them with
  // a slash.
  EXPECT_EQ(pdf.pages[0].find("Ann Writer / The Long Road"), std::string::npos);
  std::string body;  // the pages after the title page, running heads left out
  for (std::size_t i = 1; i < pdf.pages.size(); ++i) {
    // The head holds the short title, cut at the colon, and the number of the page counted from
    // the title page: index 1 expects "Ann Writer / The Long Road 2".
    std::string head = "Ann Writer / The Long Road " + std::to_string(i + 1);
    std::string page = pdf.pages[i];
    std::size_t at = page.find(head);
    ASSERT_NE(at, std::string::npos) << "page " << i + 1 << ":\n" << page;
    EXPECT_EQ(page.find_first_not_of(" \n"), at) << "the head tops page " << i + 1;
    page.erase(at, head.size());
    // Trimming both ends and adding one newline gives a word broken at a page's end the same form
    // as one broken at a line's end, so one loop can join both. On a page left blank, npos + 1
    // wraps to 0 and the second erase clears it.
    page.erase(0, page.find_first_not_of(" \n"));
    page.erase(page.find_last_not_of(" \n") + 1);
    body += page + "\n";
  }
  // A word broken at a line's (or a page's) end by hyphenation reads whole again.
  for (std::string mark : {"-\n", "\u00AD\n"}) {
    // After an erase the following text moves up to h, so the search goes on from h itself without
    // skipping anything.
    for (std::size_t h = body.find(mark); h != std::string::npos; h = body.find(mark, h))
      body.erase(h, mark.size());
  }
  std::vector<std::string> read = wordsOf(body);
  // Stops at the shorter list and at the first word that differs, which names the place of the
  // fault; the size comparison after it catches words missing or added at the end.
  for (std::size_t i = 0; i < std::min(read.size(), book.words.size()); ++i)
    ASSERT_EQ(read[i], book.words[i]) << "word " << i;
  EXPECT_EQ(read.size(), book.words.size());
}

TEST(PrintWriter, ChaptersOpenAPageAndFontsAreEmbedded) {
  if (!hasProgram("pdftotext") || !hasProgram("pdffonts"))
    GTEST_SKIP() << "pdftotext or pdffonts (poppler-utils) is not installed";
  Book book = makeBook("fr", 2);
  Pdf pdf = printed(*book.model->toProject());
  // Two paragraphs of 60 words fit on one page with their title, so three chapters and the title
  // page make 4, and chapter c stands at index c + 1.
  ASSERT_EQ(pdf.pages.size(), 4u) << "the title page and one page per chapter";
  for (int c = 0; c < 3; ++c)
    EXPECT_NE(pdf.pages[c + 1].find("Part" + std::to_string(c)), std::string::npos);
  fs::path file =
      fs::temp_directory_path() / ("velisk-print-fonts-" + std::to_string(getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << pdf.bytes;
  std::string fonts = programOutput("pdffonts '" + file.string() + "'");
  std::string info = hasProgram("pdfinfo") ? programOutput("pdfinfo '" + file.string() + "'") : "";
  fs::remove(file);
  std::istringstream lines(fonts);
  int faces = 0;
  for (std::string line; std::getline(lines, line);) {
    // pdffonts prints a line of column names and a line of dashes before the fonts; neither counts
    // as a face.
    if (line.starts_with("name") || line.starts_with("---")) continue;
    ++faces;
    EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
  }
  // Without this a listing with no fonts at all would pass, since the loop would have checked
  // nothing.
  EXPECT_GT(faces, 0);
  // info is empty when pdfinfo is absent, and the size is then not checked. The figures are A4 in
  // points, the page expected for a French book.
  if (!info.empty()) {
    EXPECT_NE(info.find("595.276 x 841.89"), std::string::npos) << info;
  }
}

TEST(PrintWriter, AnotherPresetNumbersPagesAtTheFootWithoutTitlePage) {
  if (!hasProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  Book book = makeBook("en", 2);
  PrintRequest request;
  request.presetId = "relecture-docx";
  Pdf pdf = printed(*book.model->toProject(), request);
  // This preset has no title page, so chapter i is at index i and its page number is i + 1.
  ASSERT_EQ(pdf.pages.size(), 3u);
  for (std::size_t i = 0; i < pdf.pages.size(); ++i) {
    EXPECT_EQ(pdf.pages[i].find("Ann Writer /"), std::string::npos);
    std::vector<std::string> words = wordsOf(pdf.pages[i]);
    ASSERT_FALSE(words.empty());
    // With no running head the title is the first thing read on the page, and the number at the
    // foot is the last.
    EXPECT_EQ(words.front(), "Part" + std::to_string(i));
    EXPECT_EQ(words.back(), std::to_string(i + 1)) << "the page number at the foot";
  }
}

// The words of one page as pdftotext -bbox reads them: text and height.
struct WordBox {
  std::string text;
  double top = 0, height = 0;
};

// Reads one page, counted from 1, by giving pdftotext the same number as first and last page, then
// picks the word elements out of its HTML by plain search. Entities in a word's text are left as
// they are written there.
std::vector<WordBox> wordBoxes(const std::string& pdf, int page) {
  fs::path file =
      fs::temp_directory_path() / ("velisk-print-boxes-" + std::to_string(getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << pdf;
  std::string html = programOutput("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                   std::to_string(page) + " '" + file.string() + "' -");
  fs::remove(file);
  std::vector<WordBox> words;
  for (std::size_t at = html.find("<word "); at != std::string::npos;
       at = html.find("<word ", at + 1)) {
    // Finds the attribute from the current element on. The key includes the opening quote, so
    // skipping its length lands on the number, and atof stops at the closing quote.
    auto number = [&](const char* key) {
      std::size_t k = html.find(key, at);
      return std::atof(html.c_str() + k + std::strlen(key));
    };
    double top = number("yMin=\""), bottom = number("yMax=\"");
    // The word is what stands between the end of its opening tag and the next '<'.
    std::size_t open = html.find('>', at) + 1;
    words.push_back({html.substr(open, html.find('<', open) - open), top, bottom - top});
  }
  return words;
}

// Changes one field of the classic template and stores the whole style on the root. It has to run
// before toProject is called, as the project is what gets printed.
void setOpening(model::ProjectModel& m, const std::string& opening) {
  BookStyle style = templateStyle("classic");
  style = setElementFields(style, "firstParagraph", {{"opening", crdt::Value(opening)}});
  model::MetaPatch meta;
  meta.bookStyle = std::optional<crdt::ValueMap>(bookStyleValue(style));
  (void)m.setMeta(m.rootId(), meta);
}

TEST(PrintWriter, AChaptersFirstParagraphOpensAsTheStyleSays) {
  if (!hasProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Case {
    std::string opening;
    std::string firstWord;  // as read
    double low, high;       // the first word's height over a body word's
  };
  // low and high bound the box height of the first word divided by that of a body word: about 1
  // when nothing is done to it, less for small capitals, several times more for a letter that
  // spans lines. With the dropped capital, "aldera" reads as two words, "a" and "ldera", hence the
  // different firstWord.
  const std::vector<Case> cases = {
      {"none", "aldera", 0.95, 1.05},
      {"smallcaps", "aldera", 0.3, 0.85},  // small capitals: lower than the text's letters
      {"dropcap", "a", 2.5, 10},           // the letter over the first lines
  };
  for (const Case& c : cases) {
    Book book = makeBook("fr", 3);
    setOpening(*book.model, c.opening);
    PrintRequest request;
    request.presetId = "relecture-docx";  // no title page: the chapter is on page 1
    Pdf pdf = printed(*book.model->toProject(), request);
    std::vector<WordBox> words = wordBoxes(pdf.bytes, 1);
    ASSERT_GT(words.size(), 40u) << c.opening;
    // The text's first word, after the chapter's title.
    std::size_t at = 0;
    while (at < words.size() && words[at].text != c.firstWord) ++at;
    // Leaves room for a word after the match, which the dropped capital case reads.
    ASSERT_LT(at + 1, words.size()) << c.opening << ": no " << c.firstWord;
    // At most three words may come before it, the chapter's title among them; a later match would
    // not be the paragraph's opening.
    EXPECT_LT(at, 4u) << c.opening;
    // The last word on the page is the page number at the foot, so the one before it belongs to
    // the text.
    const WordBox& body = words[words.size() - 2];  // a word of the last paragraph
    const double ratio = words[at].height / body.height;
    EXPECT_GT(ratio, c.low) << c.opening;
    EXPECT_LT(ratio, c.high) << c.opening;
    if (c.opening == "dropcap") {
      EXPECT_EQ(words[at + 1].text, "ldera") << "the word goes on beside it";
    }
  }
}

TEST(PrintWriter, EmphasisIsTheFontsOwnItalicFaceOrUnderlined) {
  if (!hasProgram("pdffonts")) GTEST_SKIP() << "pdffonts (poppler-utils) is not installed";
  // The check below looks for a face of the shipped fonts by name, so it means nothing without
  // them.
  if (!buildFonts()) GTEST_SKIP() << "the shipped fonts are not built";
  for (const std::string emphasis : {"italic", "underline"}) {
    auto m = model::ProjectModel::create();
    BookStyle style = setElementFields(templateStyle("classic"), "emphasis",
                                       {{"emphasis", crdt::Value(emphasis)}});
    model::MetaPatch meta;
    meta.bookStyle = std::optional<crdt::ValueMap>(bookStyleValue(style));
    (void)m->setMeta(m->rootId(), meta);
    std::string folder = *m->addFolder(m->rootId(), "One");
    (void)m->addDoc(folder, "", u"Opening words.\nShe said it *twice*, and then once more.\n");
    Pdf pdf = printed(*m->toProject());
    fs::path file =
        fs::temp_directory_path() / ("velisk-print-italic-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(file, std::ios::binary) << pdf.bytes;
    std::string fonts = programOutput("pdffonts '" + file.string() + "'");
    fs::remove(file);
    // One comparison serves both rounds: the italic face has to be listed for "italic" and has to
    // be absent for "underline", where the emphasised word keeps the upright face.
    EXPECT_EQ(fonts.find("EBGaramond-Italic") != std::string::npos, emphasis == "italic")
        << emphasis << "\n"
        << fonts;
  }
}

TEST(PrintWriter, ALongChapterIsLaidOutInStepsWithEveryWordInOrder) {
  if (!hasProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  auto m = model::ProjectModel::create();
  std::string folder = *m->addFolder(m->rootId(), "Long");
  std::vector<std::string> words = {"Long"};
  std::u16string text;
  // 1350 words with a newline after every third make 450 short paragraphs, enough to need more
  // than one layout step.
  for (int i = 0; i < 3 * 450; ++i) {
    words.push_back(wordAt(i));
    for (char ch : words.back()) text += static_cast<char16_t>(ch);
    text += i % 3 == 2 ? u'\n' : u' ';
  }
  (void)m->addDoc(folder, "", text);
  PrintRequest request;
  request.presetId = "relecture-docx";  // no title page, the page number at the foot
  auto pages = PrintPages::prepare(*m->toProject(), request);
  ASSERT_TRUE(pages.isOk()) << pages.status().message();
  // Starts at 1 because the call that returns true ends the loop without being counted. Steps of
  // 200, 200 and 50 paragraphs return false, false, true, which gives 3.
  int steps = 1;
  while (!(*pages)->layOutSome()) ++steps;
  EXPECT_EQ(steps, 3) << "450 paragraphs, 200 at a time";
  // Prints through a second, separate layout. The first one is kept so that its page count can be
  // compared with the pages of the PDF.
  Pdf pdf = printed(*m->toProject(), request);
  std::string body;
  for (const std::string& page : pdf.pages) body += page + "\n";
  // The chapter's title on, the page numbers left out.
  std::vector<std::string> read;
  for (const std::string& word : wordsOf(body.substr(body.find("Long")))) {
    // The book's words hold letters only, so leaving out words made of digits alone removes the
    // page numbers and nothing else.
    if (word.find_first_not_of("0123456789") != std::string::npos) read.push_back(word);
  }
  EXPECT_EQ(read, words);
  EXPECT_EQ(static_cast<int>(pdf.pages.size()), (*pages)->pageCount());
}

TEST(PrintWriter, AnEmptyBookHasNothingToPrint) {
  auto model = model::ProjectModel::create();
  (void)model->addDoc(model->rootId(), "", u"");
  // A document with no text has to give an error status with the message for an empty book, not a
  // PDF of blank pages.
  Result<std::string> pdf = writePrintPdf(*model->toProject(), {});
  ASSERT_FALSE(pdf.isOk());
  EXPECT_EQ(pdf.status().message(), kPrintEmpty);
}

TEST(PrintWriter, NoParagraphLeavesOneLineAloneOnAPage) {
  struct Case {
    int room, left;
    bool fresh;
    int take;
  };
  // room is the lines free on the page, left the lines the paragraph still has, and take how many
  // go here. With 9 and 10, taking 9 would leave one line for the next page, so 8 go and two
  // follow. With 2 and 3, taking 2 strands one line on the next page and taking 1 strands one
  // here, so none go. On a fresh page at least one line goes, since moving all of them on would
  // gain nothing.
  const std::vector<Case> cases = {
      {10, 5, false, 5},  // all fit
      {3, 10, false, 3},  // split
      {1, 10, false, 0},  // one line alone at the foot: all move on
      {9, 10, false, 8},  // one line alone at the next head: two go
      {2, 3, false, 0},   // neither rule can hold on this page
      {0, 5, true, 1},    // a page too short still moves the text on
      {1, 2, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print::linesOnThisPage(c.room, c.left, c.fresh), c.take)
        << c.room << " " << c.left << " " << c.fresh;
  }
}

// Text copied out of the PDF reads as it was written in every template: the
// spaced, small-capital chapter label and kerned pairs gain no spaces.
TEST(PrintWriter, CopiedTextHasNoSpacesInsideWords) {
  if (!hasProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // Searched for as one string with plain spaces, so the sentence also has to come out on a single
  // line of the extracted text.
  const std::string text =
      "\u2018All well,\u2019 said Yvonne. Toward the LAVA Tower, Wave after wave.";
  for (const char* name : {"classic", "contemporary", "legible", "manuscript"}) {
    auto m = model::ProjectModel::create();
    BookStyle style = setElementFields(templateStyle(name), "chapterTitle",
                                       {{"presentation", crdt::Value("words-and-title")}});
    model::MetaPatch meta;
    meta.bookStyle = std::optional<crdt::ValueMap>(bookStyleValue(style));
    // The check below expects an English label, "Chapter One", so the language is set here and not
    // left to a default.
    meta.language = std::optional<std::string>("en");
    (void)m->setMeta(m->rootId(), meta);
    std::string folder = *m->addFolder(m->rootId(), "Waves");
    // Built in UTF-16 by casting each code point, which holds because all of them are below
    // U+10000. The paragraph goes in twice, so that one copy is an ordinary paragraph whatever the
    // style does to a chapter's first.
    std::u16string body;
    for (char32_t ch : std::u32string(U"\u2018All well,\u2019 said Yvonne. Toward the LAVA Tower, "
                                      U"Wave after wave.\n"))
      body += static_cast<char16_t>(ch);
    (void)m->addDoc(folder, "", body + body);
    Pdf pdf = printed(*m->toProject());
    std::string all;
    for (const std::string& page : pdf.pages) all += page;
    EXPECT_NE(all.find("Chapter One"), std::string::npos) << name << ":\n" << all;
    EXPECT_NE(all.find(text), std::string::npos) << name << ":\n" << all;
  }
}

TEST(PrintWriter, ShortTitle) {
  // Colons and long dashes cut with or without spaces around them, and the result is trimmed at
  // both ends, as is a title without any mark.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"The Long Road: A Story", "The Long Road"},
      {"Night — a novel", "Night"},
      {"Day – two", "Day"},
      {"Half - Life", "Half"},
      {"Semi-Final", "Semi-Final"},
      {": only a subtitle", ": only a subtitle"},
      {"  Plain  ", "Plain"},
  };
  for (const auto& [title, expected] : cases) EXPECT_EQ(shortTitle(title), expected) << title;
}

}  // namespace
}  // namespace velisk::exporter
