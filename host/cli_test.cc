#include "host/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/core_session.h"
#include "host/version.h"

namespace velisk::host {
namespace {

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

CliRun run(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = runCommandLine(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(CommandLine, VersionPrintsTheBuildVersion) {
  CliRun r = run({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string("velisk ") + kVersion + "\n");
}

TEST(CommandLine, UnknownCommandFailsWithUsage) {
  CliRun r = run({"frobnicate"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown command: frobnicate"), std::string::npos);
  EXPECT_NE(r.err.find("usage: velisk"), std::string::npos);
}

// A temporary data folder, removed with its content.
struct DataFolder {
  DataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velisk-cli-XXXXXX").string();
    path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~DataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

TEST(CommandLine, CheckOpensTheDefaultBoxAndPrintsItsFigures) {
  DataFolder data;
  ASSERT_FALSE(data.path.empty());
  const std::string figures = "title: (none)\nchapters: 1\nscenes: 1\nwords: 0\n";
  CliRun first = run({"check", "--data-dir", data.path});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "box: " + data.path + "/tavlo/project.tavlo\n" + figures +
                           "open: new box\nsave: saved\n");
  CliRun again = run({"check", "--data-dir", data.path});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find(figures + "open: opened\nsave: saved\n"), std::string::npos);

  const std::string file = data.path + "/tavlo/project.tavlo";
  CliRun byPath = run({"check", file});
  EXPECT_EQ(byPath.code, 0) << byPath.err;
  EXPECT_EQ(byPath.out, "file: " + file + "\n" + figures + "open: opened\n");
}

TEST(CommandLine, CheckFailsOnAMissingFileAndUnknownArguments) {
  DataFolder data;
  CliRun missing = run({"check", data.path + "/absent.tavlo"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
  CliRun unknown = run({"check", "--frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unexpected argument: --frobnicate"), std::string::npos);
}

// A box made by the application, which writes today's backup as it opens it.
TEST(CommandLine, BackupKeepsTodaysUnlessForcedAndListsThem) {
  DataFolder data;
  CliRun none = run({"backup", "--data-dir", data.path});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no box in"), std::string::npos) << none.err;
  {
    std::ostringstream warnings;
    auto session = CoreSession::open(data.path, warnings);
    ASSERT_TRUE(session.isOk()) << session.status().toString();
    (*session)->stop();
  }
  CliRun kept = run({"backup", "--data-dir", data.path});
  EXPECT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(kept.out.rfind("kept: " + data.path + "/backups/velisk-backup-", 0), 0u) << kept.out;
  CliRun forced = run({"backup", "--data-dir", data.path, "--force"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(forced.out.rfind("written: ", 0), 0u) << forced.out;
  CliRun listed = run({"backup", "--data-dir", data.path, "--list"});
  EXPECT_EQ(listed.out, forced.out.substr(9));
  std::string archive = listed.out.substr(0, listed.out.size() - 1);
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq '" + archive + "' >/dev/null").c_str()), 0) << archive;
  }
  EXPECT_EQ(run({"backup", "--data-dir"}).code, 2);
}

}  // namespace
}  // namespace velisk::host
