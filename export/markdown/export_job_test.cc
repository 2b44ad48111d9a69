// Export jobs: every kind gives a named, typed file; empty books and unknown
// kinds fail as the command line reports them; an export never changes the
// box. And the tables of slugs and file names.
#include "export/export_job.h"

#include <gtest/gtest.h>

#include "export/file_names.h"
#include "export/markdown_writer.h"
#include "export/protect.h"
#include "export/slug.h"
#include "testing/fixture_box.h"

namespace velisk::exporter {
namespace {

TEST(ExportJobTest, EveryKindNamesAndTypesItsFile) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectPtr project = box.model->toProject();
  // Noted before the exports and compared after the loop: a write to the model by one of them
  // would move the version.
  const crdt::Frontiers before = box.model->version();
  struct Case {
    std::string kind;
    std::optional<std::string> from;
    std::string name, type;
  };
  // The names show which kinds use the scope. "continuous-md" and "protected" carry the folder's
  // slug, while "archive" is given part1 and still takes the bare book name.
  const Case cases[] = {
      {"manuscript-md", {}, "my-novel.md", std::string(kTypeMarkdown)},
      {"continuous-md", box.part1, "my-novel — part-1.md", std::string(kTypeMarkdown)},
      {"web-html", {}, "my-novel.html", std::string(kTypeHtml)},
      {"outline", {}, "my-novel — plan.md", std::string(kTypeMarkdown)},
      {"synopses", {}, "my-novel — synopsis.md", std::string(kTypeMarkdown)},
      {"archive", box.part1, "my-novel.zip", std::string(kTypeZip)},
      {"protected", box.arrival, "my-novel — arrival.md.enc", std::string(kTypeProtected)},
  };
  for (const Case& c : cases) {
    // Filled by position: kind, scope, content, password. A field inserted among these in
    // ExportRequest would shift the values here and in the tests below.
    ExportRequest request{c.kind, c.from, "livre", "a long enough password"};
    Result<ExportFile> file = makeExportFile(*project, request);
    // ASSERT rather than EXPECT, since the lines after it dereference the result, which holds no
    // file when the export failed.
    ASSERT_TRUE(file.isOk()) << c.kind << ": " << file.status().message();
    EXPECT_EQ(file->name, c.name);
    EXPECT_EQ(file->type, c.type);
    EXPECT_FALSE(file->bytes.empty());
  }
  EXPECT_EQ(box.model->version(), before) << "an export wrote to the box";
}

TEST(ExportJobTest, ProtectedIsTheContinuousTextPlus44Bytes) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectPtr project = box.model->toProject();
  Result<ExportFile> file = makeExportFile(*project, {"protected", {}, "livre", "pw"});
  ASSERT_TRUE(file.isOk());
  // The size is compared instead of the bytes: the sealed text must be the continuous Markdown
  // plus a fixed overhead, which ties this test to both functions.
  EXPECT_EQ(file->bytes.size(), continuousMarkdown(*project).size() + kProtectOverheadBytes);
  // The same request with an empty password is refused, though the book has text.
  EXPECT_EQ(makeExportFile(*project, {"protected", {}, "livre", ""}).status().code(),
            StatusCode::kInvalidArgument);
}

TEST(ExportJobTest, WebHtmlIsAWholePageWithItsCharset) {
  testing::FixtureBox box = testing::makeFixtureBox();
  Result<ExportFile> file = makeExportFile(*box.model->toProject(), {"web-html"});
  ASSERT_TRUE(file.isOk());
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the page begins with this text. The charset has to come ahead of the title, which may hold
  // letters outside ASCII.
  EXPECT_EQ(
      file->bytes.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0),
      0u);
  // The scene's title at level 2 shows that the compiled fragment really sits inside the page.
  EXPECT_NE(file->bytes.find("<h2>The station</h2>"), std::string::npos);
}

TEST(ExportJobTest, EmptyBookUnknownKindAndScope) {
  auto empty = model::ProjectModel::create();
  model::ProjectPtr project = empty->toProject();
  // These kinds find the empty book in different ways: by blocks, by the lone newline, by archive
  // paths or by the message of the print writer. The loop holds them to one code and one message.
  for (std::string kind : {"manuscript-md", "continuous-md", "web-html", "outline", "synopses",
                           "archive", "protected", "print"}) {
    // The password is needed by "protected" alone. Without it that kind would stop at "no
    // password" and never reach the test for emptiness.
    Status failed = makeExportFile(*project, {kind, {}, "livre", "pw"}).status();
    EXPECT_EQ(failed.code(), StatusCode::kInvalidArgument) << kind;
    EXPECT_EQ(failed.message(), kEmptyExport) << kind;
  }
  testing::FixtureBox box = testing::makeFixtureBox();
  // A kind must match in full: "printer" is not taken for "print".
  EXPECT_EQ(makeExportFile(*box.model->toProject(), {"printer"}).status().code(),
            StatusCode::kNotFound);
  EXPECT_EQ(makeExportFile(*box.model->toProject(), {"nonsense"}).status().code(),
            StatusCode::kNotFound);
  // Here the kind is valid and the scope is not, so the failure comes from scopeFolder.
  EXPECT_EQ(
      makeExportFile(*box.model->toProject(), {"manuscript-md", "no-such-node"}).status().code(),
      StatusCode::kNotFound);
  // A scene stands for the chapter holding it.
  Result<ExportFile> chapter =
      makeExportFile(*box.model->toProject(), {"manuscript-md", box.station});
  // The station scene gives a file named after its chapter, "arrival", and not after itself.
  ASSERT_TRUE(chapter.isOk());
  EXPECT_EQ(chapter->name, "my-novel — arrival.md");
}

// Control characters, lone surrogates, quotes, markup characters and
// right-to-left marks in the title, the author and the text: every file is
// valid UTF-8 and the web page holds no markup of the writer's.
TEST(ExportJobTest, HostileTextInEveryKind) {
  auto m = model::ProjectModel::create();
  // The same string serves as book title, author, chapter title and scene title, so it reaches
  // file names, headings, the page title and the author attribute.
  const std::string hostile = "Bad \"<b>&\" \u202Eevil\u200F \x01\x7F end";
  (void)m->setTitle(m->rootId(), hostile);
  model::MetaPatch author;
  author.author = std::optional<std::string>(hostile);
  (void)m->setMeta(m->rootId(), author);
  std::string chapter = *m->addFolder(m->rootId(), hostile);
  std::string scene =
      *m->addDoc(chapter, hostile, u"<script>alert(1)</script> & \"q\" \xD800 \u202E\x01 *it*");
  // The synopsis brings its own tag and control character, which the loop meets when it asks for
  // the content "synopsis".
  model::MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("<i>plan</i> \x02");
  (void)m->setMeta(scene, synopsis);
  model::ProjectPtr project = m->toProject();
  // Loops over exportKinds() itself, so a kind added to that list is covered here without a new
  // row, and a listed kind that makeExportFile cannot build fails.
  for (std::string_view kind : exportKinds()) {
    for (std::string content : {"livre", "synopsis"}) {
      Result<ExportFile> file = makeExportFile(*project, {std::string(kind), {}, content, "pw"});
      ASSERT_TRUE(file.isOk()) << kind << ": " << file.status().message();
      // The slug keeps letters only: quotes, tags, marks and control characters fold into single
      // hyphens. Only the start is compared, because a suffix such as " — plan" and the extension
      // follow.
      EXPECT_EQ(file->name.rfind("bad-b-evil-end", 0), 0u) << file->name;
      // Binary files: their own tests read the hostile text back.
      if (kind == "archive" || kind == "protected" || kind.ends_with("docx") ||
          kind == "book-epub" || kind == "print")
        continue;
      // Decoding replaces invalid bytes with U+FFFD, so text that comes back identical from the
      // round trip was valid UTF-8 already.
      EXPECT_EQ(model::utf16ToUtf8(model::utf8ToUtf16(file->bytes)), file->bytes) << kind;
      // The checks below do not apply to Markdown, which carries the writer's angle brackets as
      // they are.
      if (kind != "web-html") continue;
      // These tags can come only from the hostile strings: the page marks italics with "em" and
      // has no script of its own.
      EXPECT_EQ(file->bytes.find("<script>"), std::string::npos);
      EXPECT_EQ(file->bytes.find("<b>"), std::string::npos);
      EXPECT_EQ(file->bytes.find("<i>"), std::string::npos);
      EXPECT_EQ(file->bytes.find('\x01'), std::string::npos);
      // Traces one line through the writer: the lone surrogate and \x01 each become U+FFFD, the
      // right-to-left mark stays, quotes are left alone outside attributes, and *it* turns into an
      // em element.
      EXPECT_NE(
          file->bytes.find(
              "&lt;script&gt;alert(1)&lt;/script&gt; &amp; \"q\" \uFFFD \u202E\uFFFD <em>it</em>"),
          std::string::npos);
    }
  }
}

TEST(ExportJobTest, SelectionTakesTheBookNameAndTheCheckedScenes) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectModel& m = *box.model;
  // Checked out of order, and a scene left out of compiles: the book's order,
  // and a hand-picked scene always comes out.
  ExportRequest request{"manuscript-md", box.part1, "plan", "", {box.epilogue, box.question}};
  Result<ExportFile> file = makeExportFile(*m.toProject(), request);
  ASSERT_TRUE(file.isOk()) << file.status().message();
  EXPECT_EQ(file->name, "my-novel.md");
  // The book's order puts the question first although it was checked second, and its chapter Part
  // 1 gets no heading.
  EXPECT_EQ(file->bytes, "## ?\n\n# Epilogue\n\nThe end.\n");
  request.kind = "synopses";
  file = makeExportFile(*m.toProject(), request);
  ASSERT_TRUE(file.isOk());
  // Unlike the manuscript, the synopsis list brings back the chapter holding a kept scene, hence
  // "# Part 1". The question has neither synopsis nor first sentence to show, so its title stands
  // alone.
  EXPECT_EQ(file->bytes, "# Part 1\n\n## ?\n\n# Epilogue\n\n_(first sentence)_ The end.\n");
  for (std::string kind : {"protected", "outline"}) {
    request.kind = kind;
    EXPECT_EQ(makeExportFile(*m.toProject(), request).status().code(), StatusCode::kInvalidArgument)
        << kind;
  }
}

TEST(ExportJobTest, AVersionIsTheBoxAsItWasUnderItsOwnName) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectModel& m = *box.model;
  const double at = 1767225600000.0;  // 2026-01-01 UTC
  const std::string id = *m.markCheckpoint("First draft", at);
  // The edit comes after the checkpoint, so the past and present texts differ and the checks below
  // can tell which one was exported.
  ASSERT_TRUE(m.setContent(box.epilogue, u"A new ending.").isOk());
  std::optional<model::CheckpointRecord> record;  // a copy: the list changes below
  for (const model::CheckpointRecord& c : m.listCheckpoints())
    if (c.id == id) record = c;
  ASSERT_TRUE(record.has_value());
  Result<model::ProjectPtr> past = m.projectAt(id);
  ASSERT_TRUE(past.isOk());
  Result<ExportFile> file = makeVersionFile(**past, *record, {"web-html"});
  ASSERT_TRUE(file.isOk()) << file.status().message();
  // Book slug, UTC date of the checkpoint, then the slug of its label.
  EXPECT_EQ(file->name, "my-novel-2026-01-01-first-draft.html");
  // Both checks are needed: the old ending must be present and the new one absent.
  EXPECT_NE(file->bytes.find("<p>The end.</p>"), std::string::npos);
  EXPECT_EQ(file->bytes.find("A new ending."), std::string::npos);
  EXPECT_EQ(makeVersionFile(**past, *record, {"archive"}).status().code(),
            StatusCode::kInvalidArgument);
}

TEST(ExportJobTest, TheSynopsisListSpeaksTheInterfaceLanguage) {
  testing::FixtureBox box = testing::makeFixtureBox();
  ExportRequest request{"synopses"};
  request.language = "fr";
  Result<ExportFile> file = makeExportFile(*box.model->toProject(), request);
  ASSERT_TRUE(file.isOk());
  EXPECT_NE(file->bytes.find("## sans titre\n\n_(première phrase)_ No title here"),
            std::string::npos)
      << file->bytes;
  // A code without a catalogue falls back to English instead of failing.
  request.language = "xx";
  EXPECT_NE(makeExportFile(*box.model->toProject(), request)->bytes.find("_(first sentence)_"),
            std::string::npos);
}

TEST(FileNameTest, SlugsTable) {
  // "Con" and "lpt9" are device names reserved by Windows, so they get a suffix. Accented letters
  // lose their accents, "Œ" is dropped, runs of spaces become one hyphen, and a title with nothing
  // left becomes "untitled".
  const std::pair<std::string, std::string> cases[] = {
      {"Con", "con-manuscrit"}, {"Été à Paris", "ete-a-paris"}, {"Œuvre", "uvre"},
      {"***", "untitled"},      {"lpt9", "lpt9-manuscrit"},     {"My  Novel!", "my-novel"},
  };
  for (const auto& [title, slug] : cases) EXPECT_EQ(slugOf(title), slug) << title;
}

TEST(FileNameTest, BookScopedAndVersionNames) {
  auto m = model::ProjectModel::create();
  EXPECT_EQ(exporter::bookSlug(*m->toProject()), "untitled");  // "Manuscript" counts as no title
  (void)m->setTitle(m->rootId(), "  My Novel ");
  std::string chapter = *m->addFolder(m->rootId(), "Chapter 3");
  model::ProjectPtr project = m->toProject();
  EXPECT_EQ(scopedStem(*project, std::nullopt), "my-novel");
  // The root as scope names the same file as no scope at all.
  EXPECT_EQ(scopedStem(*project, project->rootId), "my-novel");
  EXPECT_EQ(scopedStem(*project, chapter) + ".docx", "my-novel — chapter-3.docx");
  model::CheckpointRecord checkpoint;
  // One hour past midnight UTC. In a time zone west of Greenwich the local date would still be 31
  // December, so the test there also shows that the name uses UTC.
  checkpoint.at = 1767225600000.0 + 3600e3;  // 2026-01-01 01:00 UTC
  checkpoint.label = "Before the cut!";
  EXPECT_EQ(versionName(*project, checkpoint, "md"), "my-novel-2026-01-01-before-the-cut.md");
  // A label of spaces must leave no trailing hyphen after the date.
  checkpoint.label = "  ";
  EXPECT_EQ(versionName(*project, checkpoint, "epub"), "my-novel-2026-01-01.epub");
}

}  // namespace
}  // namespace velisk::exporter
