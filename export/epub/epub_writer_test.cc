// The EPUB writer: the package's order and documents, the chapter renderer's
// cases, fonts embedded all or none, the self-check, and epubcheck over every
// template, language and scope where it is installed.
#include "export/epub_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "export/book_pages.h"
#include "export/preview.h"
#include "export/zip_writer.h"
#include "model/project_model.h"
#include "testing/fixture_box.h"
#include "testing/zip_entries.h"

namespace velisk::exporter {
namespace {

namespace fs = std::filesystem;

std::vector<std::pair<std::string, std::string>> unzipAll(const std::string& bytes) {
  return testing::zipEntries(bytes);
}

std::string entry(const std::string& bytes, const std::string& name) {
  return testing::zipEntry(bytes, name);
}

bool has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

const auto kModified = std::chrono::system_clock::time_point(std::chrono::seconds(1767323045));

std::string epubOf(const model::Project& project, CompileRequest request = {},
                   FontFileReader fonts = {}) {
  if (request.presetId == "manuscript-docx") request.presetId = "book-epub";
  EpubOptions options;
  options.fonts = std::move(fonts);
  options.modified = kModified;
  Result<std::string> bytes = writeEpub(project, request, options);
  EXPECT_TRUE(bytes.isOk()) << bytes.status().message();
  return bytes.isOk() ? *bytes : "";
}

void setMeta(model::ProjectModel& m, std::string language, std::string templateId) {
  model::MetaPatch meta;
  meta.language = std::optional<std::string>(language);
  meta.bookStyle = std::optional<crdt::ValueMap>(
      crdt::ValueMap{{"template", crdt::Value(std::move(templateId))}});
  (void)m.setMeta(m.rootId(), meta);
}

TEST(EpubWriter, ThePackageInItsOrderWithItsDocuments) {
  testing::FixtureBox box = testing::makeFixtureBox();
  std::string epub = epubOf(*box.model->toProject());
  auto entries = unzipAll(epub);
  ASSERT_GE(entries.size(), 6u);
  EXPECT_EQ(entries[0].first, "mimetype");
  EXPECT_EQ(entries[0].second, "application/epub+zip");
  EXPECT_EQ(epub.substr(30, 8), "mimetype") << "the first entry's name";
  EXPECT_EQ(epub[8], 0) << "stored, not deflated";
  EXPECT_EQ(entries[1].first, "META-INF/container.xml");
  EXPECT_EQ(entries[2].first, "OEBPS/content.opf");
  EXPECT_EQ(entries[3].first, "OEBPS/nav.xhtml");
  EXPECT_EQ(entries[4].first, "OEBPS/style.css");
  EXPECT_EQ(entries[5].first, "OEBPS/chap1.xhtml");
  std::string opf = entries[2].second;
  EXPECT_TRUE(has(opf, "<dc:title>My Novel</dc:title>"));
  EXPECT_TRUE(has(opf,
                  "<dc:creator>Ann \xC3\x89"
                  "crivain</dc:creator>"));
  EXPECT_TRUE(has(opf, "<meta property=\"dcterms:modified\">2026-01-02T03:04:05Z</meta>")) << opf;
  EXPECT_TRUE(has(opf, "<dc:identifier id=\"pub-id\">urn:tavlo:my-novel"));
  EXPECT_FALSE(has(opf, "ncx"));
  EXPECT_TRUE(epubStructureProblems(epub).empty());
  EXPECT_EQ(epub, epubOf(*box.model->toProject())) << "the same box gives the same bytes";
}

TEST(EpubWriter, EveryChapterIsListedAndNoneWithAnEmptyLink) {
  auto m = model::ProjectModel::create();
  setMeta(*m, "fr", "classic");
  // Scenes outside any chapter folder make chapters without a title.
  (void)m->addDoc(m->rootId(), "   ", u"Un texte sans chapitre.");
  (void)m->addDoc(*m->addFolder(m->rootId(), "Le d\xC3\xA9part"), "Sc\xC3\xA8ne", u"Du texte.");
  (void)m->addDoc(m->rootId(), "", u"Encore du texte.");
  std::string epub = epubOf(*m->toProject());
  std::string nav = entry(epub, "OEBPS/nav.xhtml");
  EXPECT_TRUE(has(nav, "<h1>Sommaire</h1>")) << nav;
  std::size_t items = 0, documents = 0;
  for (std::size_t at = 0; (at = nav.find("<li>", at)) != std::string::npos; ++at) ++items;
  for (auto& [name, text] : unzipAll(epub)) documents += name.starts_with("OEBPS/chap");
  EXPECT_EQ(items, documents) << nav;
  EXPECT_GE(items, 2u) << nav;
  EXPECT_TRUE(has(nav, ">Chapitre 1</a>") || has(nav, ">Chapitre 3</a>")) << nav;
  EXPECT_FALSE(has(nav, "\"></a>")) << "no empty link: " << nav;
  EXPECT_FALSE(has(nav, "\">   </a>")) << nav;
  for (auto& [name, text] : unzipAll(epub)) {
    if (name.starts_with("OEBPS/chap")) {
      EXPECT_FALSE(has(text, "<title></title>")) << name;
    }
  }
}

TEST(EpubWriter, AnEmptyManuscriptIsRefused) {
  auto m = model::ProjectModel::create();
  (void)m->addDoc(*m->addFolder(m->rootId(), ""), "", u"");
  EpubOptions options;
  Result<std::string> bytes = writeEpub(*m->toProject(), CompileRequest{"book-epub"}, options);
  ASSERT_FALSE(bytes.isOk());
  EXPECT_EQ(bytes.status().message(), kEpubEmpty);
}

TEST(ChapterRenderer, BreaksEmptyLinesNotesAndSynopses) {
  BookStyle style = templateStyle("classic");
  Chapter chapter;
  chapter.title = "One";
  chapter.label = "Chapter One";
  chapter.blocks = {
      {BlockKind::kParagraph, 0, u"First *line*.[^1]\n\n\nSecond[^1] line.", {}, {}, "a"},
      {BlockKind::kSeparator, 0, u"* * *", {}, {}, "a"},
      {BlockKind::kParagraph, 0, u"She waits.\nNobody comes.", std::string("synopsis"), {}, "b"},
      {BlockKind::kSeparator, 0, u"* * *", {}, {}, "b"},
  };
  chapter.notes = ChapterNotes{{{"1", 1}}, {u"A *note*."}, {1}};
  std::string html = renderChapter(chapter, style);
  EXPECT_TRUE(has(html, "<h1><span class=\"chapter-label\">Chapter One</span><br/>One</h1>"));
  EXPECT_TRUE(has(html, "<p class=\"sep\">\xE2\x81\x82</p>"))
      << "the classic sign, not the preset's";
  EXPECT_EQ(html.find("<p></p>"), std::string::npos) << "no empty p";
  EXPECT_EQ(html.rfind("<p class=\"sep\">"), html.find("<p class=\"sep\">"))
      << "a trailing break is dropped";
  EXPECT_TRUE(has(html, "<aside class=\"synopsis\"><p>She waits.</p><p>Nobody comes.</p></aside>"));
  std::size_t anchors = 0;
  for (std::size_t at = 0; (at = html.find("id=\"appel-1\"", at)) != std::string::npos; ++at)
    ++anchors;
  EXPECT_EQ(anchors, 1u);
  std::size_t links = 0;
  for (std::size_t at = 0; (at = html.find("href=\"#note-1\"", at)) != std::string::npos; ++at)
    ++links;
  EXPECT_EQ(links, 2u);
  EXPECT_TRUE(
      has(html,
          "<aside epub:type=\"footnote\" role=\"doc-footnote\" id=\"note-1\" class=\"footnote\">"
          "<p><a href=\"#appel-1\">1.</a> A <em>note</em>.</p></aside>"));
}

TEST(ChapterRenderer, ABreakLineInASceneIsASceneBreak) {
  struct Case {
    std::u16string text;
    std::string html;  // the body after the title
  };
  const std::vector<Case> cases = {
      {u"Night.\n\n* * *\n\nMorning.",
       "<p>Night.</p>\n<p class=\"sep\">\u2042</p>\n<p>Morning.</p>\n"},
      {u"Night.\n***\n___\nMorning.",
       "<p>Night.</p>\n<p class=\"sep\">\u2042</p>\n<p>Morning.</p>\n"},
      {u"* * *\nMorning.\n  ***  ", "<p>Morning.</p>\n"},  // nothing to part at either end
      {u"Two * * stars.", "<p>Two * * stars.</p>\n"},
  };
  for (const Case& c : cases) {
    Chapter chapter;
    chapter.title = "One";
    chapter.blocks = {{BlockKind::kParagraph, 0, c.text, {}, {}, "a"}};
    std::string html = renderChapter(chapter, templateStyle("classic"));
    EXPECT_EQ(html, "<h1>One</h1>\n" + c.html);
  }
}

TEST(EpubWriter, HeadingFontsAreEmbeddedAllOrNone) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectPtr project = box.model->toProject();
  std::vector<std::string> asked;
  FontFileReader all = [&](std::string_view path) -> std::optional<std::string> {
    asked.emplace_back(path);
    return std::string("font bytes of ") + std::string(path);
  };
  std::string embedded = epubOf(*project, {}, all);
  ASSERT_FALSE(asked.empty());
  std::string opf = entry(embedded, "OEBPS/content.opf");
  EXPECT_TRUE(has(opf, "<meta property=\"ibooks:specified-fonts\">true</meta>"));
  EXPECT_TRUE(has(opf, "media-type=\"font/ttf\""));
  EXPECT_TRUE(has(entry(embedded, "OEBPS/style.css"), "@font-face"));
  FontFileReader missingOne = [&](std::string_view path) -> std::optional<std::string> {
    if (path.ends_with("OFL.txt")) return std::nullopt;
    return std::string("bytes");
  };
  std::string none = epubOf(*project, {}, missingOne);
  EXPECT_FALSE(has(entry(none, "OEBPS/content.opf"), "ibooks"));
  EXPECT_FALSE(has(entry(none, "OEBPS/style.css"), "@font-face"));
  // A book in the system font embeds nothing and its body is "serif".
  auto plain = model::ProjectModel::create();
  model::MetaPatch meta;
  meta.bookStyle = std::optional<crdt::ValueMap>(
      crdt::ValueMap{{"template", crdt::Value(std::string("classic"))},
                     {"bookFont", crdt::Value(std::string("system"))}});
  (void)plain->setMeta(plain->rootId(), meta);
  (void)plain->addDoc(*plain->addFolder(plain->rootId(), "One"), "S", u"Text.");
  std::string css = entry(epubOf(*plain->toProject(), {}, all), "OEBPS/style.css");
  EXPECT_TRUE(has(css, "body { font-family: serif;")) << css;
}

TEST(EpubWriter, TheSelfCheckFindsMalformedDocumentsAndMissingFiles) {
  std::vector<ZipEntry> entries = {
      {"mimetype", "application/epub+zip", false},
      {"OEBPS/content.opf",
       "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title></metadata><manifest>"
       "<item id=\"c\" href=\"chap1.xhtml\" media-type=\"application/xhtml+xml\"/><item id=\"g\" "
       "href=\"gone.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine><itemref "
       "idref=\"x\"/></spine></package>"},
      {"OEBPS/chap1.xhtml", "<html><body><p>open <b>bold</p></body></html>"},
  };
  std::vector<EpubProblem> problems = epubStructureProblems(*writeZip(entries));
  std::vector<EpubProblem> expected = {
      {"missing_metadata", "dc:identifier"},    {"missing_metadata", "dc:language"},
      {"manifest_missing_file", "gone.xhtml"},  {"spine_unknown_idref", "x"},
      {"malformed_xhtml", "OEBPS/chap1.xhtml"},
  };
  std::sort(problems.begin(), problems.end(),
            [](auto& a, auto& b) { return a.code + a.where < b.code + b.where; });
  std::sort(expected.begin(), expected.end(),
            [](auto& a, auto& b) { return a.code + a.where < b.code + b.where; });
  EXPECT_EQ(problems, expected);
}

// ---- epubcheck, the judge of the stores.

std::string epubcheckJar() {
  for (const char* jar : {"/usr/share/java/epubcheck.jar"}) {
    if (fs::exists(jar) && std::system("command -v java >/dev/null 2>&1") == 0) return jar;
  }
  return "";
}

TEST(EpubJudges, EpubcheckPassesEveryTemplateLanguageAndScope) {
  std::string jar = epubcheckJar();
  if (jar.empty()) GTEST_SKIP() << "epubcheck is not installed (package epubcheck)";
  std::string pattern = (fs::temp_directory_path() / "velisk-epub-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path folder = pattern;
  std::vector<std::string> files;
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream((folder / name).string(), std::ios::binary) << bytes;
    files.push_back((folder / name).string());
  };
  FontFileReader fonts;  // the build's font files
#ifdef VELISK_FONTS_DIST_DIR
  if (const char* dist = VELISK_FONTS_DIST_DIR) {
#else
  if (const char* dist = std::getenv("VELISK_FONTS_DIST")) {
#endif
    fonts = [dist](std::string_view path) -> std::optional<std::string> {
      std::ifstream in(std::string(dist) + "/" + std::string(path), std::ios::binary);
      if (!in) return std::nullopt;
      std::stringstream bytes;
      bytes << in.rdbuf();
      return bytes.str();
    };
  }
  // Each template with every language and every scope, each language with
  // every scope: the scope turns with the pair (a Latin square), so that 25
  // runs of epubcheck cover what 97 would.
  const std::vector<const char*> languages = {"en", "fr", "de", "es", "it", "pt"};
  for (std::size_t t = 0; t < templateIds().size(); ++t) {
    std::string_view templateId = templateIds()[t];
    for (std::size_t l = 0; l < languages.size(); ++l) {
      const char* language = languages[l];
      testing::FixtureBox box = testing::makeFixtureBox();
      setMeta(*box.model, language, std::string(templateId));
      model::ProjectPtr project = box.model->toProject();
      std::string stem = std::string(templateId) + "-" + language;
      CompileRequest chapter{"book-epub"};
      chapter.from = box.arrival;
      CompileRequest selection{"book-epub"};
      selection.selection = {box.station, box.epilogue};
      CompileRequest outline{"book-epub"};
      outline.content = "plan";
      const CompileRequest scopes[] = {CompileRequest{"book-epub"}, chapter, selection, outline};
      const char* names[] = {"book", "chapter", "selection", "outline"};
      std::size_t scope = (t + l) % 4;
      write(stem + "-" + names[scope] + ".epub", epubOf(*project, scopes[scope], fonts));
    }
  }
  auto hostile = model::ProjectModel::create();
  (void)hostile->setTitle(hostile->rootId(), "A <b>\"Title\"</b> & \v more");
  model::MetaPatch author;
  author.author = std::optional<std::string>("Ann \"The\" <Writer> & Co\x01");
  (void)hostile->setMeta(hostile->rootId(), author);
  std::u16string text = u"Quote \" <tag> & \v tab\there \u200F\u202E rtl ";
  text += static_cast<char16_t>(0xDC00);
  text += u" [^1] end.\n[^1]: A <note> & \"more\".";
  (void)hostile->addDoc(*hostile->addFolder(hostile->rootId(), "   "), "<scene>", text);
  write("hostile.epub", epubOf(*hostile->toProject(), {}, fonts));

  // epubcheck starts a Java machine for each file: a few at a time.
  std::vector<std::future<std::pair<std::string, int>>> runs;
  std::map<std::string, int> codes;
  for (const std::string& file : files) {
    if (runs.size() >= 4) {
      auto [name, code] = runs.front().get();
      codes[name] = code;
      runs.erase(runs.begin());
    }
    runs.push_back(std::async(std::launch::async, [jar, file] {
      std::string command = "java -jar " + jar + " -q -w '" + file + "' > '" + file + ".log' 2>&1";
      return std::pair(file, std::system(command.c_str()));
    }));
  }
  for (auto& run : runs) {
    auto [name, code] = run.get();
    codes[name] = code;
  }
  for (const auto& [file, code] : codes) {
    std::ifstream log(file + ".log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(code, 0) << fs::path(file).filename() << ":\n" << text.str();
    EXPECT_FALSE(has(text.str(), "WARNING")) << fs::path(file).filename() << ":\n" << text.str();
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace velisk::exporter

namespace velisk::exporter {
namespace {

// The export panel's preview is the book pages' rendering in their style
// sheet, with the web fonts, and nothing a page's policy would refuse.
TEST(BookPagesTest, ThePreviewShowsTheBookPages) {
  testing::FixtureBox box = testing::makeFixtureBox();
  CompileRequest request;
  request.presetId = "book-epub";
  Result<CompiledBook> book = compileBook(*box.model->toProject(), request);
  ASSERT_TRUE(book.isOk());
  ASSERT_FALSE(book->chapters.empty());
  const Chapter& chapter = book->chapters[0];
  EXPECT_EQ(previewBodyHtml(chapter, book->style, "en"), renderChapter(chapter, book->style));
  const std::string css = previewCss(book->style, {"print"});
  EXPECT_NE(css.find(bookCss(book->style, "print", {})), std::string::npos);
  EXPECT_NE(css.find("@font-face"), std::string::npos);
  const std::string page = previewPageHtml(chapter, book->style, "en");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find(" style=\""), std::string::npos);
}

}  // namespace
}  // namespace velisk::exporter
