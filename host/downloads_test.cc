// save_to_downloads against a real temporary folder standing for the device.
#include "host/downloads.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/text_codec.h"

namespace velisk::host {
namespace {

namespace fs = std::filesystem;

// Runs saveToDownloads against a fresh temporary folder for each test, so the real open, write and
// permission rules apply. The fixture makes a base folder with "Download" inside it, and its
// environment lookup names that base as the external storage, which is how the code under test
// finds the folder. Tests prepare files with touch, save through the function, then compare the
// answer and what is on disk. The last test needs no folder and checks only how the path is put
// together.
class SaveToDownloadsTest : public ::testing::Test {
 protected:
  SaveToDownloadsTest() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer and not a
    // temporary string's c_str.
    std::string pattern = (fs::temp_directory_path() / "velisk-downloads-XXXXXX").string();
    base_ = mkdtemp(pattern.data());
    fs::create_directory(folder());
  }
  ~SaveToDownloadsTest() override {
    std::error_code ignored;
    // PermissionRefusalIsMarked takes the write permission away, and without it back the entries
    // of the folder could not be removed. The error_code overloads report failures through the
    // argument, since an exception must not leave a destructor.
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(base_, ignored);
  }
  fs::path folder() const { return base_ / "Download"; }
  store::EnvironmentLookup environment() const {
    // The lambda holds its own copy of the path, so the lookup does not depend on the fixture's
    // field.
    std::string base = base_.string();
    return [base](std::string_view name) -> std::optional<std::string> {
      if (name == kExternalStorageVariable) return base;
      return std::nullopt;
    };
  }
  // The text "old" differs from the "new bytes" being saved, so a replaced file would show in the
  // comparison.
  void touch(const std::string& name) { std::ofstream(folder() / name) << "old"; }
  std::string read(const std::string& name) {
    std::ifstream in(folder() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t fileCount() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder()), fs::directory_iterator()));
  }

  fs::path base_;
};

TEST_F(SaveToDownloadsTest, NamesAndCollisions) {
  struct Case {
    std::string filename;
    std::vector<std::string> existing;
    std::string written;
  };
  // The cases cover path parts being dropped, numbers being added, names with a leading dot or no
  // dot, and UTF-8 names kept byte for byte. With "report.docx" and "report (1).docx" taken, the
  // loop reaches i = 2 and answers "report (2).docx".
  const Case kCases[] = {
      {"report.docx", {}, "report.docx"},
      {"notes/../report.docx", {}, "report.docx"},
      {"/abs/dir/report.docx", {}, "report.docx"},
      {"dir/report.docx/", {}, "report.docx"},
      {"report.docx", {"report.docx", "report (1).docx"}, "report (2).docx"},
      {"archive.md.enc", {"archive.md.enc"}, "archive (1).md.enc"},
      {".hidden", {".hidden"}, ".hidden (1)"},
      {".hidden.txt", {".hidden.txt"}, ".hidden.txt (1)"},
      {"README", {"README"}, "README (1)"},
      {"d\xc3\xa9j\xc3\xa0 vu.txt", {}, "d\xc3\xa9j\xc3\xa0 vu.txt"},
  };
  for (const Case& c : kCases) {
    // Several cases write "report.docx", so a file left by the one before would push the next to a
    // numbered name.
    fs::remove_all(folder());
    fs::create_directory(folder());
    for (const std::string& name : c.existing) touch(name);
    Result<std::string> answer =
        saveToDownloads(c.filename, encodeBase64("new bytes"), environment());
    // Stops at the first failure, because the next line reads the answer's value, which exists
    // only on success.
    ASSERT_TRUE(answer) << c.filename << ": " << answer.status().message();
    EXPECT_EQ(*answer, c.written) << c.filename;
    EXPECT_EQ(read(c.written), "new bytes") << c.filename;
    for (const std::string& name : c.existing) EXPECT_EQ(read(name), "old") << c.filename;
  }
}

TEST_F(SaveToDownloadsTest, RefusalsWriteNothing) {
  struct Case {
    std::string filename;
    std::string data;
    std::string answer;
  };
  // "Zg=" has three characters where base64 needs groups of four. In "Zh==" the second character
  // sets a bit beyond the one byte it helps to encode; "Zg==" leaves those bits zero and is valid.
  // The length 22 is 19 characters of message plus the three of the name, given explicitly because
  // a plain literal would end at the NUL.
  const Case kCases[] = {
      {"a.txt", "Zg=", "unreadable bytes: invalid length 3"},
      {"a.txt", "Zh==", "unreadable bytes: trailing bits at offset 1"},
      {"", "Zg==", "invalid file name: "},
      {"/", "Zg==", "invalid file name: /"},
      {"notes/..", "Zg==", "invalid file name: notes/.."},
      {"..", "Zg==", "invalid file name: .."},
      {".", "Zg==", "invalid file name: ."},
      // The system call would stop at the NUL and write "a".
      {std::string("a\0b", 3), "Zg==", std::string("invalid file name: a\0b", 22)},
  };
  for (const Case& c : kCases) {
    Result<std::string> answer = saveToDownloads(c.filename, c.data, environment());
    ASSERT_FALSE(answer) << c.filename;
    EXPECT_EQ(answer.status().message(), c.answer);
  }
  // Checked once after all the cases, since a file left by one of them would still be in the
  // folder.
  EXPECT_EQ(fileCount(), 0u);
}

TEST_F(SaveToDownloadsTest, HundredNamesTaken) {
  touch("a.txt");
  // With "a.txt" this makes 1 + 99 = 100 names, the full range the numbering tries, so no
  // candidate is left.
  for (int i = 1; i <= 99; ++i) touch("a (" + std::to_string(i) + ").txt");
  Result<std::string> answer = saveToDownloads("a.txt", "Zg==", environment());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.status().message(), "a.txt: 100 names already taken in " + folder().string());
  EXPECT_EQ(fileCount(), 100u);
}

TEST_F(SaveToDownloadsTest, MissingFolderAnswersTheSystemText) {
  fs::remove_all(folder());
  // Opening with O_CREAT creates the file but not its parent folder, so the call fails with ENOENT
  // and its text comes back without a prefix.
  Result<std::string> missing = saveToDownloads("a.txt", "Zg==", environment());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().message(), "No such file or directory");
  EXPECT_FALSE(fs::exists(folder()));  // the folder is not created
}

TEST_F(SaveToDownloadsTest, PermissionRefusalIsMarked) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  // Without write permission on the folder no entry can be added, so open fails with EACCES.
  fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  Result<std::string> refused = saveToDownloads("a.txt", "Zg==", environment());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.status().message(), "NotAllowedError: Permission denied");
}

TEST(DownloadFolder, FromExternalStorageOrTheDefault) {
  // The lookup gives the same value whatever name is asked for, so each line below tests one state
  // of the variable.
  auto with = [](std::optional<std::string> value) {
    return downloadFolder([value](std::string_view) { return value; });
  };
  EXPECT_EQ(with("/sdcard"), "/sdcard/Download");
  EXPECT_EQ(with("/sdcard/"), "/sdcard/Download");
  EXPECT_EQ(with(std::nullopt), "/storage/emulated/0/Download");
  EXPECT_EQ(with("/bad\xff"), "/storage/emulated/0/Download");  // not valid text
}

}  // namespace
}  // namespace velisk::host
