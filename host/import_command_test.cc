// `velisk import`: preview, Markdown, placing, the duplicate check and the
// exit codes.
#include "host/import_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_test_util.h"

namespace velisk::host {
namespace {

namespace fs = std::filesystem;

// Runs the whole command through runCli() on files written below the test's data_ folder, then
// checks exit codes, JSON and messages. The first test previews, prints and imports one text and
// then imports it again, so its steps depend on their order. The second provokes one failure at a
// time.
class ImportCommand : public CliTest {
 protected:
  // The name may contain folders, which are created first. Binary mode keeps the bytes exactly as
  // given.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = data_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(ImportCommand, PreviewsPrintsMarkdownAndPlaces) {
  std::string novel =
      write("my_novel.txt", "Title page.\n\nChapter 1\n\nOne.\n\nChapter 2\n\nTwo.\n");
  CliRun preview = runCli({"import", novel, "--preview", "--json"});
  ASSERT_EQ(preview.code, 0) << preview.err;
  nlohmann::json p = nlohmann::json::parse(preview.out);
  EXPECT_EQ(p["kind"], "markdown");
  EXPECT_EQ(p["source"], "markdown");
  EXPECT_EQ(p["name"], "My novel");
  // The text before the first chapter becomes a doc too, which makes three docs from two headings.
  EXPECT_EQ(p["docCount"], 3);
  EXPECT_EQ(p["plainHeadings"], 2);
  EXPECT_EQ(p["titles"].size(), 3u);

  CliRun markdown = runCli({"import", novel, "--markdown"});
  EXPECT_EQ(markdown.code, 0);
  EXPECT_NE(markdown.out.find("# Chapter 2\n\nTwo.\n"), std::string::npos) << markdown.out;

  std::string data = data_ + "/data";
  CliRun placed = runCli({"import", novel, "--data-dir", data});
  ASSERT_EQ(placed.code, 0) << placed.err;
  EXPECT_NE(placed.out.find("imported: My novel"), std::string::npos) << placed.out;
  CliRun again = runCli({"import", novel, "--data-dir", data});
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.err.find("import skipped: My novel"), std::string::npos) << again.err;
  CliRun check = runCli({"check", "--data-dir", data});
  // "Title page." gives two words and the chapters one each. A second copy would have doubled the
  // total.
  EXPECT_NE(check.out.find("words: 4"), std::string::npos) << check.out;
}

TEST_F(ImportCommand, ExitCodesSayWhatWentWrong) {
  // The length is passed because the text starts with a NUL and would otherwise be taken as empty.
  EXPECT_EQ(runCli({"import", write("blob", std::string("\0\1\2\3", 4)), "--preview"}).code, 2);
  EXPECT_EQ(runCli({"import", write("old.doc", "x"), "--preview"}).code, 3);
  CliRun missing = runCli({"import", data_ + "/missing.txt", "--preview"});
  EXPECT_EQ(missing.code, 4);
  EXPECT_NE(missing.err.find("import_failed_unknown"), std::string::npos) << missing.err;
  std::string deep = data_ + "/deep";
  for (int i = 0; i < 40; ++i) deep += "/d";
  // write() puts data_ in front again, so that part is cut off here.
  write(deep.substr(data_.size() + 1) + "/x.md", "x");
  CliRun tooDeep = runCli({"import", data_ + "/deep", "--preview"});
  EXPECT_EQ(tooDeep.code, 4);
  EXPECT_NE(tooDeep.err.find("import_failed_too_large"), std::string::npos) << tooDeep.err;
  EXPECT_EQ(runCli({"import"}).code, 1);
  // Arguments are checked before paths are read, so the missing "x" does not turn this into a 4.
  EXPECT_EQ(runCli({"import", "x", "--frob"}).code, 1);
}

}  // namespace
}  // namespace velisk::host
