// The DOCX reader on the shared fixtures (documents written by Word, LibreOffice,
// Google Docs, pandoc and others), against what pandoc and LibreOffice read from
// them: body words, headings, notes, and pandoc's emphasis spans.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "import/docx.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

std::string fixturesDir() {
  const char* shared = std::getenv("VELISK_SHARED");
  return shared ? std::string(shared) + "/fixtures/" : std::string();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Anchor {
  std::string path;
  bool pandocOk = false;
  long pandocBody = 0, pandocHeadings = 0, pandocNotes = 0;
  bool loOk = false;
  long loBody = 0, loHeadings = 0, loNotes = 0;
};

std::vector<Anchor> docxAnchors(const std::string& dir) {
  std::vector<Anchor> anchors;
  std::ifstream in(dir + "anchors.tsv");
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 12 || cells[1] != "docx") continue;
    auto number = [](const std::string& s) { return s.empty() ? 0L : std::stol(s); };
    Anchor a{cells[0],         cells[2] == "yes", number(cells[4]),
             number(cells[5]), number(cells[6]),  cells[7] == "yes",
             number(cells[9]), number(cells[10]), number(cells[11])};
    if (std::none_of(anchors.begin(), anchors.end(),
                     [&](const Anchor& seen) { return seen.path == a.path; })) {
      anchors.push_back(a);
    }
  }
  return anchors;
}

// What our Markdown holds: body words (notes, comments and markers left out),
// headings, note definitions, comment definitions and emphasis spans.
struct Measure {
  long bodyWords = 0, headings = 0, notes = 0, comments = 0, emphasis = 0;
};

bool isDefinition(std::string_view line) {
  if (!line.starts_with("[^")) return false;
  const auto close = line.find("]:");
  return close != std::string_view::npos && line.find(']') == close;
}

std::string withoutMarkers(std::string line) {
  for (std::size_t at = line.find("[^"); at != std::string::npos; at = line.find("[^", at)) {
    const auto close = line.find(']', at);
    if (close == std::string::npos) break;
    line.erase(at, close - at + 1);
  }
  return line;
}

Measure measure(const std::string& md, const std::string& frontMatter) {
  Measure m;
  std::stringstream lines(md);
  bool inComments = false;
  bool inDefinition = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "# Commentaires") {
      inComments = true;
      continue;
    }
    if (isDefinition(line)) {
      (line.starts_with("[^c") ? m.comments : m.notes) += 1;
      inDefinition = true;
      continue;
    }
    if (inDefinition && line.starts_with(" ")) continue;
    inDefinition = false;
    if (inComments) continue;
    if (line.starts_with("#")) {
      const auto text = line.substr(line.find(' ') + 1);
      if (text == frontMatter) continue;
      ++m.headings;
      m.bodyWords += model::countWords(std::string_view(text));
      continue;
    }
    const std::u16string text = model::utf8ToUtf16(withoutMarkers(line));
    m.emphasis += static_cast<long>(model::emphasisSpans(text).size());
    m.bodyWords += model::countWords(std::u16string_view(model::summaryText(text)));
  }
  return m;
}

// Where pandoc and LibreOffice disagree, the tool that is right, found by
// reading the documents by hand:
// - text-box: LibreOffice; pandoc drops the words of text boxes.
// - 014-MovedParagraph, RA001-Tracked-Revisions-01, track_changes_deletion:
//   pandoc; LibreOffice keeps deleted and moved-away text.
// - image: LibreOffice; pandoc adds the picture's description to the text.
// - metadata: LibreOffice; pandoc takes the title, author, date and abstract
//   paragraphs out of the body into its metadata.
// - unicode: pandoc; the text ends in three Symbol-font characters (w:sym),
//   which LibreOffice writes as a letter and private-use characters that it
//   counts as one more word.
// - bug65649: LibreOffice; pandoc's text lacks most rows of the price tables
//   (12 of the 219 "Итого" total lines are in it).
// - form_footnotes: LibreOffice; pandoc leaves out the tables nested in table
//   cells, where most of this form's labels are ("Full name", "Place of birth").
const std::map<std::string, std::string> kRightTool = {
    {"docx/mammoth/text-box.docx", "lo"},
    {"docx/openxml-powertools/014-MovedParagraph.docx", "pandoc"},
    {"docx/openxml-powertools/RA001-Tracked-Revisions-01.docx", "pandoc"},
    {"docx/pandoc/track_changes_deletion.docx", "pandoc"},
    {"docx/pandoc/image.docx", "lo"},
    {"docx/pandoc/metadata.docx", "lo"},
    {"docx/pandoc/unicode.docx", "pandoc"},
    {"docx/poi/bug65649.docx", "lo"},
    {"docx/poi/form_footnotes.docx", "lo"},
};

// Markdown headings that differ from the tools' count, each read by hand:
// - WC004-Large: its lone title heading becomes body text (one less).
// - bug65649: dozens of table-cell paragraphs carry a direct outline level 0,
//   so they are headings by the outline rule, as Word's navigation pane shows
//   them; both tools count heading styles only.
// - RA001-Tracked-Revisions-01, sdt_elements: no heading style at all, so their
//   short bold lines become chapter titles; the tools keep them as bold text.
//   A bold ":" of RA001 titles nothing and stays text.
const std::map<std::string, long> kHeadings = {
    {"docx/openxml-powertools/WC004-Large.docx", 11},
    {"docx/poi/bug65649.docx", 57},
    {"docx/openxml-powertools/RA001-Tracked-Revisions-01.docx", 14},
    {"docx/pandoc/sdt_elements.docx", 3}};

struct Reference {
  long body = 0, headings = 0, notes = 0;
};

Reference referenceOf(const Anchor& a) {
  auto right = kRightTool.find(a.path);
  const bool lo = right != kRightTool.end() ? right->second == "lo" : !a.pandocOk;
  return lo ? Reference{a.loBody, a.loHeadings, a.loNotes}
            : Reference{a.pandocBody, a.pandocHeadings, a.pandocNotes};
}

// pandoc's emphasis spans in the document, or nothing without pandoc.
std::optional<long> pandocEmphasis(const std::string& path) {
  const std::string command = "pandoc -t json '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string json;
  char buffer[1 << 14];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) json.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  long spans = 0;
  for (auto at = json.find("\"t\":\"Emph\""); at != std::string::npos;
       at = json.find("\"t\":\"Emph\"", at + 1)) {
    ++spans;
  }
  return spans;
}

bool havePandoc() { return std::system("pandoc --version >/dev/null 2>&1") == 0; }

class DocxFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fixturesDir();
    if (dir_.empty() || !std::ifstream(dir_ + "anchors.tsv")) {
      GTEST_SKIP() << "VELISK_SHARED is not set or holds no fixtures/anchors.tsv";
    }
    anchors_ = docxAnchors(dir_);
  }
  std::string dir_;
  std::vector<Anchor> anchors_;
};

TEST_F(DocxFixtures, WordsHeadingsNotesAndCommentsMatchTheRightTool) {
  ASSERT_GT(anchors_.size(), 30u);
  for (const Anchor& a : anchors_) {
    if (!a.pandocOk && !a.loOk) continue;
    SCOPED_TRACE(a.path);
    Result<DocxDocument> read = readDocx(slurp(dir_ + a.path));
    ASSERT_TRUE(read.isOk()) << read.status().toString();
    const Measure m = measure(read->outline({}).md, "Front matter");
    const Reference ref = referenceOf(a);
    // One word of slack on the smallest files, where a single split differs.
    const double slack = std::max(0.01 * static_cast<double>(ref.body), 1.0);
    EXPECT_LE(std::abs(static_cast<double>(m.bodyWords - ref.body)), slack)
        << "ours " << m.bodyWords << ", reference " << ref.body;
    auto headings = kHeadings.find(a.path);
    EXPECT_EQ(m.headings, headings != kHeadings.end() ? headings->second : ref.headings);
    EXPECT_EQ(m.notes, ref.notes);
    EXPECT_EQ(m.notes, read->counts().footnotesCarried + read->counts().endnotesCarried);
    EXPECT_GE(m.comments, read->counts().commentsCarried > 0 ? 1 : 0);
  }
}

TEST_F(DocxFixtures, CommentsAreCarriedWithTheirAuthors) {
  const std::pair<std::string_view, long> withComments[] = {
      {"docx/pandoc/comments.docx", 5},
      {"docx/poi/comment.docx", 1},
      {"docx/poi/testComment.docx", 1},
      {"docx/python-docx/comments-rich-para.docx", 4}};
  for (const auto& [path, count] : withComments) {
    SCOPED_TRACE(std::string(path));
    Result<DocxDocument> read = readDocx(slurp(dir_ + std::string(path)));
    ASSERT_TRUE(read.isOk());
    const std::string md = read->outline({}).md;
    EXPECT_EQ(measure(md, "Front matter").comments, count);
    EXPECT_NE(md.find("# Commentaires\n[^c"), std::string::npos);
    EXPECT_NE(md.find("]: ["), std::string::npos);  // the author in square brackets
  }
}

TEST_F(DocxFixtures, KeepsPandocsEmphasis) {
  if (!havePandoc()) GTEST_SKIP() << "pandoc is not installed";
  long theirs = 0;
  long ours = 0;
  for (const Anchor& a : anchors_) {
    if (!a.pandocOk || a.path.find("bug65649") != std::string::npos) continue;  // 11 s in pandoc
    const std::optional<long> spans = pandocEmphasis(dir_ + a.path);
    ASSERT_TRUE(spans.has_value()) << a.path;
    if (*spans == 0) continue;
    Result<DocxDocument> read = readDocx(slurp(dir_ + a.path));
    ASSERT_TRUE(read.isOk());
    // In one piece, so that bold lines keep their emphasis instead of becoming
    // (plain) headings.
    const long found = measure(read->outline({.boldAsHeadings = false}).md, "").emphasis;
    // pandoc may cut one italic stretch in two where a run ends ("***Reference***
    // ***Chromatograms:***" in RA001), which is one span here: one of slack.
    EXPECT_GE(found + 1, *spans) << a.path << ": ours " << found << ", pandoc " << *spans;
    theirs += *spans;
    ours += std::min(found, *spans);
  }
  EXPECT_GT(theirs, 40);
  EXPECT_GE(ours * 100, theirs * 98);
}

}  // namespace
}  // namespace velisk::import
