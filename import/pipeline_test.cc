// Recognition of files, archives, folders and pastes; the preview and the
// report; failures on hostile input.
#include "import/pipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "import/markdown.h"
#include "test_zip.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

// Checks what the import readers make of their input and what the preview and report then say
// about it. Input goes in as bytes (recognizeFile), a path on disk (readPath), a list of dropped
// files (readDrop) or pasted text (readPaste). The answer has three shapes: a failed status, an ok
// result with an empty optional when nothing is readable, and an ok result holding a source, so
// the tests check isOk before they look inside. Sources then go to previewImport, and the preview
// to the report functions. Tests that need real files build them in a TempDir, which deletes its
// whole tree when it goes out of scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "velisk-import-XXXXXX");
    // mkdtemp overwrites the X's in place, so it gets the string's own mutable buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Makes the parent folders first, since ofstream does not create them. The stream is a temporary,
// so the file is flushed and closed before the caller reads it back.
void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

ReadContext context;

TEST(Recognize, ByExtensionAndMagicBytes) {
  struct Case {
    std::string name, bytes;
    std::string kind;  // sourceKindName, or "" for nothing readable
    std::string nameOrFormat;
  };
  std::string zipMd = testing::makeZip({{"book/one.md", "# One\n\nText."}});
  // With an extension the name decides, in any case ("Old.DOC" gives doc); "noext" is judged by
  // its bytes. A name is tidied ("my_novel-draft.md" becomes "My novel draft"), but a front matter
  // title, a leading heading or an archive's folder takes its place. The ELF literal is split
  // because "\x7FELF" would read the E as a further hex digit, and it carries its length because
  // it contains zero bytes.
  std::vector<Case> cases = {
      {"my_novel-draft.md", "Some text.", "markdown", "My novel draft"},
      {"book.pages", "x", "unsupported", "pages"},
      {"Old.DOC", "x", "unsupported", "doc"},
      {"link.gdoc", "{}", "unsupported", "gdoc"},
      {"scan.pdf", "%PDF-1.4", "unsupported", "pdf"},
      {"noext", "%PDF-1.4 ...", "unsupported", "pdf"},
      {"noext", "{\\rtf1 hello}", "markdown", "Noext"},
      {"noext", zipMd, "markdown-batch", "book"},
      {"archive.zip", "PK\x03\x04 broken", "", ""},
      {"archive.zip", testing::makeZip({{"a.bin", "x"}}), "", ""},
      {"blob",
       std::string("\x7F"
                   "ELF\0\0\0",
                   7),
       "", ""},
      {"plain", "Just words.", "markdown", "Plain"},
      {"fm.txt", "---\ntitle: From Front Matter\n---\nText.", "markdown", "From Front Matter"},
      {"t.md", "# The Book\n\n# Chapter 1\n\nText.", "markdown", "The Book"},
  };
  for (const Case& c : cases) {
    ReadResult read = recognizeFile(c.name, c.bytes, context);
    ASSERT_TRUE(read.isOk()) << c.name << ": " << read.status().toString();
    // Broken or useless input is an ok result with an empty optional, not an error; the continue
    // keeps the checks below from dereferencing it.
    if (c.kind.empty()) {
      EXPECT_FALSE(*read) << c.name;
      continue;
    }
    ASSERT_TRUE(*read) << c.name;
    EXPECT_EQ(sourceKindName((*read)->kind), c.kind) << c.name;
    // An unsupported source is compared by its format, any other by its name.
    EXPECT_EQ((*read)->kind == SourceKind::kUnsupported ? (*read)->format : (*read)->name,
              c.nameOrFormat)
        << c.name;
  }
}

// A reader joins with one registration: by extension, and by the kind an
// archive is sniffed as (falling back to the extension reader of that name).
TEST(Recognize, DispatchesToRegisteredReaders) {
  ReaderRegistry registry;
  int calls = 0;
  registry.addExtension("rtf", [&](const FileInput& in) -> ReadResult {
    ++calls;
    return std::optional<ImportSource>(textSource(in.title, "From rtf.", "rtf", *in.context));
  });
  registry.addExtension("epub", [&](const FileInput& in) -> ReadResult {
    ++calls;
    // Makes the test fail if the pipeline hands the reader something other than the archive's raw
    // bytes.
    if (!looksLikeZip(in.bytes)) return Status::corruption("not an epub");
    return std::optional<ImportSource>(textSource(in.title, "From epub.", "epub", *in.context));
  });
  auto rtf = recognizeFile("notes.rtf", "{\\rtf1 x}", context, registry);
  ASSERT_TRUE(rtf.isOk() && *rtf);
  EXPECT_EQ((*rtf)->source, "rtf");
  EXPECT_EQ((*rtf)->name, "Notes");
  // The extension says zip, but META-INF/container.xml makes the archive an epub, so the reader
  // registered under "epub" gets it.
  auto sniffed = recognizeFile("book.zip", testing::makeZip({{"META-INF/container.xml", "<x/>"}}),
                               context, registry);
  ASSERT_TRUE(sniffed.isOk() && *sniffed) << sniffed.status().toString();
  EXPECT_EQ((*sniffed)->source, "epub");
  // One call for the rtf and one for the epub: readers are not tried in turn.
  EXPECT_EQ(calls, 2);
  // Without a reader, the kind is answered as not importable, never read as text.
  auto none = recognizeFile("notes.rtf", "{\\rtf1 x}", context, ReaderRegistry());
  ASSERT_TRUE(none.isOk() && *none);
  EXPECT_EQ((*none)->kind, SourceKind::kUnsupported);
  EXPECT_EQ((*none)->format, "rtf");
}

TEST(Recognize, SniffsArchivesByEntryNames) {
  using V = std::vector<std::string>;
  // The docx marker outranks the loose Markdown file beside it.
  EXPECT_EQ(sniffArchive(V{"word/document.xml", "x.md"}), "docx");
  EXPECT_EQ(sniffArchive(V{"META-INF/container.xml"}), "epub");
  EXPECT_EQ(sniffArchive(V{"content.xml", "mimetype"}), "odt");
  // content.xml is not enough for odt; the line above shows that mimetype has to be there too.
  EXPECT_EQ(sniffArchive(V{"content.xml"}), "");
  // The project file is found below the top level and whatever the case of its extension.
  EXPECT_EQ(sniffArchive(V{"P.scriv/P.SCRIVX"}), "scriv");
  EXPECT_EQ(sniffArchive(V{"b.textbundle/info.json", "b.textbundle/TEXT.md"}), "textpack");
  EXPECT_EQ(sniffArchive(V{"a/b.Markdown"}), "markdown-files");
  // Four of the five entries are litter that file managers leave behind, at the top or inside a
  // folder. Only a/b.md may be left, or the litter would be sniffed and imported as text.
  auto zip = testing::makeZip({{"__MACOSX/._a.md", "x"},
                               {"a/.DS_Store", "x"},
                               {"a/b.md", "x"},
                               {"a/._b.md", "x"},
                               {"Thumbs.db", "x"}});
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive.isOk());
  EXPECT_EQ(archiveNames(*archive), V{"a/b.md"});
}

TEST(Recognize, ReadsADroppedFolder) {
  TempDir dir;
  writeFile(dir / "Drafts/a.md", "# A\n\ntext");
  // The trailing space and 32 hex digits are cut from the name, so this file is expected as
  // "b.md".
  writeFile(dir / "Drafts/sub/b 0123456789abcdef0123456789abcdef.md", "b text");
  writeFile(dir / "Drafts/picture.png", "png");
  ReadResult read = readPath(dir / "Drafts", context);
  ASSERT_TRUE(read.isOk() && *read);
  EXPECT_EQ((*read)->kind, SourceKind::kMarkdownBatch);
  EXPECT_EQ((*read)->name, "Drafts");
  // The picture is passed over without failing the read.
  ASSERT_EQ((*read)->files.size(), 2u);
  EXPECT_EQ((*read)->files[0].name, "a.md");
  EXPECT_EQ((*read)->files[1].name, "b.md");
  // The folder is relative to the dropped one: "sub", not "Drafts/sub".
  EXPECT_EQ((*read)->files[1].folder, "sub");

  // A .textbundle is a directory on disk but reads as a single document, named after the bundle
  // and not after the text.markdown inside it.
  writeFile(dir / "Note.textbundle/text.markdown", "Bundle text.");
  writeFile(dir / "Note.textbundle/info.json", "{}");
  ReadResult bundle = readPath(dir / "Note.textbundle", context);
  ASSERT_TRUE(bundle.isOk() && *bundle);
  EXPECT_EQ((*bundle)->kind, SourceKind::kMarkdown);
  EXPECT_EQ((*bundle)->name, "Note");
  EXPECT_EQ((*bundle)->source, "textpack");

  // A folder without readable text is an empty answer, not a failure.
  fs::create_directories(dir / "Empty/sub");
  writeFile(dir / "Empty/sub/x.png", "png");
  ReadResult empty = readPath(dir / "Empty", context);
  ASSERT_TRUE(empty.isOk());
  EXPECT_FALSE(*empty);
}

TEST(Recognize, NamesPastes) {
  auto pasted = readPaste("", "Some pasted prose.", context);
  ASSERT_TRUE(pasted.isOk() && *pasted);
  EXPECT_EQ((*pasted)->name, "Pasted");
  // A blank name counts as no name, so the front matter title is used.
  auto named = readPaste("  ", "---\ntitle: Mine\n---\nProse.", context);
  EXPECT_EQ((*named)->name, "Mine");
  auto blank = readPaste(" ", "\n\t", context);
  ASSERT_TRUE(blank.isOk());
  EXPECT_FALSE(*blank);
}

// Hostile input ends with a defined failure or nothing readable, never a crash.
TEST(Recognize, EndsHostileInputWithAMessage) {
  TempDir dir;
  // 300 << 20 is 314,572,800 zero bytes, which deflate to a small archive; reading must stop at a
  // size limit and not unpack them all.
  std::string bomb = testing::deflatedZeros(std::uint64_t{300} << 20);
  writeFile(dir / "bomb.zip", testing::makeZip({{"bomb/text.md", "", true, bomb, 10, 0}}));
  ReadResult read = readPath(dir / "bomb.zip", context);
  ASSERT_FALSE(read.isOk());
  EXPECT_EQ(describeImportFailure("bomb.zip", read.status()).key, "import_failed_too_large");

  // Forty nested folders go past the depth limit. The whole read fails, under the same message key
  // as an oversized file, instead of returning part of the tree.
  std::string deep = dir / "deep";
  for (int i = 0; i < 40; ++i) deep += "/d";
  writeFile(deep + "/x.md", "x");
  ReadResult tooDeep = readPath(dir / "deep", context);
  ASSERT_FALSE(tooDeep.isOk());
  EXPECT_EQ(describeImportFailure("deep", tooDeep.status()).key, "import_failed_too_large");

  fs::create_directories(dir / "loop/a");
  writeFile(dir / "loop/a/x.md", "Loop text.");
  // The link's target is relative to loop/a, so it points back to loop. Following it would meet
  // x.md again as a/back/a/x.md, and so on; the count of 1 shows it is not followed.
  fs::create_directory_symlink("..", dir / "loop/a/back");
  ReadResult loop = readPath(dir / "loop", context);
  ASSERT_TRUE(loop.isOk() && *loop);
  EXPECT_EQ((*loop)->files.size(), 1u);

  // Each of the four invalid bytes becomes its own U+FFFD (EF BF BD). E9 opens a three-byte
  // sequence, but the space after it is not a continuation byte and has to survive.
  ReadResult invalid = recognizeFile("bad.txt", "caf\xE9 \xFF\xFE\xFD end", context);
  ASSERT_TRUE(invalid.isOk() && *invalid);
  EXPECT_EQ((*invalid)->text, "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(Preview, CountsAndReports) {
  ImportSource source = textSource(
      "x", "Title page.\n\nChapter 1\n\nOne two %%note here%% three.\n\nChapter 2\n\nFour.\n", "",
      context);
  auto preview = previewImport(source);
  ASSERT_TRUE(preview.isOk());
  // Text before the first heading becomes a document of its own, so two headings give three
  // documents.
  EXPECT_EQ(preview->titles, (std::vector<std::string>{"Front matter", "Chapter 1", "Chapter 2"}));
  EXPECT_EQ(preview->docCount, 3);
  // 2 for "Title page.", 3 for "One two three." and 1 for "Four."; the note's words and the
  // chapter titles are left out.
  EXPECT_EQ(preview->wordCount, 6);
  EXPECT_EQ(preview->sourceWordCount, 8);
  EXPECT_EQ(preview->plainHeadings, 2);
  ASSERT_EQ(source.nodeMeta.size(), 1u);
  EXPECT_EQ(source.nodeMeta[0].meta.role, "front-matter");

  auto report = buildImportReport(source, *preview, 6);
  std::vector<ReportSection> expected = {
      {"import_report_imported", {{"import_report_words_source", 8}, {"import_report_words", 6}}},
      {"import_report_headings", {{"import_report_plain_used", 2}}}};
  // The comparison is exact, so an extra section or another order would fail too.
  EXPECT_EQ(report, expected);

  // Without counts, all the losses known for the kind are listed.
  EXPECT_EQ(lossesInFile("odt", nullptr).size(), 3u);
  LossCounts counts{{"loss_images", 2}, {"loss_comments", 0}, {"loss_body_formatting", 5}};
  // A zero count is dropped, and so is loss_body_formatting in spite of its 5: a nonzero count
  // alone does not list a loss.
  EXPECT_EQ(lossesInFile("odt", &counts), (std::vector<FileLoss>{{"loss_images", 2}}));
  EXPECT_EQ(knownLosses("nope").status().message(), "unknown import kind: nope");
  // The key is picked by the status message, so rewording "not a docx" in a reader would change
  // what the user is told.
  EXPECT_EQ(describeImportFailure("  ", Status::corruption("not a docx")).key,
            "import_failed_not_docx");
  EXPECT_EQ(describeImportFailure("  ", Status::corruption("x")).file, "?");
}

// A dropped TextBundle loses the pictures its text shows, and no others.
TEST(Preview, ATextBundleLosesOnlyThePicturesItShows) {
  struct Case {
    std::string text;
    std::vector<FileLoss> losses;
  };
  for (const Case& c :
       std::vector<Case>{{"Only words.", {}},
                         {"A ![x](assets/x.png) and ![y](assets/y.jpg).", {{"loss_images", 2}}}}) {
    // No asset files are in the drop, so the 2 can only come from the links in the text.
    ReadResult read = readDrop(
        {{"Story.textbundle/text.md", c.text}, {"Story.textbundle/info.json", "{}"}}, context);
    ASSERT_TRUE(read.isOk() && *read) << c.text;
    auto preview = previewImport(**read);
    ASSERT_TRUE(preview.isOk());
    EXPECT_EQ(preview->fileLosses, c.losses) << c.text;
  }
}

// A reader's footnotes are counted in the report as carried; a writer's own
// Markdown notes are not.
TEST(Preview, ReportsTheFootnotesAReaderCarried) {
  struct Case {
    std::string name, text;
    std::int64_t carried;
  };
  // The HTML marks one note with epub:type and the other with role; both have to be recognised to
  // reach 2.
  for (const Case& c :
       std::vector<Case>{{"n.html",
                          "<p>a<a epub:type=\"noteref\" href=\"#n\">1</a> b<a role=\"doc-noteref\" "
                          "href=\"#m\">2</a></p><aside epub:type=\"footnote\" id=\"n\">x</aside>"
                          "<aside role=\"doc-footnote\" id=\"m\">y</aside>",
                          2},
                         {"n.md", "a[^1]\n\n[^1]: x\n", 0}}) {
    ReadResult read = recognizeFile(c.name, c.text, context);
    ASSERT_TRUE(read.isOk() && *read) << c.name;
    auto preview = previewImport(**read);
    ASSERT_TRUE(preview.isOk());
    EXPECT_EQ(reportCounters(**read, *preview, preview->wordCount, 0).footnotesCarried, c.carried)
        << c.name;
  }
}

}  // namespace
}  // namespace velisk::import
