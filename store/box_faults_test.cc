// Writes that fail (disk full, permission refused) while the writer types: the
// status says "error", nothing is lost, and the next save succeeds.
#include <gtest/gtest.h>

#include <ostream>

#include "box_test_util.h"
#include "store/box_seed.h"

namespace velisk::store {
namespace {

struct FaultCase {
  const char* name;
  IoFailure kind;
  bool onlyOneWrite;  // the next write fails, then the disk is fine again
};

// Test names show the case, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class BoxFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BoxFaults, AFailedSaveSetsErrorKeepsTheChangesAndTheNextSaveSucceeds) {
  const FaultCase& c = GetParam();
  TestDevice device;
  SaveStatusBoard board;
  auto store = device.newStore(&board);
  auto box = device.startBox(store.get());
  ASSERT_TRUE(box.isOk());
  ActiveBox& b = **box;
  const std::string scene = firstScene(*b.project());
  type(b, scene, u"saved before. ");
  device.timers.advance(kTextFlushDelayMs);
  ASSERT_EQ(board.current().state, SaveState::kSaved);
  const std::optional<double> savedAt = board.current().atMs;

  if (c.onlyOneWrite) {
    device.fs.failNthWrite(1, c.kind);
  } else {
    device.fs.failAllWrites(c.kind);
  }
  type(b, scene, u"typed while the disk refuses. ");
  device.timers.advance(kTextFlushDelayMs);
  EXPECT_EQ(board.current().state, SaveState::kError);
  EXPECT_EQ(board.current().failure, c.kind);
  EXPECT_EQ(board.current().atMs, savedAt);
  // The compaction due 5 s later fails too (or finds nothing to repair) and
  // changes nothing.
  device.timers.advance(kCompactionDelayMs);
  EXPECT_EQ(b.text(scene), u"saved before. typed while the disk refuses. ");

  device.fs.clearFaults();
  type(b, scene, u"and after.");
  device.timers.advance(kTextFlushDelayMs);
  EXPECT_EQ(board.current().state, SaveState::kSaved);

  // What the files hold once the machine stops without warning.
  ASSERT_TRUE(device.fs.crash(FaultInjectingFileSystem::Crash::kDropUnsynced).isOk());
  SaveStatusBoard other;
  auto again = device.newStore(&other);
  Result<LoadedBox> loaded = again->load(
      "default", [&] { return newSeededBox(device.modelEnv()); }, device.modelEnv());
  ASSERT_TRUE(loaded.isOk());
  EXPECT_EQ(loaded->outcome, OpenOutcome::kOpened);
  EXPECT_EQ(loaded->model->text(scene), u"saved before. typed while the disk refuses. and after.");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoxFaults,
                         ::testing::Values(FaultCase{"DiskFull", IoFailure::kQuota, false},
                                           FaultCase{"PermissionRefused", IoFailure::kPermission,
                                                     false},
                                           FaultCase{"DiskFullOnce", IoFailure::kQuota, true},
                                           FaultCase{"OtherFailureOnce", IoFailure::kOther, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoxFaults, AFailedCompactionLeavesTheFilesAsTheyWere) {
  TestDevice device;
  SaveStatusBoard board;
  auto store = device.newStore(&board);
  auto box = device.startBox(store.get());
  ASSERT_TRUE(box.isOk());
  const std::string scene = firstScene(*(*box)->project());
  type(**box, scene, u"in the journal");
  device.timers.advance(kTextFlushDelayMs);
  ASSERT_EQ(store->journalIncrements(), 1u);
  device.fs.failAllWrites(IoFailure::kQuota);
  device.timers.advance(kCompactionDelayMs);
  EXPECT_EQ(board.current().state, SaveState::kSaved);  // a background pass reports nothing
  EXPECT_EQ(store->journalIncrements(), 1u);
  EXPECT_FALSE((*box)->close().isOk());
  device.fs.clearFaults();
  SaveStatusBoard other;
  auto again = device.newStore(&other);
  Result<LoadedBox> loaded = again->load(
      "default", [&] { return newSeededBox(device.modelEnv()); }, device.modelEnv());
  ASSERT_TRUE(loaded.isOk());
  EXPECT_EQ(loaded->model->text(scene), u"in the journal");
}

}  // namespace
}  // namespace velisk::store
