// The contract of FileSystem, run against the real and the in-memory
// implementations, and the classification of file failures.
#include "store/file_system.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_folder.h"

namespace velisk::store {
namespace {

// One row of the parameter list: name becomes the suffix of the test's name, and real picks the
// branch of SetUp.
struct Implementation {
  const char* name;
  bool real;
};

// Test names show the implementation, not its bytes.
void PrintTo(const Implementation& i, std::ostream* out) { *out << i.name; }

// Runs each TEST_P body once per Implementation. SetUp fills fs_ and root_, and the bodies build
// their paths with at, so the same expectations hold for a disk folder and for memory. GoogleTest
// makes a new fixture for each run, so no files pass from one test to the next through it.
class FileSystemContract : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override {
    if (GetParam().real) {
      // An empty path would leave root_ empty and turn at("box") into "/box", at the top of the
      // real disk; a fatal failure here keeps the test body from running.
      ASSERT_FALSE(folder_.path().empty());
      fs_ = newPosixFileSystem();
      root_ = folder_.path();
    } else {
      fs_ = newMemoryFileSystem();
      root_ = "/data";
      // The root has to be made first, since a write below a missing folder is expected to fail
      // with kIOError.
      ASSERT_TRUE(fs_->makeFolders(root_).isOk());
    }
  }
  std::string at(const std::string& name) const { return root_ + "/" + name; }
  std::vector<std::string> rootEntries() const { return *fs_->listFolder(root_); }

  // Declared before fs_, so it is destroyed after it: members go in reverse order.
  TestFolder folder_;
  std::unique_ptr<FileSystem> fs_;
  std::string root_;
};

TEST_P(FileSystemContract, AtomicWritesReplaceWholeFilesAndLeaveNoTemporaryFile) {
  ASSERT_TRUE(fs_->writeFileAtomic(at("box"), "first version").isOk());
  // Shorter than the first text on purpose: writing 6 bytes over 13 in place would leave the old
  // tail, which the size check would show.
  ASSERT_TRUE(fs_->writeFileAtomic(at("box"), "second").isOk());
  EXPECT_EQ(*fs_->readFile(at("box")), "second");
  EXPECT_EQ(*fs_->fileSize(at("box")), 6u);
  EXPECT_TRUE(*fs_->exists(at("box")));
  // Comparing the whole listing, not just looking for the box, is what shows that no temporary
  // file stayed behind.
  EXPECT_EQ(rootEntries(), std::vector<std::string>{"box"});
}

TEST_P(FileSystemContract, FailedAtomicWriteChangesNothing) {
  // A folder under the target name makes the write fail in both implementations without needing
  // special permissions.
  ASSERT_TRUE(fs_->makeFolders(at("folder")).isOk());
  Status failed = fs_->writeFileAtomic(at("folder"), "bytes");
  EXPECT_EQ(failed.code(), StatusCode::kIOError);
  EXPECT_NE(failed.message().find(at("folder")), std::string::npos) << failed.toString();
  EXPECT_EQ(rootEntries(), std::vector<std::string>{"folder"});
}

TEST_P(FileSystemContract, AppendCreatesThenExtendsAndTruncateCuts) {
  ASSERT_TRUE(fs_->appendFile(at("journal"), "abc").isOk());
  // An empty append succeeds and adds nothing: 3 + 0 + 2 bytes give the size of 5 below.
  ASSERT_TRUE(fs_->appendFile(at("journal"), "").isOk());
  ASSERT_TRUE(fs_->appendFile(at("journal"), "de").isOk());
  ASSERT_TRUE(fs_->syncFile(at("journal")).isOk());
  EXPECT_EQ(*fs_->readFile(at("journal")), "abcde");
  EXPECT_EQ(*fs_->fileSize(at("journal")), 5u);
  ASSERT_TRUE(fs_->truncateFile(at("journal"), 2).isOk());
  // The file holds 2 bytes by now, so a length of 3 would grow it. Truncation only cuts: the call
  // is refused and "ab" stays.
  EXPECT_EQ(fs_->truncateFile(at("journal"), 3).code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(*fs_->readFile(at("journal")), "ab");
}

TEST_P(FileSystemContract, RenameReplacesTheTargetAndRemoveDeletes) {
  ASSERT_TRUE(fs_->writeFileAtomic(at("new"), "new").isOk());
  ASSERT_TRUE(fs_->writeFileAtomic(at("old"), "old").isOk());
  ASSERT_TRUE(fs_->rename(at("new"), at("old")).isOk());
  EXPECT_EQ(*fs_->readFile(at("old")), "new");
  EXPECT_FALSE(*fs_->exists(at("new")));
  ASSERT_TRUE(fs_->remove(at("old")).isOk());
  EXPECT_EQ(fs_->remove(at("old")).code(), StatusCode::kNotFound);
  EXPECT_TRUE(rootEntries().empty());
}

TEST_P(FileSystemContract, FoldersAreMadeWithParentsAndListedSorted) {
  ASSERT_TRUE(fs_->makeFolders(at("b/inner/deep")).isOk());
  // Making a folder that exists already succeeds, with a trailing slash too.
  ASSERT_TRUE(fs_->makeFolders(at("b/inner/deep/")).isOk());
  ASSERT_TRUE(fs_->writeFileAtomic(at("b/z.txt"), "z").isOk());
  // Written after z.txt, so creation order cannot pass for sorted order.
  ASSERT_TRUE(fs_->writeFileAtomic(at("b/a.txt"), "a").isOk());
  // Only direct children are listed, by bare name, with files and folders sorted together; "deep"
  // does not appear.
  EXPECT_EQ(*fs_->listFolder(at("b")), (std::vector<std::string>{"a.txt", "inner", "z.txt"}));
  EXPECT_TRUE(*fs_->exists(at("b/inner/deep")));
  EXPECT_TRUE(fs_->syncFolder(at("b")).isOk());
  // A file standing where the folder should go is an error, unlike a folder that is already there.
  EXPECT_EQ(fs_->makeFolders(at("b/a.txt")).code(), StatusCode::kIOError);
}

TEST_P(FileSystemContract, MissingFilesAndFoldersAreReportedByName) {
  struct Case {
    const char* what;
    std::function<Status(FileSystem&, const std::string&)> call;
    StatusCode code;
  };
  // The code depends on what is missing: kNotFound when it is the thing named, kIOError when it is
  // the parent of a file to be created.
  const Case cases[] = {
      {"read", [](FileSystem& fs, const std::string& p) { return fs.readFile(p).status(); },
       StatusCode::kNotFound},
      {"size", [](FileSystem& fs, const std::string& p) { return fs.fileSize(p).status(); },
       StatusCode::kNotFound},
      {"list", [](FileSystem& fs, const std::string& p) { return fs.listFolder(p).status(); },
       StatusCode::kNotFound},
      {"rename", [](FileSystem& fs, const std::string& p) { return fs.rename(p, p + ".x"); },
       StatusCode::kNotFound},
      {"write",
       [](FileSystem& fs, const std::string& p) { return fs.writeFileAtomic(p + "/f", ""); },
       StatusCode::kIOError},
      {"append", [](FileSystem& fs, const std::string& p) { return fs.appendFile(p + "/f", "x"); },
       StatusCode::kIOError},
  };
  std::string missing = at("missing");
  for (const Case& c : cases) {
    Status status = c.call(*fs_, missing);
    EXPECT_EQ(status.code(), c.code) << c.what << ": " << status.toString();
    // The last two cases fail on missing + "/f", which still contains this path, so one search
    // serves the whole table.
    EXPECT_NE(status.message().find(missing), std::string::npos)
        << c.what << ": " << status.toString();
  }
  // Absence is an answer here, not a failure, even when the parent folder is absent as well.
  EXPECT_FALSE(*fs_->exists(missing));
  EXPECT_FALSE(*fs_->exists(missing + "/below"));
}

INSTANTIATE_TEST_SUITE_P(Implementations, FileSystemContract,
                         ::testing::Values(Implementation{"Posix", true},
                                           Implementation{"Memory", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IoFailure, AFullDeviceIsReportedAsQuota) {
  // On Linux this device fails writes with ENOSPC, which gives a full disk without filling one;
  // other systems may lack it.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto fs = newPosixFileSystem();
  Status full = fs->appendFile("/dev/full", "words");
  EXPECT_EQ(classifyIoFailure(full), IoFailure::kQuota) << full.toString();
  EXPECT_NE(full.message().find("/dev/full"), std::string::npos);
}

TEST(IoFailure, ErrnoValuesMapToOneKindEachAndTheKindSurvivesInTheStatus) {
  struct Case {
    int errorNumber;
    IoFailure kind;
  };
  const Case cases[] = {
      {ENOSPC, IoFailure::kQuota},      {EDQUOT, IoFailure::kQuota},
      {EACCES, IoFailure::kPermission}, {EPERM, IoFailure::kPermission},
      {EROFS, IoFailure::kPermission},  {EIO, IoFailure::kOther},
      {EISDIR, IoFailure::kOther},
  };
  for (const Case& c : cases) {
    // All rows share the code kIOError, so the kind has to be recovered from the rest of the
    // status.
    Status status = errnoWriteStatus(c.errorNumber, "write", "tavlo/project.tavlo");
    EXPECT_EQ(status.code(), StatusCode::kIOError);
    EXPECT_EQ(classifyIoFailure(status), c.kind) << status.toString();
    EXPECT_NE(status.message().find("tavlo/project.tavlo"), std::string::npos);
  }
  EXPECT_EQ(errnoStatus(ENOENT, "read", "a").code(), StatusCode::kNotFound);
  EXPECT_EQ(classifyIoFailure(Status::ok()), IoFailure::kNone);
  // The wording alone is not enough: under a code other than an I/O error, "disk full" classifies
  // as kNone.
  EXPECT_EQ(classifyIoFailure(Status::corruption("disk full: not a file failure")),
            IoFailure::kNone);
  // A longer word that merely begins like "disk full" must not count as quota.
  EXPECT_EQ(classifyIoFailure(Status::ioError("disk fullness: unclassified")), IoFailure::kOther);
}

}  // namespace
}  // namespace velisk::store

namespace velisk::store {
namespace {

// A pipe would block the read for ever, a device never ends: only regular
// files are read, and none above the cap.
TEST(PosixReadFile, ReadsOnlyRegularFilesUpToTheCap) {
  TestFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string pipe = folder.path() + "/project.tavlo";
  const std::string zero = folder.path() + "/zero.tavlo";
  const std::string huge = folder.path() + "/huge.tavlo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Reached through a link with an ordinary file name, so the refusal has to come from what the
  // path leads to.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  {
    int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // One byte above the cap is the smallest size that must be refused; setting the length avoids
    // writing that much data.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadFileBytes + 1)), 0);  // sparse
    ::close(fd);
  }
  auto fs = newPosixFileSystem();
  struct Case {
    std::string path;
    std::string says;
  };
  for (const Case& c : {Case{pipe, "not a regular file"}, Case{zero, "not a regular file"},
                        Case{folder.path(), "not a regular file"}, Case{huge, "larger than"}}) {
    SCOPED_TRACE(c.path);
    Result<std::string> read = fs->readFile(c.path);
    ASSERT_FALSE(read.isOk());
    EXPECT_EQ(classifyIoFailure(read.status()), IoFailure::kOther);
    EXPECT_NE(read.status().message().find(c.says), std::string::npos) << read.status().message();
    // The message names the path the caller gave, so for the link it is the link's own path.
    EXPECT_NE(read.status().message().find(c.path), std::string::npos);
  }
}

}  // namespace
}  // namespace velisk::store
