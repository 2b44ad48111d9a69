// The Word writer: the parts and styles of each layout, the runs of a scene,
// notes as comments, hostile text, determinism, and the judges a reader of
// the file uses (LibreOffice, python-docx, xmllint) where they are installed.
#include "export/docx_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "export/export_job.h"
#include "model/project_model.h"
#include "testing/fixture_box.h"
#include "testing/zip_entries.h"

namespace velisk::exporter {
namespace {

namespace fs = std::filesystem;

// The entries of a ZIP, by name, in their order.
std::vector<std::pair<std::string, std::string>> unzip(const std::string& bytes) {
  return testing::zipEntries(bytes);
}

std::string part(const std::string& bytes, const std::string& name) {
  return testing::zipEntry(bytes, name);
}

bool has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A failed write is recorded here and an empty string goes back, since a fatal ASSERT cannot be
// used in a function that returns a value. The calling test then runs on, and its own searches
// fail too; the status message printed here tells the real cause.
std::string docxOf(const model::Project& project, const std::string& preset,
                   bool comments = false) {
  CompileRequest request;
  request.presetId = preset;
  DocxOptions options;
  options.notesAsComments = comments;
  Result<std::string> bytes = writeDocx(project, request, options);
  EXPECT_TRUE(bytes.isOk()) << bytes.status().message();
  return bytes.isOk() ? *bytes : "";
}

// A box of one chapter holding one scene with `text`.
std::unique_ptr<model::ProjectModel> oneScene(std::u16string text, std::string author = "") {
  auto m = model::ProjectModel::create();
  (void)m->setTitle(m->rootId(), "Night");
  // Without an author the metadata stays untouched, which is how the comment test below gets the
  // writer's own fallback name.
  if (!author.empty()) {
    model::MetaPatch meta;
    meta.author = std::optional<std::string>(author);
    (void)m->setMeta(m->rootId(), meta);
  }
  // The scene is added under the id that addFolder returns, so the order of the two calls matters.
  std::string chapter = *m->addFolder(m->rootId(), "Arrival");
  (void)m->addDoc(chapter, "Scene", text);
  return m;
}

TEST(DocxWriter, EachLayoutHasItsPartsMarginsAndSpacing) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectPtr project = box.model->toProject();
  // The measures are WordprocessingML units. Under the automatic line rule 240 is single spacing,
  // so 360 is one and a half lines and 480 is double. Margins count twentieths of a point, 1440 to
  // the inch: 1440 is one inch and 3402 is about 6 cm.
  struct Case {
    std::string preset;
    std::vector<std::string> parts;
    std::string line, right;
  } cases[] = {
      {"manuscript-docx",
       {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/document.xml",
        "word/styles.xml", "word/fontTable.xml", "docProps/core.xml", "word/footnotes.xml"},
       "360",
       "1440"},
      {"relecture-docx",
       {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/document.xml",
        "word/styles.xml", "word/fontTable.xml", "docProps/core.xml", "word/footnotes.xml",
        "word/footer1.xml"},
       "480",
       "3402"},
      {"manuscript-standard-docx",
       {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/document.xml",
        "word/styles.xml", "word/fontTable.xml", "docProps/core.xml", "word/header1.xml",
        "word/header2.xml", "word/footnotes.xml"},
       "480",
       "1440"},
  };
  for (const Case& c : cases) {
    std::string docx = docxOf(*project, c.preset);
    std::vector<std::string> names;
    // Names are collected in archive order and compared as a list, so a part that moves fails the
    // test just as a missing or extra one does.
    for (auto& [name, text] : unzip(docx)) names.push_back(name);
    EXPECT_EQ(names, c.parts) << c.preset;
    std::string styles = part(docx, "word/styles.xml");
    EXPECT_TRUE(has(styles, "w:line=\"" + c.line + "\"")) << c.preset;
    EXPECT_TRUE(has(styles, "<w:ind w:firstLine=\"720\"/>")) << c.preset;
    EXPECT_TRUE(has(part(docx, "word/document.xml"), "w:right=\"" + c.right + "\"")) << c.preset;
    std::string rels = part(docx, "word/_rels/document.xml.rels");
    // Comparing two booleans checks both directions: the relationship must be there in the one
    // layout and absent in the other two. The closing quote in the searched text keeps a longer id
    // from matching.
    EXPECT_EQ(has(rels, "Id=\"rId12\""), c.preset == "relecture-docx") << c.preset;
    EXPECT_EQ(has(rels, "Id=\"rId9\""), c.preset == "manuscript-standard-docx") << c.preset;
    // Every relationship target has its content type.
    std::string types = part(docx, "[Content_Types].xml");
    for (const std::string& name : names) {
      // The two .rels parts are passed over by their ending, and the content types part does not
      // list itself.
      if (name.ends_with(".xml") && name != "[Content_Types].xml") {
        EXPECT_TRUE(has(types, "PartName=\"/" + name + "\"")) << c.preset << " " << name;
      }
    }
    // The book is written a second time from the same snapshot; a clock value or an unstable order
    // in any part would make the bytes differ.
    EXPECT_EQ(docx, docxOf(*project, c.preset)) << "the same box gives the same bytes";
  }
}

TEST(DocxWriter, TheSubmissionTitlePageStandsAloneWithoutRunningHead) {
  auto m = oneScene(u"It was dark.", "A. Writer");
  (void)m->addDoc(*m->addFolder(m->rootId(), "Departure"), "Scene", u"Gone.");
  std::string docx = docxOf(*m->toProject(), "manuscript-standard-docx");
  std::string body = part(docx, "word/document.xml");
  std::size_t about = body.find("about");
  // A page break that is missing gives npos, the largest size, and so fails the comparison with
  // the contents field that follows.
  std::size_t pageBreak = body.find("<w:br w:type=\"page\"/>");
  std::size_t toc = body.find("TOC \\o");
  ASSERT_NE(about, std::string::npos);
  EXPECT_LT(about, pageBreak);
  EXPECT_LT(pageBreak, toc) << "the title page ends with a page break";
  // Word uses a header of type "first" when the section carries titlePg, so the flag and the
  // reference are checked together. The second header must hold no PAGE field.
  EXPECT_TRUE(has(body, "<w:titlePg/>"));
  EXPECT_TRUE(has(body, "<w:headerReference w:type=\"first\" r:id=\"rId13\"/>"));
  EXPECT_TRUE(has(part(docx, "word/header1.xml"), ">A. Writer / Night </w:t>"));
  EXPECT_FALSE(has(part(docx, "word/header2.xml"), "PAGE"));
  EXPECT_TRUE(has(part(docx, "word/fontTable.xml"), "w:name=\"Courier Prime\""));
  EXPECT_TRUE(
      has(body, "Chapter 1</w:t></w:r><w:r><w:br/></w:r><w:r><w:t xml:space=\"preserve\">Arrival"))
      << "label, a line break, then the title";
  // The second folder is titled "Departure" and carries no number, so "Chapter 2" must come from
  // the writer's own count.
  EXPECT_TRUE(has(body, "Chapter 2</w:t></w:r><w:r><w:br/></w:r>"));
}

TEST(DocxWriter, TheContentsFieldHoldsItsEntriesBeforeAnyUpdate) {
  auto m = oneScene(u"It was dark.", "A. Writer");
  (void)m->addDoc(*m->addFolder(m->rootId(), "The *Long* Way"), "Scene", u"Gone.");
  std::string body = part(docxOf(*m->toProject(), "manuscript-standard-docx"), "word/document.xml");
  // A complex field in Word runs begin, instruction, separate, stored result, end. A reader shows
  // the stored result until the fields are updated, so the entries have to lie between separate
  // and end.
  const std::size_t begin = body.find("<w:fldChar w:fldCharType=\"begin\"/>");
  const std::size_t separate = body.find("<w:fldChar w:fldCharType=\"separate\"/>");
  const std::size_t end = body.find("<w:fldChar w:fldCharType=\"end\"/>");
  // The order is asserted, not just expected, because the substr calls below take their start and
  // length from these positions.
  ASSERT_LT(begin, separate);
  ASSERT_LT(separate, end);
  EXPECT_NE(body.substr(begin, separate - begin).find("TOC \\o"), std::string::npos);
  const std::string entries = body.substr(separate, end - separate);
  // In the contents the label and the title share a line, parted by a space, where the chapter
  // heading itself puts a line break between them.
  const std::size_t first =
      entries.find("Chapter 1 </w:t></w:r><w:r><w:t xml:space=\"preserve\">Arrival");
  const std::size_t second =
      entries.find("<w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Chapter 2 ");
  EXPECT_NE(first, std::string::npos) << entries;
  EXPECT_LT(first, second) << entries;
  // The asterisks of "The *Long* Way" must turn into an italic run here as they do in running
  // text; the entry is not a plain copy of the stored title.
  EXPECT_NE(entries.find("<w:i/></w:rPr><w:t xml:space=\"preserve\">Long"), std::string::npos)
      << "a title's italics stay: " << entries;
  EXPECT_LT(end, body.find("<w:t xml:space=\"preserve\">It was dark.")) << "then the chapters";
}

TEST(DocxWriter, ItalicsAndFootnoteReferencesBecomeRuns) {
  // The source mixes an italic word, a reference, an empty line, bold markers and a note
  // definition, so one body can be checked for each of them.
  auto m = oneScene(u"He said *no*.[^1]\n\nA **bold** word.\n[^1]: Really.");
  // The notes of the whole book are numbered in one sequence.
  (void)m->addDoc(*m->addFolder(m->rootId(), "Later"), "Scene", u"Again.[^2]\n[^2]: Second.");
  std::string docx = docxOf(*m->toProject(), "manuscript-docx");
  std::string body = part(docx, "word/document.xml");
  // A change of style starts a new run: "He said ", then "no" in italics, then the full stop, then
  // the reference in superscript. The pieces are matched as one string, so nothing may slip in
  // between them.
  EXPECT_TRUE(has(body,
                  "<w:r><w:t xml:space=\"preserve\">He said </w:t></w:r><w:r><w:rPr><w:i/></w:rPr>"
                  "<w:t xml:space=\"preserve\">no</w:t></w:r><w:r><w:t xml:space=\"preserve\">."
                  "</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                  "<w:footnoteReference w:id=\"1\"/></w:r>"))
      << body;
  EXPECT_TRUE(has(body, "**bold**")) << "bold markers stay literal";
  EXPECT_TRUE(has(body, "<w:footnoteReference w:id=\"2\"/>"));
  EXPECT_TRUE(has(part(docx, "word/footnotes.xml"), "<w:footnote w:id=\"2\">"));
  EXPECT_TRUE(has(body, "<w:p></w:p>")) << "an empty line gives an empty paragraph";
  // The footnoteRef element prints the note's number inside the note; the space that opens the
  // next run keeps the number apart from "Really."
  EXPECT_TRUE(has(part(docx, "word/footnotes.xml"),
                  "<w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> Really.</w:t></w:r>"));
}

TEST(DocxWriter, ABreakLineIsACentredSceneBreakUnlessTheFileIsForReimporting) {
  // The break line is indented by two spaces on purpose: the centred form drops them, while the
  // plain form keeps them.
  auto m = oneScene(u"Night.\n  * * *\nMorning.");
  // The zero first-line indent cancels the 720 that the styles set; with it left in place the
  // centred sign would sit off the middle.
  const std::string centred =
      "<w:p><w:pPr><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:t "
      "xml:space=\"preserve\">* * *</w:t></w:r></w:p>";
  for (const char* preset : {"manuscript-standard-docx", "relecture-docx"}) {
    std::string body = part(docxOf(*m->toProject(), preset), "word/document.xml");
    // The neighbours are part of the searched text, so an empty paragraph before or after the sign
    // fails the test.
    EXPECT_TRUE(has(body, "Night.</w:t></w:r></w:p>" + centred + "<w:p><w:r>")) << preset << body;
  }
  // This layout leaves the line as typed, leading spaces included, which xml:space="preserve"
  // keeps from being trimmed by a reader.
  std::string plain = part(docxOf(*m->toProject(), "manuscript-docx"), "word/document.xml");
  EXPECT_TRUE(has(plain, "<w:p><w:r><w:t xml:space=\"preserve\">  * * *</w:t></w:r></w:p>"))
      << plain;
}

TEST(DocxWriter, NotesBecomeCommentsOnTheirLineAndAnOpeningNoteIsKept) {
  auto m = oneScene(u"%%first thing%%\nLine one %%check this%%\n%%after one%%\nLine two");
  std::string docx = docxOf(*m->toProject(), "manuscript-docx", /*comments=*/true);
  std::string comments = part(docx, "word/comments.xml");
  // The book here has no author, so the comments carry the fixed fallback name. With an author
  // set, the comments bear that name, as the hostile text test shows.
  EXPECT_TRUE(has(comments, "w:author=\"Velisk\""));
  for (const char* note : {"first thing", "check this", "after one"}) {
    EXPECT_TRUE(has(comments, note)) << note;
  }
  std::string body = part(docx, "word/document.xml");
  // From the text the search goes back to the nearest paragraph opening and forward to its end,
  // which cuts out the one paragraph that must hold the three anchors. The ids count from 0.
  std::size_t one = body.find("Line one");
  // The opening note, the note on line one and the note alone after it all
  // anchor on "Line one"; "Line two" has none.
  std::string first =
      body.substr(body.rfind("<w:p>", one), body.find("</w:p>", one) - body.rfind("<w:p>", one));
  for (const char* id : {"0", "1", "2"}) {
    EXPECT_TRUE(has(first, std::string("<w:commentRangeStart w:id=\"") + id + "\"/>")) << first;
  }
  // Once the notes are comments, their double percent markers must be gone from the body.
  EXPECT_FALSE(has(body, "%%"));
}

TEST(DocxWriter, HostileTextIsEscapedAndLegalXml) {
  // The sample gathers a vertical tab, which XML 1.0 forbids, markup characters, a tab, and two
  // marks that steer text direction.
  std::u16string hostile = u"Quote \" <tag> & amp \v tab\there \u200F\u202E rtl ";
  // A string literal cannot hold half of a surrogate pair, so the lone 0xD800 is appended as a
  // number.
  hostile += static_cast<char16_t>(0xD800);
  hostile += u" end %%a <note>%%";
  auto m = oneScene(hostile, "Ann \"The\" <Writer> & Co");
  (void)m->setTitle(m->rootId(), "A <b>\"Title\"</b> & \v more");
  std::string docx = docxOf(*m->toProject(), "manuscript-standard-docx", true);
  // The search covers each part of the archive, since the title and author also reach the
  // properties, headers and comments, not just the body.
  for (auto& [name, text] : unzip(docx)) {
    EXPECT_FALSE(has(text, "\v")) << name;
    EXPECT_FALSE(has(text, "<tag>")) << name;
    EXPECT_FALSE(has(text, "<b>")) << name;
  }
  // Quotes stay bare in element text but become an entity in an attribute, where a bare one would
  // end the value. The same author name is checked in both places.
  EXPECT_TRUE(has(part(docx, "docProps/core.xml"),
                  "<dc:creator>Ann \"The\" &lt;Writer&gt; &amp; Co</dc:creator>"));
  EXPECT_TRUE(has(part(docx, "word/comments.xml"),
                  "w:author=\"Ann &quot;The&quot; &lt;Writer&gt; &amp; Co\""));
  EXPECT_TRUE(has(part(docx, "word/document.xml"), "Quote \" &lt;tag&gt; &amp; amp \xEF\xBF\xBD"))
      << "a vertical tab becomes U+FFFD";
}

// ---- The judges: the programs a reader of the file uses.

bool installed(const std::string& program) {
  // The shell's own "command -v" gives status 0 when the program can be found, without starting
  // it; its output is thrown away.
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct TempFolder {
  TempFolder() {
    // The six X's are replaced in place by mkdtemp, so afterwards pattern holds the name of the
    // folder it made.
    std::string pattern = (fs::temp_directory_path() / "velisk-docx-XXXXXX").string();
    path = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  // The folder goes with the test's scope, along with whatever the tools wrote into it, also when
  // a failed ASSERT leaves the test early.
  ~TempFolder() { fs::remove_all(path); }
  std::string path;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened leaves the stream empty, so the caller gets an empty string and
  // its text checks fail.
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are on file
  // before a tool is started on them.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of text our document.xml holds: each paragraph's text runs (a
// line break starts a new line), unescaped, blank ones left out.
std::vector<std::string> ourLines(const std::string& xml) {
  std::vector<std::string> lines;
  std::string line;
  // A line of blanks is dropped but the buffer is cleared either way, so nothing carries over into
  // the next paragraph.
  auto flush = [&] {
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    line.clear();
  };
  // The scan moves one character at a time and acts on the few tags it knows, passing over the
  // rest. Field instructions lie in another element than w:t, so they do not count as text.
  for (std::size_t i = 0; i < xml.size();) {
    if (xml.compare(i, 6, "</w:p>") == 0 || xml.compare(i, 7, "<w:br/>") == 0) {
      flush();
    } else if (xml.compare(i, 25, "<w:footnoteReference w:id") == 0) {
      // The matched text is 25 characters long and the equals sign and quote add two, so 27 lands
      // on the first digit of the id.
      std::size_t start = i + 27;  // the number as LibreOffice shows it
      line += xml.substr(start, xml.find('"', start) - start);
    } else if (xml.compare(i, 9, "<w:tab/>") == 0) {
      // The tests for w:t ask for a bracket or a space after the name, so a tab element is not
      // taken for text.
      line += '\t';
    } else if (xml.compare(i, 5, "<w:t>") == 0 || xml.compare(i, 5, "<w:t ") == 0) {
      std::size_t start = xml.find('>', i) + 1, end = xml.find("</w:t>", start);
      std::string text = xml.substr(start, end - start);
      // The ampersand comes last. The escaped form of a typed "&lt;" is "&amp;lt;", which must end
      // as "&lt;"; with the ampersand first it would be unescaped once more, to "<".
      for (auto [from, to] :
           {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
          text.replace(at, std::string(from).size(), to);
      }
      line += text;
      // The jump goes past the closing tag, 6 characters, so the text itself is not scanned for
      // tags.
      i = end + 6;
      continue;
    }
    ++i;
  }
  return lines;
}

// Words made of digits alone are left out, because a converted file may hold page or note numbers
// of its own. "He said 12 times" counts 3, while "word1" counts as a word.
int wordsOf(const std::string& text) {
  std::istringstream in(text);
  int words = 0;
  for (std::string word; in >> word;)
    words += word.find_first_not_of("0123456789") != std::string::npos;
  return words;
}

// The files of the fixture box in each layout and of a hostile-text box.
std::map<std::string, std::string> judgedFiles() {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectPtr project = box.model->toProject();
  std::map<std::string, std::string> files;
  for (const char* preset : {"manuscript-docx", "manuscript-standard-docx", "relecture-docx"}) {
    files[preset] = docxOf(*project, preset, true);
  }
  // The hostile box uses the submission layout, so its quotes and brackets also pass through the
  // title page and the running head.
  auto hostile = oneScene(u"Vertical\vtab, \"quotes\" <a> & \u202E\u200F text.", "A \"B\" <C>");
  files["hostile"] = docxOf(*hostile->toProject(), "manuscript-standard-docx", true);
  return files;
}

TEST(DocxJudges, EveryPartPassesXmllint) {
  // A missing tool skips the test instead of failing it, so the suite still runs on a machine
  // without the program.
  if (!installed("xmllint")) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
  TempFolder temp;
  for (auto& [name, docx] : judgedFiles()) {
    for (auto& [entry, text] : unzip(docx)) {
      // One path serves for each part in turn: the write replaces the previous content, and the
      // check runs before the next write.
      std::string path = temp.path + "/part.xml";
      writeFile(path, text);
      // Without a schema xmllint checks that the part is well formed; its exit status alone
      // decides.
      EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0)
          << name << ": " << entry;
    }
  }
}

// LibreOffice reads each file, as text and as PDF, and the text it gives is
// ours paragraph by paragraph.
TEST(DocxJudges, LibreOfficeReadsEveryLayout) {
  if (!installed("soffice"))
    GTEST_SKIP() << "LibreOffice is not installed (package libreoffice-writer-nogui)";
  TempFolder temp;
  std::string names;
  for (auto& [name, docx] : judgedFiles()) {
    writeFile(temp.path + "/" + name + ".docx", docx);
    // The paths gather in one argument list, so LibreOffice starts twice in total and not twice
    // per file.
    names += " '" + temp.path + "/" + name + ".docx'";
  }
  // A profile inside the temporary folder keeps the run apart from the user's settings and from an
  // instance already open.
  std::string profile = "-env:UserInstallation=file://" + temp.path + "/profile";
  std::string run = "cd '" + temp.path + "' && soffice " + profile +
                    " --headless --convert-to txt:Text --outdir '" + temp.path + "'" + names +
                    " >/dev/null 2>&1 && soffice " + profile +
                    " --headless --convert-to pdf --outdir '" + temp.path + "'" + names +
                    " >/dev/null 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0);
  // The files are built anew for the comparison, which relies on the writer giving the same
  // document for the same box.
  auto files = judgedFiles();
  for (auto& [name, docx] : files) {
    EXPECT_TRUE(fs::exists(temp.path + "/" + name + ".pdf")) << name;
    std::string text = readFile(temp.path + "/" + name + ".txt");
    // LibreOffice may open its text with a UTF-8 byte order mark; those 3 bytes are removed.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // LibreOffice's text, less the footnotes it appends, holds our lines in
    // order with the same words.
    std::size_t at = 0;
    int ourWords = 0;
    for (const std::string& line : ourLines(part(docx, "word/document.xml"))) {
      // The search starts where the last match ended, which is what checks the order. After a miss
      // the position stays, so one lost line does not hide those after it.
      std::size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << name << ": " << line << "\n--- in ---\n" << text;
      if (found != std::string::npos) at = found + line.size();
      ourWords += wordsOf(line);
    }
    // Counting words up to the last match finds text that LibreOffice shows between our lines and
    // we did not write. What follows, such as the footnotes, is not counted.
    EXPECT_EQ(wordsOf(text.substr(0, at)), ourWords) << name << ":\n" << text;
  }
}

TEST(DocxJudges, PythonDocxReadsStylesItalicsPropertiesMarginsAndHeader) {
  // Debian's python3-docx is for the system's interpreter, which another one
  // first on the PATH may hide.
  std::string python = "python3";
  if (std::system("python3 -c 'import docx' >/dev/null 2>&1") != 0) python = "/usr/bin/python3";
  // If neither interpreter can import the module, the test is skipped.
  if (std::system((python + " -c 'import docx' >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "python-docx is not installed (package python3-docx)";
  }
  TempFolder temp;
  auto files = judgedFiles();
  writeFile(temp.path + "/s.docx", files["manuscript-standard-docx"]);
  writeFile(temp.path + "/r.docx", files["relecture-docx"]);
  std::string script = temp.path + "/check.py";
  // A failed assert makes Python exit with a nonzero status and print the value after the comma.
  // Lengths come back in EMU, 635 to a twentieth of a point, so the margin must be 3402 * 635 =
  // 2160270. The doubled backslashes leave the accent to Python to decode.
  writeFile(script,
            "import docx, sys\n"
            "s = docx.Document(sys.argv[1]); r = docx.Document(sys.argv[2])\n"
            "names = {st.name for st in s.styles}\n"
            "assert {'Normal', 'Heading 1', 'Heading 2', 'Heading 3'} <= names, names\n"
            "assert s.core_properties.title == 'My Novel', s.core_properties.title\n"
            "assert s.core_properties.author == 'Ann \\u00c9crivain', s.core_properties.author\n"
            "head = s.sections[0].header.paragraphs[0].text\n"
            "assert head.startswith('Ann \\u00c9crivain / My Novel'), head\n"
            "assert r.sections[0].right_margin == 3402 * 635, r.sections[0].right_margin\n"
            "italic = [run.text for p in r.paragraphs for run in p.runs if run.italic]\n"
            "assert 'down' in italic, italic\n"
            "print('ok')\n");
  // Errors go into out.txt with the normal output, so the failing assert can be shown in the
  // test's message.
  std::string command = python + " '" + script + "' '" + temp.path + "/s.docx' '" + temp.path +
                        "/r.docx' > '" + temp.path + "/out.txt' 2>&1";
  int code = std::system(command.c_str());
  EXPECT_EQ(code, 0) << readFile(temp.path + "/out.txt");
}

TEST(DocxWriter, TheExportJobNamesTheFile) {
  testing::FixtureBox box = testing::makeFixtureBox();
  ExportRequest request;
  request.kind = "relecture-docx";
  Result<ExportFile> file = makeExportFile(*box.model->toProject(), request);
  ASSERT_TRUE(file.isOk()) << file.status().message();
  // The name comes from the book's title, "My Novel", in lower case and with a hyphen for the
  // space.
  EXPECT_EQ(file->name, "my-novel.docx");
  // A ZIP archive with entries starts with the letters PK.
  EXPECT_EQ(file->bytes.substr(0, 2), "PK");
}

}  // namespace
}  // namespace velisk::exporter
