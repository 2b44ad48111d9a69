// The access policy: traversal, symlinks out of a root, each root's
// operations, backup archive names and picked paths, as tables of cases.
#include "host/file_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velisk::host {
namespace {

namespace fs = std::filesystem;
using Op = FsOperation;

// Checks the access policy on a real directory tree, since symlinks can only be resolved on disk.
// The fixture builds a home with data, download, backup and note folders beside an outside folder,
// with links leading from one to the other. Most tests run a table of paths and operations through
// a policy whose roots are the first two folders and home itself. The text rules, archive names
// and environment lookup are tested as plain functions, without using that tree.
class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs side by side apart, and the removal clears what an earlier run
    // with the same id left.
    root_ = fs::temp_directory_path() / ("velisk-access-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* dir :
         {"home/data", "home/Downloads", "home/backups", "home/notes", "outside/picked-folder"}) {
      fs::create_directories(root_ / dir);
    }
    std::ofstream(root_ / "outside/secret.txt") << "x";
    std::ofstream(root_ / "outside/picked.txt") << "x";
    // These links lead out of the data, download and backup folders. A path through one must not
    // gain the rights of the folder the link lies in.
    fs::create_symlink(root_ / "outside", root_ / "home/data/escape");
    fs::create_symlink(root_ / "outside/secret.txt", root_ / "home/Downloads/link.txt");
    fs::create_symlink(root_ / "outside", root_ / "home/backups/out");
    // The temporary folder may itself be reached through a link. The policy answers resolved
    // paths, so the expected ones must start from the resolved base.
    base_ = fs::canonical(root_).string();
  }
  void TearDown() override { fs::remove_all(root_); }

  FileAccessPolicy policy() const {
    return FileAccessPolicy({base_ + "/home/data", base_ + "/home/Downloads", base_ + "/home"});
  }

  fs::path root_;
  std::string base_;
};

// These paths need not exist, as only their text is looked at. The case with a NUL gives its
// length, 4, because the literal would otherwise end after "/a". "/a/..b" passes since its last
// part is a name that merely starts with dots.
TEST_F(FileAccessTest, NormalisesAndRefusesLexically) {
  struct Case {
    std::string in;
    std::string out;  // empty: refused
  } cases[] = {
      {"/a/b", "/a/b"},
      {"/a//b/./c/", "/a/b/c"},
      {"/", "/"},
      {"//", "/"},
      {"a/b", ""},
      {"", ""},
      {"/a/../b", ""},
      {"/a/..", ""},
      {std::string("/a\0b", 4), ""},
      {"/a/..b", "/a/..b"},
      {"./a", ""},
  };
  for (const Case& c : cases) {
    Result<std::string> got = normalizeAbsolutePath(c.in);
    if (c.out.empty()) {
      ASSERT_FALSE(got) << c.in;
      EXPECT_EQ(got.status().code(), StatusCode::kInvalidArgument);
      // rfind from position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(got.status().message().rfind("not allowed: ", 0), 0u);
    } else {
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(*got, c.out) << c.in;
    }
  }
}

// Nothing is required between prefix and suffix, so "velisk-backup-.zip" passes. Case counts, and
// "velisk-backup.zip" fails because the prefix ends in a dash.
TEST_F(FileAccessTest, BackupArchiveNames) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"velisk-backup-2026-12-20.zip", true},
      {"velisk-backup-.zip", true},
      {"velisk-backup-x.zip.zip", true},
      {"velisk-backup-x.ZIP", false},
      {"velisk-backup.zip", false},
      {"velisk-backup-zip", false},
      {"xvelisk-backup-1.zip", false},
      {"velisk-backup-1.zip.txt", false},
      {"notes.md", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBackupArchiveName(c.name), c.ok) << c.name;
}

TEST_F(FileAccessTest, RootsAndOperations) {
  FileAccessPolicy p = policy();
  // Without this pick the backups folder would be readable as part of home, but no archive in it
  // could be written or removed.
  ASSERT_TRUE(p.addPicked(base_ + "/home/backups", PickKind::kOpenFolder));
  struct Case {
    std::string path;  // under base_
    Op op;
    bool ok;
  } cases[] = {
      // the data folder: everything but removing it
      {"/home/data/box.tavlo", Op::kWrite, true},
      {"/home/data/new/deeper", Op::kMakeDir, true},
      {"/home/data/box.tavlo", Op::kRemove, true},
      {"/home/data", Op::kReadDir, true},
      {"/home/data", Op::kRemove, false},
      {"/home/data/../notes/a.md", Op::kRead, false},
      // a symlink out of the data folder
      {"/home/data/escape/secret.txt", Op::kRead, false},
      {"/home/data/escape/secret.txt", Op::kWrite, false},
      {"/home/data/escape/new.txt", Op::kWrite, false},
      // the download folder: write only, not through a link out of it
      {"/home/Downloads/report.docx", Op::kWrite, true},
      {"/home/Downloads/report.docx", Op::kRemove, false},
      {"/home/Downloads/link.txt", Op::kWrite, false},
      {"/home/Downloads/sub/report.docx", Op::kWrite, true},
      // the home tree: reading only
      {"/home/notes/a.md", Op::kReadText, true},
      {"/home/notes", Op::kReadDir, true},
      {"/home/notes/a.md", Op::kExists, true},
      {"/home/notes/a.md", Op::kWrite, false},
      {"/home/notes/a.md", Op::kRemove, false},
      {"/home/notes/x", Op::kMakeDir, false},
      // the picked backup folder under home: only backup archives, directly in it
      {"/home/backups/velisk-backup-1.zip", Op::kWrite, true},
      {"/home/backups/velisk-backup-1.zip", Op::kRemove, true},
      {"/home/backups/notes.zip", Op::kWrite, false},
      {"/home/backups/velisk-backup-1.txt", Op::kRemove, false},
      {"/home/backups/sub/velisk-backup-1.zip", Op::kWrite, false},
      {"/home/backups/out/velisk-backup-1.zip", Op::kWrite, false},
      {"/home/backups", Op::kRemove, false},
      // outside every root
      {"/outside/secret.txt", Op::kRead, false},
      {"/outside/secret.txt", Op::kExists, false},
      {"/outside", Op::kReadDir, false},
  };
  for (const Case& c : cases) {
    // All cases share one policy, which is fine because check does not change it.
    Result<std::string> got = p.check(base_ + c.path, c.op);
    EXPECT_EQ(got.isOk(), c.ok) << c.path << " op " << static_cast<int>(c.op);
    if (!got) {
      EXPECT_EQ(got.status().code(), StatusCode::kInvalidArgument);
      // The message repeats the path as it was given, not the resolved one, so a refused link does
      // not tell where it leads.
      EXPECT_EQ(got.status().message(), "not allowed: " + base_ + c.path);
    }
  }
  // The same place inside the data folder, but written as a relative path, which is refused before
  // any root is looked at.
  EXPECT_FALSE(p.check("home/data/box.tavlo", Op::kRead));
}

// The picks all lie outside the three roots, so whatever is allowed in the table comes from a
// pick. Each kind gives its own rights: an opened file can be read, a folder can be read to any
// depth, and a save target can be written or tested for existence.
TEST_F(FileAccessTest, PickedPaths) {
  FileAccessPolicy p = policy();
  ASSERT_TRUE(p.addPicked(base_ + "/outside/picked.txt", PickKind::kOpenFile));
  ASSERT_TRUE(p.addPicked(base_ + "/outside/picked-folder", PickKind::kOpenFolder));
  // This file does not exist. The pick is still recorded, with its existing folder resolved and
  // the name put back.
  ASSERT_TRUE(p.addPicked(base_ + "/outside/saved.tavlo", PickKind::kSaveFile));
  // A relative path is refused when it is added, so it leaves no entry behind.
  EXPECT_FALSE(p.addPicked("relative/path", PickKind::kOpenFile));
  struct Case {
    std::string path;
    Op op;
    bool ok;
  } cases[] = {
      {"/outside/picked.txt", Op::kRead, true},
      {"/outside/picked.txt", Op::kReadText, true},
      {"/outside/picked.txt", Op::kWrite, false},
      {"/outside/picked.txt", Op::kRemove, false},
      {"/outside/secret.txt", Op::kRead, false},
      {"/outside/picked-folder", Op::kReadDir, true},
      {"/outside/picked-folder/a/b.md", Op::kReadText, true},
      {"/outside/picked-folder/a.md", Op::kWrite, false},
      // a folder outside home takes no backup archives
      {"/outside/picked-folder/velisk-backup-1.zip", Op::kWrite, false},
      {"/outside/saved.tavlo", Op::kWrite, true},
      {"/outside/saved.tavlo", Op::kExists, true},
      {"/outside/saved.tavlo", Op::kRemove, false},
      {"/outside/saved.tavlo.tmp", Op::kWrite, false},
      {"/outside", Op::kReadDir, false},
  };
  for (const Case& c : cases) {
    // The table covers near misses too: "saved.tavlo.tmp" is refused because a picked file must
    // match exactly, not by prefix.
    EXPECT_EQ(p.check(base_ + c.path, c.op).isOk(), c.ok)
        << c.path << " op " << static_cast<int>(c.op);
  }
  // A symlink to a picked file reads it; the policy answers the real path.
  fs::create_symlink(root_ / "outside/picked.txt", root_ / "home/data/to-picked");
  // By its text this path is in the data folder, but it resolves to the picked file outside. The
  // data rule therefore does not apply, and the read is allowed by the pick.
  Result<std::string> real = p.check(base_ + "/home/data/to-picked", Op::kRead);
  ASSERT_TRUE(real);
  EXPECT_EQ(*real, base_ + "/outside/picked.txt");
}

TEST_F(FileAccessTest, TheWholeFileSystemIsNoRoot) {
  // A root of "/" is dropped. If it were kept, the data rule would allow writing anywhere, and the
  // refusals below would fail.
  FileAccessPolicy p({"/", "/", "/"});
  ASSERT_TRUE(p.addPicked("/", PickKind::kOpenFolder));  // a picked "/" is the user's choice
  EXPECT_TRUE(p.check(base_ + "/outside/secret.txt", Op::kRead));
  // The picked "/" allows reading everywhere, but writing through a picked folder needs a home
  // root, and there is none here.
  EXPECT_FALSE(p.check(base_ + "/outside/secret.txt", Op::kWrite));
  EXPECT_FALSE(p.check(base_ + "/outside/secret.txt", Op::kRemove));
  // All three spellings normalise to "/", so this policy has no roots and, without picks, refuses
  // the read.
  FileAccessPolicy none({"/", "//", "/."});
  EXPECT_FALSE(none.check(base_ + "/outside/secret.txt", Op::kRead));
}

// An absolute XDG_DOWNLOAD_DIR wins, a relative one gives way to HOME, and with neither set the
// answer is empty.
TEST_F(FileAccessTest, DownloadFolderFromEnvironment) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string out;
  } cases[] = {
      {"/x/dl", "/h", "/x/dl"},
      {"relative", "/h", "/h/Downloads"},
      {std::nullopt, "/h", "/h/Downloads"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    auto env = [&c](std::string_view name) -> std::optional<std::string> {
      // Any other variable counts as unset, so the function can depend on these two only.
      return name == "XDG_DOWNLOAD_DIR" ? c.xdg : name == "HOME" ? c.home : std::nullopt;
    };
    EXPECT_EQ(desktopDownloadFolder(env), c.out);
  }
}

}  // namespace
}  // namespace velisk::host
