/*
 * Runs whole command lines in-process and checks the exit code, both output streams and what is
 * left on disk, for the version, check, compile and backup commands. Each test that needs a box
 * makes it in its own temporary folder, through the application's store or a full session, and
 * closes it before the command reads it. Exit code 1 stands for a command that could not do its
 * work and 2 for a command line that is wrong. Write times and absent folders show that check and
 * compile leave the disk alone.
 */
#include "host/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_test_util.h"
#include "host/core_session.h"
#include "host/version.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

TEST(CommandLine, VersionPrintsTheBuildVersion) {
  CliRun r = runCli({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string("velisk ") + kVersion + "\n");
}

TEST(CommandLine, UnknownCommandFailsWithUsage) {
  CliRun r = runCli({"frobnicate"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown command: frobnicate"), std::string::npos);
  EXPECT_NE(r.err.find("usage: velisk"), std::string::npos);
}

// The box the application makes at its first start.
void makeBox(const std::string& dataFolder) {
  auto fs = store::newPosixFileSystem();
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  ASSERT_TRUE(fs->makeFolders(dataFolder).isOk());
  store::DesktopBoxStore boxes(fs.get(), store::defaultBoxPath(dataFolder), &timers, &status);
  store::ActiveBoxEnv env;
  env.store = &boxes;
  auto box = store::ActiveBox::start(std::move(env));
  ASSERT_TRUE(box.isOk());
  // The box has to be closed before a command reads its file.
  ASSERT_TRUE((*box)->close().isOk());
}

TEST(CommandLine, CheckReadsTheDefaultBoxAndPrintsItsFigures) {
  TempFolder data;
  ASSERT_FALSE(data.path.empty());
  const std::string figures = "title: (none)\nchapters: 1\nscenes: 1\nwords: 0\n";
  makeBox(data.path);
  const std::string file = data.path + "/tavlo/project.tavlo";
  // Taken before the check and compared after it: an unchanged time shows that the file was not
  // written.
  const auto written = std::filesystem::last_write_time(file);
  CliRun first = runCli({"check", "--data-dir", data.path});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "box: " + file + "\n" + figures + "open: opened\n");
  EXPECT_EQ(std::filesystem::last_write_time(file), written);

  // The same box by its path gives the same figures; only the first line differs, "file:" in place
  // of "box:".
  CliRun byPath = runCli({"check", file});
  EXPECT_EQ(byPath.code, 0) << byPath.err;
  EXPECT_EQ(byPath.out, "file: " + file + "\n" + figures + "open: opened\n");
}

TEST(CommandLine, CheckWritesNothingWhereThereIsNoBox) {
  TempFolder data;
  const std::string absent = data.path + "/nothing-here";
  CliRun none = runCli({"check", "--data-dir", absent});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no box in " + absent + "/tavlo"), std::string::npos) << none.err;
  // The folder named on the command line must not come into being through a check.
  EXPECT_FALSE(std::filesystem::exists(absent));

  // With a plain file where the folder `tavlo` should be, the system answers "Not a directory",
  // which must be reported as such and not as a missing box. The inner braces close the stream, so
  // the text is on disk before the command runs.
  std::filesystem::create_directories(data.path + "/d");
  { std::ofstream(data.path + "/d/tavlo") << "a file where the box folder goes"; }
  CliRun file = runCli({"check", "--data-dir", data.path + "/d"});
  EXPECT_EQ(file.code, 1);
  EXPECT_NE(file.err.find(data.path + "/d/tavlo"), std::string::npos) << file.err;
  EXPECT_NE(file.err.find("Not a directory"), std::string::npos) << file.err;

  // Here the path is right but the content is no box.
  std::filesystem::create_directories(data.path + "/e/tavlo");
  { std::ofstream(data.path + "/e/tavlo/project.tavlo") << "plain words"; }
  CliRun text = runCli({"check", "--data-dir", data.path + "/e"});
  EXPECT_EQ(text.code, 1);
  EXPECT_NE(text.err.find("not a Velisk box"), std::string::npos) << text.err;
  EXPECT_EQ(std::filesystem::directory_iterator(data.path + "/e/tavlo")->path().filename(),
            "project.tavlo");

  CliRun noValue = runCli({"check", "--data-dir"});
  EXPECT_EQ(noValue.code, 2);
  EXPECT_NE(noValue.err.find("--data-dir needs a folder"), std::string::npos) << noValue.err;
}

TEST(CommandLine, CheckFailsOnAMissingFileAndUnknownArguments) {
  TempFolder data;
  CliRun missing = runCli({"check", data.path + "/absent.tavlo"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
  CliRun unknown = runCli({"check", "--frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unexpected argument: --frobnicate"), std::string::npos);
}

TEST(CommandLine, CompilePrintsTheBookAndWritesNothing) {
  TempFolder data;
  CliRun none = runCli({"compile", "--data-dir", data.path});
  EXPECT_EQ(none.code, 1);  // no box yet: nothing is created
  EXPECT_FALSE(std::filesystem::exists(data.path + "/tavlo"));
  makeBox(data.path);
  const std::string file = data.path + "/tavlo/project.tavlo";
  auto before = std::filesystem::last_write_time(file);
  auto size = std::filesystem::file_size(file);
  // A box without a title or prose still compiles: the title falls back to Untitled, the lack of
  // prose is listed as an issue, and the exit code stays 0.
  CliRun text = runCli({"compile", "--data-dir", data.path, "--preset", "book-epub"});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("title: Untitled\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("identifier: urn:tavlo:untitled-"), std::string::npos);
  EXPECT_NE(text.out.find("issue: no_prose"), std::string::npos);
  // Without --preset, the preset is manuscript-docx.
  CliRun json = runCli({"compile", "--box", file, "--json"});
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("\"preset\": \"manuscript-docx\""), std::string::npos);
  EXPECT_EQ(std::filesystem::last_write_time(file), before);
  // The size is compared as well, since a write within one tick of the file clock would leave the
  // time as it was.
  EXPECT_EQ(std::filesystem::file_size(file), size);
  // An unknown preset or scope is found only against the box or the presets and gives 1. The two
  // lines after them, two sources at once and a stray argument, are wrong as command lines and
  // give 2.
  EXPECT_EQ(runCli({"compile", "--box", file, "--preset", "nope"}).code, 1);
  EXPECT_EQ(runCli({"compile", "--box", file, "--scope", "x@1"}).code, 1);
  EXPECT_EQ(runCli({"compile", "--box", file, "--data-dir", data.path}).code, 2);
  EXPECT_EQ(runCli({"compile", "--json", "extra"}).code, 2);
}

// A box made by the application, which writes today's backup as it opens it.
TEST(CommandLine, BackupKeepsTodaysUnlessForcedAndListsThem) {
  TempFolder data;
  CliRun none = runCli({"backup", "--data-dir", data.path});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no box in"), std::string::npos) << none.err;
  {
    // The block ends the session before the backup command opens the same folder.
    std::ostringstream warnings;
    auto session = CoreSession::open(data.path, warnings);
    ASSERT_TRUE(session.isOk()) << session.status().toString();
    ASSERT_TRUE((*session)->stop().isOk());
  }
  // The session has already written today's backup, so without --force the command keeps it and
  // names it.
  CliRun kept = runCli({"backup", "--data-dir", data.path});
  EXPECT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(kept.out.rfind("kept: " + data.path + "/backups/velisk-backup-", 0), 0u) << kept.out;
  CliRun forced = runCli({"backup", "--data-dir", data.path, "--force"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(forced.out.rfind("written: ", 0), 0u) << forced.out;
  CliRun listed = runCli({"backup", "--data-dir", data.path, "--list"});
  // "written: " has 9 characters, so what remains is the path and its newline. The listing must
  // equal it, so it holds that one backup.
  EXPECT_EQ(listed.out, forced.out.substr(9));
  std::string archive = listed.out.substr(0, listed.out.size() - 1);
  // The archive is tested with unzip only where that tool is installed; elsewhere this step is
  // left out.
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq '" + archive + "' >/dev/null").c_str()), 0) << archive;
  }
  EXPECT_EQ(runCli({"backup", "--data-dir"}).code, 2);
}

}  // namespace
}  // namespace velisk::host
