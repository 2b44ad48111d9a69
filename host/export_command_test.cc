// `velisk export` end to end on box files made through the model: where the
// file goes, the exit codes, the password, and that the box is never written.
#include "host/export_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "export/protect.h"
#include "store/box_store.h"
#include "store/data_folder.h"
#include "store/save_status.h"
#include "store/timers.h"

namespace velisk::host {
namespace {

namespace fs = std::filesystem;

// Drives the whole command in memory and checks it by its exit code, its two output streams and
// the files it leaves. The fixture gives each test a temporary folder and a map that stands for
// the environment, with HOME inside that folder, so deliveries never reach the real home. Tests
// build boxes through the model and the store, pass arguments to run, and read the results back as
// raw bytes. Several compare the box before and after, since an export must leave it unchanged.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExportCommandTest : public ::testing::Test {
 protected:
  // The ASSERT macros return from the function they stand in, which a constructor does not allow,
  // so the folder is made here.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velisk-export-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Only "home" is created. "Downloads" is left out on purpose of the setup, so tests can see
    // whether a run made it.
    env_["HOME"] = (dir_ / "home").string();
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A box file holding "My Novel": one chapter with two scenes.
  std::string makeBox() {
    auto model = model::ProjectModel::create();
    (void)model->setTitle(model->rootId(), "My Novel");
    // The scene "Station" carries both *down* and %%check%%. The expected Markdown in the tests
    // keeps the first and lacks the second, so one box covers both.
    std::string chapter = *model->addFolder(model->rootId(), "Arrival");
    (void)model->addDoc(chapter, "Station", u"She stepped *down*. %%check%%");
    (void)model->addDoc(chapter, "Hotel", u"The room was small.");
    auto files = store::newPosixFileSystem();
    store::TimerQueue timers;
    store::SaveStatusBoard status;
    const std::string path = (dir_ / "novel.tavlo").string();
    store::DesktopBoxStore boxes(files.get(), path, &timers, &status);
    // ASSERT cannot be used in a function that returns a value, so a failed save is recorded here
    // and the test goes on.
    EXPECT_TRUE(boxes.saveAs(*model, path).isOk());
    return path;
  }

  struct Run {
    int code;
    std::string out, err;
  };
  // Answers the exit code with the full text of both streams. `input` stands for standard input
  // and is empty by default, so a run that asks for a password without being given one fails at
  // once and does not wait.
  Run run(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    // Looks only in env_, so the variables of the process running the tests cannot change a
    // result.
    auto lookup = [this](std::string_view name) -> std::optional<std::string> {
      auto it = env_.find(std::string(name));
      return it == env_.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    int code = runExport(args, in, out, err, lookup);
    return {code, out.str(), err.str()};
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(ExportCommandTest, DeliversIntoDownloadsWithoutReplacing) {
  const std::string box = makeBox();
  const std::string before = readAll(box);
  const fs::path downloads = dir_ / "home" / "Downloads";
  Run first = run({"manuscript-md", "--box", box});
  ASSERT_EQ(first.code, 0) << first.err;
  // The title "My Novel" becomes the file name "my-novel.md", in a folder that did not exist
  // before this run.
  EXPECT_EQ(first.out, (downloads / "my-novel.md").string() + "\n");
  EXPECT_EQ(readAll(downloads / "my-novel.md"),
            "# Arrival\n\n## Station\n\nShe stepped *down*.\n\n## Hotel\n\nThe room was small.\n");
  // The same export again finds its name taken and answers "my-novel (1).md", and the printed path
  // must show the number.
  Run second = run({"manuscript-md", "--box", box});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, (downloads / "my-novel (1).md").string() + "\n");
  EXPECT_EQ(readAll(box), before) << "the export wrote to the box";
}

TEST_F(ExportCommandTest, OutputFileScopeAndKinds) {
  const std::string box = makeBox();
  // Each kind gets its own output path, so one result cannot hide a failure to write another.
  for (std::string kind :
       {"continuous-md", "web-html", "outline", "synopses", "archive", "print"}) {
    const std::string out = (dir_ / ("out-" + kind)).string();
    Run r = run({kind, "--box", box, "-o", out});
    EXPECT_EQ(r.code, 0) << kind << ": " << r.err;
    EXPECT_EQ(r.out, out + "\n");
    EXPECT_FALSE(readAll(out).empty()) << kind;
  }
  // rfind with position 0 can match only at the start, which makes it a prefix test. The prefixes
  // are those of an HTML page, a ZIP archive and a PDF.
  EXPECT_EQ(readAll(dir_ / "out-web-html").rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(readAll(dir_ / "out-archive").rfind("PK\x03\x04", 0), 0u);
  EXPECT_EQ(readAll(dir_ / "out-print").rfind("%PDF-", 0), 0u);
  // The relative path "x" is never created: making the file fails on the unknown scope before
  // writeOut is reached.
  Run unknownScope = run({"manuscript-md", "--box", box, "--scope", "nope", "-o", "x"});
  EXPECT_EQ(unknownScope.code, 1);
  EXPECT_NE(unknownScope.err.find("unknown folder: nope"), std::string::npos);
}

TEST_F(ExportCommandTest, ProtectedReadsThePasswordFromAFileOrStdin) {
  const std::string box = makeBox();
  std::ofstream(dir_ / "pw") << "a long enough password\n";
  Run fromFile = run({"protected", "--box", box, "--password-file", (dir_ / "pw").string(), "-o",
                      (dir_ / "a.md.enc").string()});
  ASSERT_EQ(fromFile.code, 0) << fromFile.err;
  // A password that is strong enough gives no warning, so the error stream must be completely
  // empty.
  EXPECT_TRUE(fromFile.err.empty()) << fromFile.err;
  const std::string plain =
      "# Arrival\n\n## Station\n\nShe stepped *down*.\n\n## Hotel\n\nThe room was small.\n";
  // The protected file is exactly as long as its plain Markdown plus a fixed overhead, so the
  // length shows that the whole text went in without reading it back.
  EXPECT_EQ(readAll(dir_ / "a.md.enc").size(), plain.size() + exporter::kProtectOverheadBytes);

  // A five-character password draws the warning, yet the run exits with 0 and delivers the file.
  Run fromStdin = run({"protected", "--box", box}, "short\n");
  ASSERT_EQ(fromStdin.code, 0) << fromStdin.err;
  EXPECT_NE(fromStdin.err.find("weak password (short)"), std::string::npos);
  EXPECT_EQ(fromStdin.out, (dir_ / "home" / "Downloads" / "my-novel.md.enc").string() + "\n");

  // With no input at all the password is empty, which is a failure (1) and not a usage error (2).
  Run none = run({"protected", "--box", box}, "");
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no password"), std::string::npos);
}

TEST_F(ExportCommandTest, EmptyBookExitsTwoAndWritesNothing) {
  const fs::path data = dir_ / "data";
  // The data folder exists but holds no box, so openBox answers an empty project without touching
  // the disk.
  fs::create_directories(data);
  Run r = run({"manuscript-md", "--data-dir", data.string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "velisk export: this file will be empty — nothing to export in this scope yet\n");
  EXPECT_TRUE(fs::is_empty(data)) << "the export made a box";
  // The run stops before writeOut, so not even the download folder is created.
  EXPECT_FALSE(fs::exists(dir_ / "home" / "Downloads"));
}

// The data folder's box is its snapshot and the journal records after it: an
// edit saved as a journal record is in the export, and both files stay as
// they were.
TEST_F(ExportCommandTest, DataFolderBoxIncludesItsJournal) {
  const fs::path data = dir_ / "data";
  auto files = store::newPosixFileSystem();
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  ASSERT_TRUE(files->makeFolders((data / "tavlo").string()).isOk());
  const std::string boxPath = store::defaultBoxPath(data.string());
  {
    // The inner block ends the store's life before the files are read and exported, so the command
    // works only from what is on disk.
    store::DesktopBoxStore boxes(files.get(), boxPath, &timers, &status);
    auto model = model::ProjectModel::create();
    (void)model->setTitle(model->rootId(), "Journal Book");
    std::string scene = *model->addDoc(model->rootId(), "Only", u"First words.");
    ASSERT_TRUE(boxes.save(*model).isOk());  // the first write: a snapshot
    ASSERT_TRUE(model->setContent(scene, u"Words from the journal.").isOk());
    ASSERT_TRUE(boxes.save(*model).isOk());  // then a journal record
    // Proves that the second save went to the journal. If it had rewritten the snapshot, the
    // export below could pass without the journal being read.
    ASSERT_GT(boxes.journalIncrements(), 0u);
  }
  const std::string snapshot = readAll(boxPath), journal = readAll(boxPath + ".journal");
  const std::string out = (dir_ / "journal.md").string();
  Run r = run({"manuscript-md", "--data-dir", data.string(), "-o", out});
  ASSERT_EQ(r.code, 0) << r.err;
  // The title shows no "First words.", the text in the snapshot; the expected sentence exists only
  // in the journal record.
  EXPECT_EQ(readAll(out), "# Only\n\nWords from the journal.\n");
  EXPECT_EQ(readAll(boxPath), snapshot);
  EXPECT_EQ(readAll(boxPath + ".journal"), journal);
}

TEST_F(ExportCommandTest, ACheckpointExportsTheVersion) {
  auto model = model::ProjectModel::create();
  (void)model->setTitle(model->rootId(), "My Novel");
  std::string scene = *model->addDoc(model->rootId(), "Only", u"Then.");
  // The time is in milliseconds since 1970 and falls on midnight UTC of 1 January 2026, which
  // appears as "2026-01-01" in the file name below, followed by the checkpoint's label.
  const std::string id = *model->markCheckpoint("Draft one", 1767225600000.0);
  (void)model->setContent(scene, u"Now.");
  auto files = store::newPosixFileSystem();
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  const std::string path = (dir_ / "v.tavlo").string();
  store::DesktopBoxStore boxes(files.get(), path, &timers, &status);
  ASSERT_TRUE(boxes.saveAs(*model, path).isOk());
  Run r = run({"manuscript-md", "--box", path, "--checkpoint", id});
  ASSERT_EQ(r.code, 0) << r.err;
  const fs::path file = dir_ / "home" / "Downloads" / "my-novel-2026-01-01-draft-one.md";
  EXPECT_EQ(r.out, file.string() + "\n");
  // The box itself now holds "Now.", so "Then." can only come from the version at the checkpoint.
  EXPECT_EQ(readAll(file), "# Only\n\nThen.\n");
  EXPECT_EQ(run({"manuscript-md", "--box", path, "--checkpoint", "cp-gone"}).code, 1);
}

TEST_F(ExportCommandTest, UsageErrorsAndFailures) {
  // These three fail while the arguments are parsed, before a box is opened, so "a" and "b" need
  // not exist.
  EXPECT_EQ(run({}).code, 2);
  EXPECT_EQ(run({"manuscript-md", "--frob"}).code, 2);
  EXPECT_EQ(run({"manuscript-md", "--box", "a", "--data-dir", "b"}).code, 2);
  const std::string box = makeBox();
  // An unknown kind passes the parser and fails only when the file is made, so it exits with 1,
  // and it needs a real box to get that far.
  Run unknown = run({"printer", "--box", box});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("unknown export: printer"), std::string::npos);
  Run missing = run({"manuscript-md", "--box", (dir_ / "none.tavlo").string()});
  EXPECT_EQ(missing.code, 1);
  // Opening must fail for a file that exists but is not a box, just as for the missing one above.
  std::ofstream(dir_ / "junk.tavlo") << "not a box";
  EXPECT_EQ(run({"manuscript-md", "--box", (dir_ / "junk.tavlo").string()}).code, 1);
}

}  // namespace
}  // namespace velisk::host
