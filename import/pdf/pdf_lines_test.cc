// The rebuilding of lines, paragraphs and headings from positioned words.
#include <gtest/gtest.h>

#include "import/pdf.h"

namespace velisk::import {
namespace {

// Words of one line, laid out as a 12-point face would place them.
std::vector<PdfItem> words(std::string_view text, double y, double x = 72, double size = 12,
                           bool bold = false) {
  // Positions follow from the byte count: each byte is half the size wide and each gap 0.3 of the
  // size. At size 12 a five-letter word is 30 wide and the next word starts 33.6 further right.
  std::vector<PdfItem> items;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string word(text.substr(start, end - start));
    double width = 0.5 * size * static_cast<double>(word.size());
    // Two spaces in a row give an empty word, which adds no item but still moves x on by one gap.
    if (!word.empty()) items.push_back({word, x, y, width, size, bold, false});
    x += width + 0.3 * size;
    start = end + 1;
  }
  return items;
}

// Collects the items of one page in the order of the calls. y is measured upwards, so lines
// further down the page take smaller values.
struct Page {
  std::vector<PdfItem> items;
  Page& line(std::string_view text, double y, double x = 72, double size = 12, bool bold = false) {
    for (PdfItem& item : words(text, y, x, size, bold)) items.push_back(item);
    return *this;
  }
};

// Lines are built page by page, but the Markdown step gets all pages at once, because running
// heads and paragraphs over a page break can only be judged across pages.
std::string markdownOf(const std::vector<Page>& pages) {
  std::vector<std::vector<PdfLine>> lines;
  for (const Page& page : pages) lines.push_back(pageLines(page.items));
  return pdfLinesToMarkdown(lines).md;
}

// A full justified body line, ending near the right margin.
const std::string kFull = "the quiet river ran along the valley floor past the old mill";
// Full lines that differ (repeated lines at the top or bottom of pages are running heads).
std::string full(int n) { return kFull + " " + std::string(3, static_cast<char>('a' + n % 26)); }

TEST(PdfLines, GroupsItemsIntoLinesWithStyledRuns) {
  // "world" comes first in the list and sits half a unit higher than "Hello", so the expected text
  // needs items grouped by nearly equal y and then ordered by x.
  std::vector<PdfItem> items = {{"world", 110, 700.5, 30, 12, false, true},
                                {"Hello", 72, 700, 30, 12, true, false},
                                {"next", 72, 686, 20, 12, false, false},
                                {"-", 100, 686, 4, 12, false, false}};
  std::vector<PdfLine> lines = pageLines(items);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Hello world");
  ASSERT_EQ(lines[0].runs.size(), 2u);
  EXPECT_TRUE(lines[0].runs[0].bold);
  EXPECT_TRUE(lines[0].runs[1].italic);
  // The right edge is that of the last item: 110 + 30. The line as a whole is not bold, since only
  // one of its two runs is.
  EXPECT_EQ(lines[0].x1, 140);
  EXPECT_FALSE(lines[0].bold);
  EXPECT_EQ(lines[1].text, "next");
  // A closing hyphen leaves the text and survives only as this flag.
  EXPECT_TRUE(lines[1].hyphenated);
}

TEST(PdfLines, GuessesStyleFromTheFontNameWithoutItsSubsetPrefix) {
  struct Case {
    std::string name;
    bool bold, italic;
  };
  // The fourth name has "BOLD" in its subset prefix only, so a search through the whole name would
  // wrongly report bold.
  for (const Case& c : std::vector<Case>{{"ABCDEF+Garamond-BoldItalic", true, true},
                                         {"Helvetica-Oblique", false, true},
                                         {"MinionPro-Semibold", true, false},
                                         {"BOLDFA+Times-Roman", false, false},
                                         {"", false, false}}) {
    bool bold = false, italic = false;
    styleFromFontName(c.name, bold, italic);
    EXPECT_EQ(bold, c.bold) << c.name;
    EXPECT_EQ(italic, c.italic) << c.name;
  }
}

TEST(PdfLines, JoinsHyphensWhenTheWholeWordOccursElsewhere) {
  Page page;
  // "paragraph" stands whole later in this line, so the hyphen goes. "wellknown" occurs nowhere,
  // so "well-known" keeps its hyphen.
  page.line(kFull + " para-", 700).line("graph ends here and a paragraph is known.", 686);
  page.line("A new one begins with a well-", 658).line("known phrase and words.", 644);
  std::string md = markdownOf({page});
  EXPECT_NE(md.find("mill paragraph ends here"), std::string::npos) << md;
  EXPECT_NE(md.find("well-known phrase"), std::string::npos) << md;

  Page unknown;
  unknown.line(kFull + " para-", 700).line("graph ends here.", 686);
  EXPECT_NE(markdownOf({unknown}).find("para-graph"), std::string::npos);
}

TEST(PdfLines, RemovesAHyphenDrawnAsItsOwnItem) {
  Page page;
  // The hyphen lies at x 532, far right of "fare", which ends near 433, but shares its y.
  // "farewell" occurs nowhere else on the page, yet this hyphen is dropped, unlike one that is
  // part of the word's own item.
  page.line(kFull + " fare", 700).line("-", 700, 72 + 0.5 * 12 * 70 + 40);
  page.line("well and the story went on.", 686);
  EXPECT_NE(markdownOf({page}).find("farewell and"), std::string::npos) << markdownOf({page});
}

TEST(PdfLines, DropsRunningHeadsAndPageNumbers) {
  std::vector<Page> pages;
  const char* numbers[] = {"12", "Page 3 of 40", "- 7 -", "iv"};
  for (int p = 0; p < 4; ++p) {
    Page page;
    page.line("The Book Title", 760, 250);
    // 6 * p + l runs from 0 to 23, below the 26 at which full() repeats, so no body line can pass
    // for a running head.
    for (int l = 0; l < 6; ++l) page.line(full(6 * p + l), 700 - 14 * l);
    page.line(numbers[p], 60, 300);
    pages.push_back(page);
  }
  std::string md = markdownOf(pages);
  EXPECT_EQ(md.find("Book Title"), std::string::npos) << md;
  // "iv" is sought with a space before it, because "river" in the body contains those letters.
  for (const char* left : {"12", "Page", "7", " iv"})
    EXPECT_EQ(md.find(left), std::string::npos) << left;
  // The paragraph runs over every page break as one paragraph.
  EXPECT_EQ(md.find("\n\n"), std::string::npos) << md;
}

TEST(PdfLines, BreaksAParagraphOverAPageOnlyAtAShortSentenceEndOrAnIndent) {
  // Only the last line of the first page and the left edge of the second page's first line vary.
  // The other lines all differ, so none is dropped as a running head.
  auto twoPages = [](std::string last, double nextX) {
    Page first, second;
    for (int l = 0; l < 5; ++l) first.line(full(l), 700 - 14 * l);
    first.line(last, 630);
    second.line(full(10), 700, nextX);
    for (int l = 1; l < 5; ++l) second.line(full(10 + l), 700 - 14 * l);
    return markdownOf({first, second});
  };
  EXPECT_EQ(twoPages(full(5), 72).find("\n\n"), std::string::npos);
  EXPECT_NE(twoPages("It ended.", 72).find("\n\n"), std::string::npos);
  // Here the last line is full, so the indent of 18 units alone has to cause the break.
  EXPECT_NE(twoPages(full(5), 90).find("\n\n"), std::string::npos);
}

TEST(PdfLines, FindsHeadingsBySizeBoldnessAndGap) {
  Page page;
  // Two large lines, 24 units apart, must merge into a single heading.
  page.line("The Long", 740, 72, 24).line("Return", 716, 72, 24);
  for (int l = 0; l < 4; ++l) page.line(kFull, 680 - 14 * l);
  // The body above ends at y 638, so this line has a gap of 38 over it where body lines are 14
  // apart.
  page.line("A Bold Line Of Twenty", 600, 72, 12, true);
  for (int l = 0; l < 4; ++l) page.line(kFull, 586 - 14 * l);
  // The same bold words again, now at the normal step of 14 below the line at 544 and above the
  // one at 516. Without a gap they must stay body text, which is why the count below is 2 and not
  // 3.
  std::vector<PdfItem> inline_ = words("A Bold Line Of Twenty", 530, 72, 12, true);
  page.items.insert(page.items.end(), inline_.begin(), inline_.end());
  for (int l = 0; l < 3; ++l) page.line(kFull, 516 - 14 * l);
  std::vector<std::vector<PdfLine>> lines{pageLines(page.items)};
  PdfMarkdown md = pdfLinesToMarkdown(lines);
  EXPECT_TRUE(md.md.starts_with("# The Long Return\n\n")) << md.md;
  EXPECT_NE(md.md.find("\n\n# A Bold Line Of Twenty\n\n"), std::string::npos) << md.md;
  EXPECT_EQ(md.headings, 2);
}

}  // namespace
}  // namespace velisk::import
