// The text writers: golden outputs of the fixture box (testdata/text/;
// VELISK_UPDATE_GOLDEN=1 rewrites them), the rules one by one, and hostile text.
#include "export/markdown_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/fixture_box.h"

namespace velisk::exporter {
namespace {

// The tests build blocks by hand or a whole project, run them through the writers and compare the
// exact text. heading, paragraph and separator serve the tests of single rules, which need no
// project; the fixture and the continuous tests start from a model turned into a project with
// toProject(). expectGolden either writes its file or compares with it, so a run with the
// environment variable set checks nothing against the golden files.
void expectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(VELISK_EXPORT_TESTDATA) + "/text/" + name;
  if (std::getenv("VELISK_UPDATE_GOLDEN")) {
    // Written and read back in binary, so line feeds are not translated and the comparison is byte
    // for byte.
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A failed assertion leaves only this function, so the calling test still goes on to its next
  // golden file.
  ASSERT_TRUE(in) << "missing golden file " << name << " (run with VELISK_UPDATE_GOLDEN=1)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "golden " << name << " differs";
}

Block heading(int level, std::u16string text) {
  Block b;
  b.kind = BlockKind::kHeading;
  // The level is stored as given, even above 6, which lets a test see how the writers limit it.
  b.level = level;
  b.text = std::move(text);
  return b;
}
// Without a role this is body text; with the role "synopsis" the Markdown writer quotes it and the
// HTML writer puts it in an aside.
Block paragraph(std::u16string text, std::optional<std::string> role = std::nullopt) {
  Block b;
  b.kind = BlockKind::kParagraph;
  b.text = std::move(text);
  b.role = std::move(role);
  return b;
}
Block separator() {
  Block b;
  b.kind = BlockKind::kSeparator;
  b.text = u"* * *";
  return b;
}

// Relies on ill-formed bytes not surviving the trip through UTF-16: text that comes back byte for
// byte counts as valid.
bool validUtf8(std::string_view text) {
  return model::utf16ToUtf8(model::utf8ToUtf16(text)) == text;
}

TEST(MarkdownGoldenTest, FixtureBox) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectPtr project = box.model->toProject();
  for (std::string_view id : {"manuscript-md", "continuous-md", "web-html"}) {
    // The pointer is dereferenced unchecked, so the ids in this list must stay in the preset
    // table.
    const Preset& preset = *findPreset(id);
    CompileOptions options;
    options.synopsis = true;
    std::string text = writeMarkdownOrHtml(compileBlocks(*project, preset, options), preset);
    expectGolden(std::string(id) + (preset.format == "html" ? ".html" : ".md"), text);
  }
  // Not the same file as "continuous-md.md", which the loop makes from compiled blocks; this one
  // comes straight from the project.
  expectGolden("continuous.md", continuousMarkdown(*project));
  expectGolden("continuous-part1.md", continuousMarkdown(*project, box.part1, 2));
  expectGolden("outline.md", outlineMarkdown(*project));
  expectGolden("synopses.md", synopsisListMarkdown(outlineEntries(*project)));
  // The page is built from a fragment compiled without options, unlike "web-html.html" above,
  // which asks for synopses.
  expectGolden("web-page.html",
               webHtmlDocument(writeHtmlFragment(compileBlocks(*project, *findPreset("web-html"))),
                               bookIdentity(*project)));
}

// Markdown passes the source through as it is. HTML turns single stars into em, leaves double
// stars as literal text and drops the backslash of an escaped star.
TEST(MarkdownTest, EmphasisStaysInMarkdownAndBecomesEmInHtml) {
  const std::vector<Block> blocks = {paragraph(u"*word* and **word** and \\*not\\*")};
  EXPECT_EQ(writeMarkdown(blocks), "*word* and **word** and \\*not\\*\n");
  EXPECT_EQ(writeHtmlFragment(blocks), "<p><em>word</em> and **word** and *not*</p>");
}

TEST(MarkdownTest, BlocksJoinedTrimmedAndSynopsisQuoted) {
  const std::vector<Block> blocks = {heading(1, u"One"), paragraph(u"Plan a\nplan b", "synopsis"),
                                     paragraph(u"Line 1\nLine 2  "), separator(),
                                     heading(9, u"Deep")};
  EXPECT_EQ(writeMarkdown(blocks),
            "# One\n\n> Plan a\n> plan b\n\nLine 1\nLine 2  \n\n* * *\n\n###### Deep\n");
  // HTML blocks are joined by a single line feed with none at the end, and level 9 becomes h6.
  EXPECT_EQ(writeHtmlFragment(blocks),
            "<h1>One</h1>\n<aside class=\"synopsis\"><p>Plan a\nplan b</p></aside>\n"
            "<p>Line 1\nLine 2  </p>\n<p>* * *</p>\n<h6>Deep</h6>");
  // No blocks at all still give the closing line feed.
  EXPECT_EQ(writeMarkdown({}), "\n");
}

TEST(MarkdownTest, AiRecordCannotCloseItsComment) {
  Block synopsis = paragraph(u"A plan.", "synopsis");
  synopsis.ia = crdt::ValueMap{{"genere_par_ia", crdt::Value(true)},
                               {"modele", crdt::Value(std::string("x-->\"<&"))}};
  EXPECT_EQ(writeMarkdown({synopsis}),
            "<!-- genere_par_ia {\"genere_par_ia\":true,\"modele\":\"x--\\u003e\\\"<&\"} -->\n"
            "> A plan.\n");
  EXPECT_EQ(writeHtmlFragment({synopsis}),
            "<aside class=\"synopsis\" data-genere-par-ia=\"{&quot;genere_par_ia&quot;:true,"
            "&quot;modele&quot;:&quot;x--&gt;\\&quot;&lt;&amp;&quot;}\"><p>A plan.</p></aside>");
}

TEST(MarkdownTest, HostileTextIsEscapedAndValid) {
  // One string holds markup, quotes, direction marks, three control characters and half of a
  // surrogate pair, which has no valid UTF-8 form.
  const std::u16string hostile =
      u"<script>&\"quote\" \u202Ertl\u200F \x01\x7F\u0085 lone \xD800 end";
  const std::vector<Block> blocks = {heading(1, hostile), paragraph(hostile)};
  const std::string html = writeHtmlFragment(blocks);
  EXPECT_TRUE(validUtf8(html));
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Each control character and the lone surrogate turn into U+FFFD, while the direction marks
  // pass. Quotes stay as they are in element text; the attributes checked below need them as
  // entities.
  EXPECT_NE(
      html.find("&lt;script&gt;&amp;\"quote\" \u202Ertl\u200F \uFFFD\uFFFD\uFFFD lone \uFFFD end"),
      std::string::npos)
      << html;
  const std::string markdown = writeMarkdown(blocks);
  EXPECT_TRUE(validUtf8(markdown));
  EXPECT_NE(markdown.find("lone \uFFFD end"), std::string::npos);

  // The first three values are checked in the page as title, author and language, each holding
  // characters that could break out of its tag or attribute.
  BookIdentity identity{"A \"<b>\" & co", "Ann \"x\" <y>", "en\"><script>", "urn:x"};
  const std::string page = webHtmlDocument(html, identity);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<title>A &quot;&lt;b&gt;&quot; &amp; co</title>"), std::string::npos);
  EXPECT_NE(page.find("content=\"Ann &quot;x&quot; &lt;y&gt;\""), std::string::npos);
  EXPECT_NE(page.find("<html lang=\"en&quot;&gt;&lt;script&gt;\">"), std::string::npos);
}

TEST(ContinuousMarkdownTest, SkipsSynopsisOnlyAndSnapshotHoldersButNotExcluded) {
  auto m = model::ProjectModel::create();
  std::string chapter = *m->addFolder(m->rootId(), "Chapter");
  (void)m->addDoc(chapter, "Kept", u"Text %%note%% here.");
  // This document has no title, so its text must follow without a heading. It is excluded from the
  // compile just below, yet the continuous text keeps it.
  std::string excluded = *m->addDoc(chapter, "", u"Excluded but kept [^c1].\n\n[^c1]: comment");
  model::MetaPatch exclude;
  exclude.includeInCompile = std::optional<bool>(false);
  (void)m->setMeta(excluded, exclude);
  // Text made only of blanks counts as empty, so this document leaves neither heading nor text,
  // although it has a synopsis.
  std::string plan = *m->addDoc(chapter, "Plan only", u"  ");
  model::MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("later");
  (void)m->setMeta(plan, synopsis);
  std::string holder = *m->addDoc(chapter, "Holder", u"");
  model::MetaPatch role;
  role.role = std::optional<std::string>("snapshot-holder");
  (void)m->setMeta(holder, role);
  // A folder without a name prints no heading but still counts as a level: Chapter is 1, this
  // folder 2, "Seven" 3 and "Deep" 4.
  std::string deep = *m->addFolder(chapter, "");
  std::string deeper = *m->addFolder(deep, "Seven");
  (void)m->addDoc(deeper, "Deep", u"x");
  // The "%%note%%" goes together with one of the spaces around it, leaving "Text here." with a
  // single space.
  EXPECT_EQ(continuousMarkdown(*m->toProject()),
            "# Chapter\n\n## Kept\n\nText here.\n\n"
            "Excluded but kept [^c1].\n\n[^c1]: comment\n\n### Seven\n\n#### Deep\n\nx\n");
  // An unknown start node gives an empty text, not the whole book.
  EXPECT_EQ(continuousMarkdown(*m->toProject(), std::string("no-such-node")), "\n");
}

TEST(ContinuousMarkdownTest, ScenesThatNumberTheirNotesAlikeKeepTheirOwnNotes) {
  auto m = model::ProjectModel::create();
  std::string chapter = *m->addFolder(m->rootId(), "");
  (void)m->addDoc(chapter, "", u"Dark.[^1]\n\n[^1]: Night.");
  (void)m->addDoc(chapter, "", u"Cold.[^1] Wet.[^2]\n\n[^1]: Winter.\n[^2]: Rain.");
  // Note 1 of the second scene clashes with the first scene's. Number 2 is already used by that
  // scene's own other note, so the clashing one becomes 3, in the text and in its definition
  // alike.
  const std::string expected =
      "Dark.[^1]\n\n[^1]: Night.\n\nCold.[^3] Wet.[^2]\n\n[^3]: Winter.\n[^2]: Rain.\n";
  EXPECT_EQ(continuousMarkdown(*m->toProject()), expected);
  // The compiled blocks must renumber in the same way as the continuous text.
  std::vector<Block> blocks = compileBlocks(*m->toProject(), *findPreset("manuscript-md"));
  EXPECT_NE(writeMarkdown(blocks).find("Cold.[^3] Wet.[^2]\n\n[^3]: Winter."), std::string::npos)
      << writeMarkdown(blocks);
}

TEST(SynopsisListTest, EntriesBySource) {
  // The number is the depth: 0 gives one hash sign, 1 gives two, and 7 stops at six.
  std::vector<OutlineEntry> entries = {
      {true, "c", "Arrival", 0, {}},
      {false, "a", "", 1, {u"She comes.", model::SummarySource::kSynopsis}},
      {false, "b", "Rain", 1, {u"It rained.", model::SummarySource::kFirstSentence}},
      {false, "d", "Blank", 7, {u"", model::SummarySource::kEmpty}},
  };
  // Only a summary taken from the first sentence carries the label. An empty title is replaced by
  // the last argument, and an empty summary leaves the heading alone.
  EXPECT_EQ(synopsisListMarkdown(entries, "première phrase", "sans titre"),
            "# Arrival\n\n## sans titre\n\nShe comes.\n\n## Rain\n\n_(première phrase)_ It rained."
            "\n\n###### Blank\n");
  // An empty list gives an empty string, without the line feed that writeMarkdown gives for no
  // blocks.
  EXPECT_EQ(synopsisListMarkdown({}), "");
}

}  // namespace
}  // namespace velisk::exporter
