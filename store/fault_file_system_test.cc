// FaultInjectingFileSystem: injected failures of chosen writes and the crash
// model (unsynced bytes lost or torn).
#include "store/fault_file_system.h"

#include <gtest/gtest.h>

#include <functional>

namespace velisk::store {
namespace {

// Drives the fault layer over an in-memory file system and looks at the results through the base,
// where injected faults cannot disturb the check. SetUp gives each test a file /d/file holding
// "old". Tables of cases then cover what a failed write leaves behind and what a crash keeps, and
// a separate test pins down which calls count as writes.
class FaultFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base_->makeFolders("/d").isOk());
    ASSERT_TRUE(base_->writeFileAtomic("/d/file", "old").isOk());
  }
  std::string content(const std::string& path) { return base_->readFile(path).value(); }

  // Must stay declared before fs_, whose initializer uses this pointer: members are initialized in
  // declaration order.
  std::unique_ptr<FileSystem> base_ = newMemoryFileSystem();
  FaultInjectingFileSystem fs_{base_.get()};
};

TEST_F(FaultFileSystemTest, FailedWriteReportsItsKindAndTheNextWriteSucceeds) {
  struct Case {
    IoFailure kind;
    bool append;
    std::string after;  // the file after the failed write
  };
  const Case cases[] = {
      {IoFailure::kQuota, false, "old"},
      {IoFailure::kPermission, false, "old"},
      {IoFailure::kQuota, true,
       "old"
       "1234"},  // a full disk keeps the first half
      {IoFailure::kPermission, true,
       "old"
       "1234"},
  };
  for (const Case& c : cases) {
    // The previous row left "new" in the file, so each row starts it over.
    ASSERT_TRUE(base_->writeFileAtomic("/d/file", "old").isOk());
    fs_.failNthWrite(1, c.kind);
    Status failed = c.append ? fs_.appendFile("/d/file", "12345678")
                             : fs_.writeFileAtomic("/d/file", "12345678");
    EXPECT_EQ(failed.code(), StatusCode::kIOError);
    EXPECT_EQ(classifyIoFailure(failed), c.kind) << failed.toString();
    EXPECT_NE(failed.message().find("/d/file"), std::string::npos);
    EXPECT_EQ(content("/d/file"), c.after);
    // Nothing clears the fault here: the countdown has run out by itself.
    ASSERT_TRUE(fs_.writeFileAtomic("/d/file", "new").isOk());
    EXPECT_EQ(content("/d/file"), "new");
  }
}

TEST_F(FaultFileSystemTest, OnlyTheNthWriteFailsAndReadsNeverCount) {
  fs_.failNthWrite(3, IoFailure::kOther);
  int before = fs_.writeCount();
  EXPECT_TRUE(fs_.appendFile("/d/file", "a").isOk());
  EXPECT_TRUE(fs_.readFile("/d/file").isOk());
  EXPECT_TRUE(fs_.syncFile("/d/file").isOk());
  // The append and the sync were writes one and two and the read did not count, so this is the
  // third.
  EXPECT_EQ(classifyIoFailure(fs_.makeFolders("/d/e")), IoFailure::kOther);
  EXPECT_TRUE(fs_.makeFolders("/d/e").isOk());
  // Append, sync and both makeFolders calls make 4; the failed one counts too.
  EXPECT_EQ(fs_.writeCount() - before, 4);

  fs_.failAllWrites(IoFailure::kPermission);
  EXPECT_FALSE(fs_.syncFolder("/d").isOk());
  EXPECT_FALSE(fs_.remove("/d/file").isOk());
  fs_.clearFaults();
  // The file is still there to remove, because the refused call never reached the base.
  EXPECT_TRUE(fs_.remove("/d/file").isOk());
}

TEST_F(FaultFileSystemTest, CrashKeepsOnlyWhatWasSynced) {
  using Steps = std::function<void(FileSystem&)>;
  struct Case {
    const char* name;
    Steps steps;
    FaultInjectingFileSystem::Crash how;
    std::string file;   // content of /d/file after the crash
    std::string moved;  // content of /d/moved after the crash ("-" when absent)
  };
  // ASSERT_TRUE returns only from this lambda, so a failed step is reported while the steps after
  // it still run.
  auto ok = [](Status s) { ASSERT_TRUE(s.isOk()) << s.toString(); };
  const Case cases[] = {
      {"unsynced append is dropped",
       [&](FileSystem& fs) { ok(fs.appendFile("/d/file", "12345678")); },
       FaultInjectingFileSystem::Crash::kDropUnsynced, "old", "-"},
      {"unsynced append is torn", [&](FileSystem& fs) { ok(fs.appendFile("/d/file", "12345678")); },
       FaultInjectingFileSystem::Crash::kTearUnsynced, "old1234", "-"},
      {"synced append stays",
       [&](FileSystem& fs) {
         ok(fs.appendFile("/d/file", "1234"));
         ok(fs.syncFile("/d/file"));
         // The sync put the durable length at 7 ("old1234"), so just these four bytes are lost.
         ok(fs.appendFile("/d/file", "5678"));
       },
       FaultInjectingFileSystem::Crash::kDropUnsynced, "old1234", "-"},
      {"atomic write is durable",
       [&](FileSystem& fs) {
         ok(fs.appendFile("/d/file", "1234"));
         // The atomic write must drop the mark left by the append: a stale mark of 3 would cut
         // "whole" to "who".
         ok(fs.writeFileAtomic("/d/file", "whole"));
       },
       FaultInjectingFileSystem::Crash::kDropUnsynced, "whole", "-"},
      {"rename carries the unsynced bytes",
       [&](FileSystem& fs) {
         ok(fs.appendFile("/d/moved", "1234"));
         // /d/moved was new and never synced, so its mark of 0 moves along and the crash leaves
         // /d/file empty.
         ok(fs.rename("/d/moved", "/d/file"));
         // A new file under the old name starts with a mark of its own and, once synced, survives
         // whole.
         ok(fs.appendFile("/d/moved", "ab"));
         ok(fs.syncFile("/d/moved"));
       },
       FaultInjectingFileSystem::Crash::kDropUnsynced, "", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(base_->writeFileAtomic("/d/file", "old").isOk());
    (void)base_->remove("/d/moved");
    c.steps(fs_);
    ASSERT_TRUE(fs_.crash(c.how).isOk());
    EXPECT_EQ(content("/d/file"), c.file);
    Result<std::string> moved = base_->readFile("/d/moved");
    EXPECT_EQ(moved.isOk() ? *moved : "-", c.moved);
  }
}

}  // namespace
}  // namespace velisk::store
