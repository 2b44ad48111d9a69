#include "host/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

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

TEST(CommandLine, CompilePrintsTheBookAndWritesNothing) {
  DataFolder data;
  CliRun none = run({"compile", "--data-dir", data.path});
  EXPECT_EQ(none.code, 1);  // no box yet: nothing is created
  EXPECT_FALSE(std::filesystem::exists(data.path + "/tavlo"));
  ASSERT_EQ(run({"check", "--data-dir", data.path}).code, 0);
  const std::string file = data.path + "/tavlo/project.tavlo";
  auto before = std::filesystem::last_write_time(file);
  auto size = std::filesystem::file_size(file);
  CliRun text = run({"compile", "--data-dir", data.path, "--preset", "book-epub"});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("title: Untitled\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("identifier: urn:tavlo:untitled-"), std::string::npos);
  EXPECT_NE(text.out.find("issue: no_prose"), std::string::npos);
  CliRun json = run({"compile", "--box", file, "--json"});
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("\"preset\": \"manuscript-docx\""), std::string::npos);
  EXPECT_EQ(std::filesystem::last_write_time(file), before);
  EXPECT_EQ(std::filesystem::file_size(file), size);
  EXPECT_EQ(run({"compile", "--box", file, "--preset", "nope"}).code, 1);
  EXPECT_EQ(run({"compile", "--box", file, "--scope", "x@1"}).code, 1);
  EXPECT_EQ(run({"compile", "--box", file, "--data-dir", data.path}).code, 2);
  EXPECT_EQ(run({"compile", "--json", "extra"}).code, 2);
}

}  // namespace
}  // namespace velisk::host
