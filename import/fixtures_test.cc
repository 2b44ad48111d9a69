// The readers on real files made by other programs (the shared fixtures):
// the structure where it is known, the words against what pandoc read, and a
// golden outline of each tree (titles and words per doc). Set
// VELISK_UPDATE_GOLDEN=1 to write the outlines again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "import/pipeline.h"
#include "import/plain.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

// Empty when VELISK_SHARED is not set, which REQUIRE_FIXTURES turns into a skip.
std::string fixtures() {
  const char* shared = std::getenv("VELISK_SHARED");
  return shared ? std::string(shared) + "/fixtures" : "";
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would end
// only the helper and the test would go on.
#define REQUIRE_FIXTURES()                                                    \
  if (fixtures().empty() || !fs::exists(fixtures())) {                        \
    GTEST_SKIP() << "the shared fixtures are absent (VELISK_SHARED not set)"; \
  }

// pandoc's word count of a fixture, from anchors.tsv.
std::int64_t pandocWords(const std::string& path) {
  // The columns are taken by position: file, format, ok, words. A row with an empty words cell is
  // passed over, so -1 means that no count is known.
  std::ifstream in(fixtures() + "/anchors.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string file, format, ok, words;
    std::getline(row, file, '\t');
    std::getline(row, format, '\t');
    std::getline(row, ok, '\t');
    std::getline(row, words, '\t');
    if (file == path && !words.empty()) return std::stoll(words);
  }
  return -1;
}

// Reads a fixture by its path below the fixtures folder. ASSERT macros need a function that
// returns void, so a failure is recorded here and an empty source returned; the caller goes on,
// and its own checks may then fail as well.
ImportSource read(const std::string& path) {
  ReadContext context;
  ReadResult result = readPath(fixtures() + "/" + path, context);
  EXPECT_TRUE(result.isOk()) << result.status().toString();
  // Two separate cases: the read failed, or it went well but found nothing to import.
  if (!result.isOk() || !*result) {
    ADD_FAILURE() << "nothing readable in " << path;
    return {};
  }
  return std::move(**result);
}

// Writes one line per node, indented two spaces per level: "+ Part" for a folder, and below it "
// - Scene  120" for a doc of 120 words. Changing this format makes every golden file differ.
void outline(const std::vector<ImportNode>& nodes, int depth, std::string& out) {
  for (const ImportNode& node : nodes) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += node.isFolder() ? "+ " : "- ";
    out += node.title.empty() ? "(untitled)" : node.title;
    if (!node.isFolder()) {
      out += "  " + std::to_string(model::countWords(std::string_view(node.text)));
    }
    out += "\n";
    outline(node.children, depth + 1, out);
  }
}

// Compares the outline with the stored one. A missing golden file reads as empty text, so the
// check then fails for any tree that has nodes.
void checkGolden(const std::string& name, const ImportTree& tree) {
  std::string got;
  outline(tree.nodes, 0, got);
  std::string path = std::string(VELISK_IMPORT_GOLDEN_DIR) + "/" + name + ".outline";
  // Any value counts as set, even "0". The outline is written and nothing is compared, so a
  // passing run in this mode says nothing about the outlines.
  if (std::getenv("VELISK_UPDATE_GOLDEN")) {
    std::ofstream(path) << got;
    return;
  }
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str()) << "golden outline " << path;
}

// Sums the docs only; a folder counts through its children, and text held by the folder node
// itself is not added.
std::int64_t treeWords(const std::vector<ImportNode>& nodes) {
  std::int64_t n = 0;
  for (const ImportNode& node : nodes) {
    n +=
        node.isFolder() ? treeWords(node.children) : model::countWords(std::string_view(node.text));
  }
  return n;
}

struct Novel {
  std::string path, golden;
  // Checked twice: against the headings the reader found and against the chapters in the tree.
  // Zero stands for a book in which neither may appear.
  std::size_t chapters;
};

TEST(Fixtures, GutenbergTextsKeepTheirChapters) {
  REQUIRE_FIXTURES();
  for (const Novel& novel : {Novel{"txt/gutenberg/pride-and-prejudice_1342-0.txt", "pp-utf8", 61},
                             Novel{"txt/gutenberg/pride-and-prejudice_1342.txt", "pp-ascii", 61},
                             Novel{"txt/gutenberg/news-from-nowhere_3261.txt", "nowhere", 32},
                             Novel{"txt/gutenberg/call-of-the-wild_pg215.txt", "cotw-txt", 7},
                             Novel{"txt/gutenberg/devils-dictionary_972.txt", "devil", 0}}) {
    SCOPED_TRACE(novel.path);
    ImportSource source = read(novel.path);
    ASSERT_TRUE(source.plain);
    EXPECT_TRUE(source.plain->gutenberg);
    EXPECT_EQ(source.plain->headings, static_cast<int>(novel.chapters));
    auto built = buildImportTree(source);
    ASSERT_TRUE(built.isOk());
    // The chapters, after the opening pages.
    std::size_t chapters = 0;
    // Each comparison adds 0 or 1. Pages before the first chapter and untitled nodes are left out,
    // and only the top level is counted.
    for (const ImportNode& node : built->tree.nodes)
      chapters +=
          node.title != "Opening pages" && node.title != "Front matter" && !node.title.empty();
    EXPECT_EQ(chapters, novel.chapters);
    checkGolden(novel.golden, built->tree);

    // Words: what pandoc read of the whole file, less the frame left out.
    std::ifstream in(fixtures() + "/" + novel.path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string whole = decodeText(bytes.str());
    // The frame is the difference between the words of the whole file and those left after
    // stripGutenberg. If the file has 1000 words and 900 remain, the frame is 100; a pandoc count
    // of 1010 then gives 910 expected words, with 9.1 either way allowed.
    std::int64_t frame =
        model::countWords(std::string_view(whole)) -
        model::countWords(std::string_view(stripGutenberg(std::string_view(whole)).text));
    auto preview = previewImport(source);
    ASSERT_TRUE(preview.isOk());
    std::int64_t pandoc = pandocWords(novel.path);
    // Without an anchor the count would be -1 and the expected value meaningless, so the test
    // stops here.
    ASSERT_GT(pandoc, 0);
    double expected = static_cast<double>(pandoc - frame);
    EXPECT_NEAR(static_cast<double>(preview->sourceWordCount), expected, expected * 0.01);
    // The preview and the tree are checked separately, so words lost while building the tree show
    // even when the source count is right.
    EXPECT_NEAR(static_cast<double>(treeWords(built->tree.nodes)), expected, expected * 0.01);
  }
}

TEST(Fixtures, CallOfTheWildAgreesAsFolderAndZip) {
  REQUIRE_FIXTURES();
  std::int64_t pandoc = 0;
  for (int i = 1; i <= 7; ++i) {
    // The anchors list the seven files one by one, so their sum stands for the whole book.
    pandoc += pandocWords("markdown/call-of-the-wild/cotw_0" + std::to_string(i) + ".md");
  }
  std::map<std::string, std::string> outlines;
  for (const std::string path : {"markdown/call-of-the-wild", "markdown/call-of-the-wild.zip"}) {
    SCOPED_TRACE(path);
    ImportSource source = read(path);
    ASSERT_EQ(source.kind, SourceKind::kMarkdownBatch);
    auto built = buildImportTree(source);
    ASSERT_TRUE(built.isOk());
    std::vector<ImportNode> chapters;
    for (const ImportNode& folder : built->tree.nodes) {
      // Only the folders named after the chapter files count; other top-level nodes would upset
      // both the word sum and the comparison of the outlines.
      if (folder.title.starts_with("cotw_")) chapters.push_back(folder);
    }
    EXPECT_EQ(chapters.size(), 7u);
    double words = static_cast<double>(treeWords(chapters));
    EXPECT_NEAR(words, static_cast<double>(pandoc), pandoc * 0.01);
    std::string text;
    outline(chapters, 0, text);
    outlines[path] = text;
  }
  // The folder and the zip must give the same titles, nesting and word counts, not just similar
  // totals.
  EXPECT_EQ(outlines["markdown/call-of-the-wild"], outlines["markdown/call-of-the-wild.zip"]);
}

TEST(Fixtures, MarkdownAndTextBundles) {
  REQUIRE_FIXTURES();
  struct Case {
    // An empty name means that the source's name is not checked for that case.
    std::string path, golden, name;
  };
  for (const Case& c :
       {Case{"markdown/pandoc/testsuite.md", "pandoc-testsuite", "Testsuite"},
        Case{"markdown/pywriter/normal.md", "pywriter", ""},
        Case{"markdown/scrivomatic/workflow.md", "scrivomatic", ""},
        Case{"textbundle/only text.textbundle", "bundle-only-text", "Only text"},
        Case{"textbundle/example.textpack", "textpack", "Textbundle Example"},
        Case{"textbundle/example-bundle-v2.zip", "textpack", "Textbundle Example"}}) {
    SCOPED_TRACE(c.path);
    ImportSource source = read(c.path);
    if (!c.name.empty()) {
      EXPECT_EQ(source.name, c.name);
    }
    auto built = buildImportTree(source);
    ASSERT_TRUE(built.isOk());
    checkGolden(c.golden, built->tree);
    // An unpacked bundle is a folder, so its anchor is listed under the text.md inside it; packed
    // bundles are listed under their own path.
    std::int64_t pandoc = pandocWords(c.path + (c.path.ends_with(".textbundle") ? "/text.md" : ""));
    // Bundles with an anchor must match pandoc exactly. The markdown cases are held only to their
    // golden outlines.
    if (pandoc > 0 && c.path.starts_with("textbundle")) {
      auto preview = previewImport(source);
      EXPECT_EQ(preview->sourceWordCount, pandoc);
    }
  }
}

}  // namespace
}  // namespace velisk::import
