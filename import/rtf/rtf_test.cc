// The RTF reader: its rules as a table of cases, its loss counts, the
// standalone file through the reader dispatch, and the shared RTF fixtures
// against pandoc's word counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "import/pipeline.h"
#include "import/rtf.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

// Tests the reader from the inside out. Literal inputs go straight to rtfToMarkdown() and
// rtfLossCounts(), then one whole file passes through recognizeFile() and previewImport(), and
// last come files on disk read with readPath(). The disk tests find their folder through
// fixtures() and skip themselves when it is absent, so a run without VELISK_SHARED checks only the
// literal inputs. pandocWords() supplies the expected counts for the comparison.
struct Case {
  const char* name;
  const char* rtf;
  const char* markup;
};

TEST(Rtf, ToMarkup) {
  // Emphasis is expected both as `_b_` and as `*b*`: the parser only marks runs as italic, and the
  // markers come from markupFromRuns().
  const Case cases[] = {
      {"plain paragraphs", R"({\rtf1\ansi Hello\par World})", "Hello\nWorld"},
      {"tables of the header ignored",
       R"({\rtf1{\fonttbl{\f0 Times;}}{\colortbl;\red0;}{\*\generator x;}Text})", "Text"},
      {"euro after uc2", R"({\rtf1\uc2\u8364 ab!})", "\u20AC!"},
      {"uc1 default fallback", R"({\rtf1 caf\u233 e})", "caf\u00E9"},
      {"negative u", R"({\rtf1\u-4064 ?})", "\uF020"},
      {"hex e9 as Latin-1", R"({\rtf1 caf\'e9})", "caf\u00E9"},
      {"hex 93 as cp1252", R"({\rtf1 \'93quoted\'94})", "\u201Cquoted\u201D"},
      {"surrogate pair", R"({\rtf1\u-10179?\u-8576?})", "\U0001F680"},
      {"lone high surrogate", R"({\rtf1\u-10179?x})", "\uFFFDx"},
      {"u out of range", R"({\rtf1\u99999?x})", "\uFFFDx"},
      {"escaped braces", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
      {"italic and bold", R"({\rtf1 a {\i b} {\b c}\i0  d})", "a _b_ **c** d"},
      {"underline is emphasis", R"({\rtf1 a \ul b\ulnone  c})", "a *b* c"},
      {"plain resets", R"({\rtf1\b a\plain  b})", "**a** b"},
      {"hidden text left out", R"({\rtf1 a {\v secret} b\v  c\v0  d\v  e\plain  f})", "a  b d f"},
      {"star group ignored", R"({\rtf1 a{\*\unknown hidden}b})", "ab"},
      {"pict ignored", R"({\rtf1 a{\pict\pngblip 89504e}b})", "ab"},
      {"no-break space, optional and no-break hyphen", R"({\rtf1 a\~b co\-op x\_y})",
       "a\u00A0b coop x\u2011y"},
      {"binary data with braces skipped", "{\\rtf1 a{\\pict\\bin4 }}{{}b}", "ab"},
      {"binary longer than the input", "{\\rtf1 a\\bin999 xyz", "a"},
      {"footnote", R"({\rtf1 Word{\footnote \pard Its note.} after.})",
       "Word[^1] after.\n\n[^1]: Its note."},
      {"two footnotes", R"({\rtf1 A{\footnote one}\par B{\footnote two}})",
       "A[^1]\nB[^2]\n\n[^1]: one\n\n[^2]: two"},
      {"annotation set off by a blank", R"({\rtf1 Some{\*\annotation a  note} text})",
       "Some %%a note%% text"},
      {"comment anchor after its word",
       R"({\rtf1 A {\field{\*\fldinst HYPERLINK "scrivcmt://C1"}{\fldrslt word}} here})",
       "A word[[scrivcmt:C1]] here"},
      {"other field kept as its result",
       R"({\rtf1 {\field{\*\fldinst HYPERLINK "https://x"}{\fldrslt link}}})", "link"},
      {"inline annotation text",
       R"({\rtf1 Before \{\\Scrv_annot \\color=\{0.5\} \\text=a  note\\end_Scrv_annot\} after})",
       "Before %%a note%% after"},
      {"unbalanced closing braces", "{\\rtf1 a}}}b", "ab"},
      {"line break escape", "{\\rtf1 a\\\nb}", "a\nb"},
      {"list markers", R"({\rtf1{\listtext 1.\tab}One\par{\listtext\f2 o\tab}Two})",
       "1.\tOne\n\u2022\tTwo"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the case's name tells which input failed.
  for (const Case& c : cases) {
    EXPECT_EQ(rtfToMarkdown(c.rtf), c.markup) << c.name;
  }
}

// The base state and the outer group fill two of the 4096 places, so 4094 of the 20000 braces push
// a state and the other 15906 are only counted. The italic word at the end shows that groups work
// normally once the count is paid back.
TEST(Rtf, DeepNestingKeepsBraceBalance) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 20000; ++i) rtf += "{";
  for (int i = 0; i < 20000; ++i) rtf += "}";
  rtf += "{\\i end}}";
  EXPECT_EQ(rtfToMarkdown(rtf), "*end*");
}

TEST(Rtf, LossCounts) {
  struct LossCase {
    const char* rtf;
    std::int64_t images;
    std::int64_t tables;
  };
  // The second input holds one picture twice, and the `\nonshppict` copy is not counted. In the
  // third, two rows in sequence are one table; the `\par` after a finished row ends it, so the
  // next `\trowd` starts a second. In the last, the `\pict` goes with the style sheet and
  // `\picture` is a different, longer word.
  const LossCase cases[] = {
      {R"({\rtf1 text})", 0, 0},
      {R"({\rtf1{\*\shppict{\pict\pngblip 00}}{\nonshppict{\pict\wmetafile8 00}}})", 1, 0},
      {R"({\rtf1\trowd\cellx1 a\cell\row\trowd\cellx1 b\cell\row\par x\trowd c\cell\row\par})", 0,
       2},
      {R"({\rtf1{\stylesheet{\s1\pict x;}}\picture})", 0, 0},
  };
  for (const LossCase& c : cases) {
    LossCounts counts = rtfLossCounts(c.rtf);
    EXPECT_EQ(counts[std::string(kLossImages)], c.images) << c.rtf;
    EXPECT_EQ(counts[std::string(kLossTableLayout)], c.tables) << c.rtf;
  }
}

TEST(Rtf, StandaloneFileByExtension) {
  ReadContext context;
  // The doubled `\par` makes an empty paragraph, which must vanish, and the extra blanks at the
  // paragraph starts must be trimmed. The picture group adds no text but counts as one lost image.
  std::string rtf = R"({\rtf1\ansi  One line.\par\par   Two {\i lines}.\par{\pict 00}})";
  auto result = recognizeFile("my_story.rtf", rtf, context);
  ASSERT_TRUE(result.isOk() && *result) << result.status().toString();
  const ImportSource& source = **result;
  EXPECT_EQ(source.source, "rtf");
  EXPECT_EQ(source.name, "My story");
  EXPECT_EQ(source.text, "One line.\n\nTwo *lines*.");
  // An ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(source.losses.has_value());
  EXPECT_EQ(source.losses->at(std::string(kLossImages)), 1);
  auto preview = previewImport(source);
  ASSERT_TRUE(preview.isOk()) << preview.status().toString();
  // One, line, Two, lines: the emphasis markers add no words.
  EXPECT_EQ(preview->wordCount, 4);
}

// ---- The shared fixtures.

std::string fixtures() {
  // getenv() returns null for an unset variable; the empty string then tells the tests below to
  // skip.
  const char* shared = std::getenv("VELISK_SHARED");
  return shared ? std::string(shared) + "/fixtures" : "";
}

// pandoc's words of a fixture (anchors.tsv, footnotes counted), -1 when
// unknown.
std::int64_t pandocWords(const std::string& path) {
  // If the file cannot be opened, the first getline() fails and the result is -1, as for an
  // unlisted path.
  std::ifstream in(fixtures() + "/anchors.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string field;
    std::vector<std::string> fields;
    while (std::getline(row, field, '\t')) fields.push_back(field);
    // The first column is the path, the third must be `yes` and the fourth holds the count;
    // shorter rows are passed over.
    if (fields.size() > 4 && fields[0] == path && fields[2] == "yes") return std::stoll(fields[3]);
  }
  return -1;
}

TEST(Rtf, FixturesAgainstPandoc) {
  if (fixtures().empty() || !fs::exists(fixtures() + "/rtf")) {
    GTEST_SKIP() << "the shared fixtures are absent (VELISK_SHARED not set)";
  }
  // Counts the files really compared. Without the check after the loop, a folder in which each
  // file was passed over would let the test succeed with nothing tested.
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(fixtures() + "/rtf/pandoc")) {
    std::string path = "rtf/pandoc/" + entry.path().filename().string();
    std::int64_t pandoc = pandocWords(path);
    // pandoc counts the picture of image.rtf as a word; here it is a loss.
    if (pandoc < 0 || path.ends_with("image.rtf")) continue;
    ReadContext context;
    auto result = readPath(entry.path().string(), context);
    // Stops the whole test at the first unreadable file, because `**result` below needs a value.
    ASSERT_TRUE(result.isOk() && *result) << path;
    auto preview = previewImport(**result);
    ASSERT_TRUE(preview.isOk()) << path << ": " << preview.status().toString();
    // Within 1%, or two words on these small files (pandoc writes a
    // superscript and a subscript as words of their own).
    EXPECT_NEAR(static_cast<double>(preview->wordCount), static_cast<double>(pandoc),
                std::max(2.0, static_cast<double>(pandoc) * 0.01))
        << path << "\n"
        << (*result)->text;
    ++seen;
  }
  EXPECT_GE(seen, 9);
}

TEST(Rtf, FixtureLossesAndFootnotes) {
  if (fixtures().empty() || !fs::exists(fixtures() + "/rtf")) {
    GTEST_SKIP() << "the shared fixtures are absent (VELISK_SHARED not set)";
  }
  ReadContext context;
  auto image = readPath(fixtures() + "/rtf/pandoc/image.rtf", context);
  ASSERT_TRUE(image.isOk() && *image);
  EXPECT_EQ((*image)->losses->at(std::string(kLossImages)), 1);
  auto table = readPath(fixtures() + "/rtf/pandoc/table_simple.rtf", context);
  ASSERT_TRUE(table.isOk() && *table);
  EXPECT_EQ((*table)->losses->at(std::string(kLossTableLayout)), 1);
  auto notes = readPath(fixtures() + "/rtf/pandoc/footnote.rtf", context);
  ASSERT_TRUE(notes.isOk() && *notes);
  // The colon picks out the definitions appended after the body; a bare `[^1]` would also match
  // the reference in the text.
  EXPECT_NE((*notes)->text.find("[^1]:"), std::string::npos);
  EXPECT_NE((*notes)->text.find("[^2]:"), std::string::npos);
}

}  // namespace
}  // namespace velisk::import
