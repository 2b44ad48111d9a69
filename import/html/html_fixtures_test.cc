// The HTML reader on the shared fixtures: every page's words against pandoc's,
// and the structure of Pride and Prejudice.
#include <gtest/gtest.h>

#include "fixture_words.h"
#include "import/html.h"
#include "import/pipeline.h"
#include "import/safe_input.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

using testing::anchor;
using testing::fixtureBytes;

// The words of every block the page holds, as pandoc reads it: a Gutenberg
// frame included, and the navigation (which the reader leaves out on purpose).
std::int64_t pageWords(std::string html) {
  for (auto [from, to] : {std::pair{"<nav", "<div"}, std::pair{"</nav", "</div"}}) {
    for (std::size_t at = 0; (at = html.find(from, at)) != std::string::npos;)
      html.replace(at, 4, to);
  }
  std::int64_t words = 0;
  for (const HtmlBlock& b : readHtml(html).blocks)
    words += model::countWords(std::string_view(b.text));
  return words;
}

TEST(HtmlFixtures, WordsAgainstPandoc) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  for (std::string path :
       {"html/gutenberg/devils-dictionary_972-h.htm",
        "html/gutenberg/pride-and-prejudice_1342-h.htm", "html/pandoc/html-reader.html",
        "html/pywriter/normal.html", "html/scrivomatic/workflow.html"}) {
    std::string html = decodeText(fixtureBytes(path));
    std::int64_t best = std::max(anchor(path, "pandoc_body_words"), anchor(path, "lo_body_words"));
    testing::expectWithinOnePercent(pageWords(html), best, path);
  }
}

TEST(HtmlFixtures, PrideAndPrejudiceHasItsChapters) {
  VELISK_REQUIRE_SHARED_FIXTURES();
  std::string path = "html/gutenberg/pride-and-prejudice_1342-h.htm";
  ReadContext context;
  ReadResult read = recognizeFile("pride-and-prejudice_1342-h.htm", fixtureBytes(path), context);
  ASSERT_TRUE(read.isOk() && *read);
  const ImportSource& source = **read;
  EXPECT_EQ(source.name, "Pride and Prejudice");
  EXPECT_EQ(source.source, "html");
  Result<ImportPreview> preview = previewImport(source);
  ASSERT_TRUE(preview.isOk());
  ASSERT_EQ(preview->titles.size(), 62u);  // the front matter, then 61 chapters
  EXPECT_EQ(preview->titles[0], context.frontMatterTitle);
  EXPECT_EQ(preview->titles[1], "Chapter 1");
  EXPECT_EQ(preview->titles[61], "Chapter 61");
  EXPECT_TRUE(preview->gutenberg);
  EXPECT_EQ(source.text.find("START OF THIS PROJECT GUTENBERG"), std::string::npos);
  EXPECT_EQ(source.text.find("FULL PROJECT GUTENBERG LICENSE"), std::string::npos);
}

}  // namespace
}  // namespace velisk::import
