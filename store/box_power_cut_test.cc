// A power cut at every write in turn (start-up, flushes, compactions): the box
// opens afterwards and holds every edit that was reported saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_util.h"
#include "store/box_seed.h"
#include "store/journal.h"

namespace velisk::store {
namespace {

// What a restarted machine finds: the box's files as the crash left them.
std::unique_ptr<FileSystem> filesAfterCrash(FileSystem& fs) {
  auto copy = newMemoryFileSystem();
  EXPECT_TRUE(copy->makeFolders("/data/tavlo").isOk());
  for (const std::string& path : {TestDevice::boxPath(), journalPathFor(TestDevice::boxPath())}) {
    Result<std::string> bytes = fs.readFile(path);
    // A cut before a file was first written leaves it missing. It stays missing in the copy, so
    // the reopening meets that state too.
    if (bytes.isOk()) {
      EXPECT_TRUE(copy->writeFileAtomic(path, *bytes).isOk());
    }
  }
  return copy;
}

TEST(PowerCut, AtEveryWriteTheBoxOpensWithEveryEditReportedSaved) {
  for (auto how : {FaultInjectingFileSystem::Crash::kDropUnsynced,
                   FaultInjectingFileSystem::Crash::kTearUnsynced}) {
    for (int cut = 1; cut <= 48; ++cut) {
      SCOPED_TRACE("power cut during write " + std::to_string(cut) +
                   (how == FaultInjectingFileSystem::Crash::kDropUnsynced
                        ? ", unsynced bytes lost"
                        : ", unsynced bytes torn"));
      TestDevice device;
      SaveStatusBoard board;
      auto store = device.newStore(&board);
      // Cuts are numbered from here, before the box starts, so the low numbers can hit start-up
      // writes.
      const int writesBefore = device.fs.writeCount();
      device.fs.failNthWrite(cut, IoFailure::kOther);  // the write under way when the power goes
      auto box = device.startBox(store.get());
      ASSERT_TRUE(box.isOk());
      const std::string scene = firstScene(*(*box)->project());
      std::vector<std::u16string> saved;
      // Ends once the write count reaches the cut, so no later save can repair the files before
      // the crash. The limit of 100 edits keeps the loop finite.
      for (int edit = 0; device.fs.writeCount() - writesBefore < cut && edit < 100; ++edit) {
        // The trailing space keeps tokens distinct: a search for "w1 " does not match inside "w10
        // ".
        std::string word = "w" + std::to_string(edit) + " ";
        std::u16string token(word.begin(), word.end());
        type(**box, scene, token);
        device.timers.advance(kTextFlushDelayMs);
        // An edit whose flush failed shows an error and is not promised. One whose later
        // compaction fails stays promised, since its journal record was already written.
        if (board.current().state == SaveState::kSaved) saved.push_back(token);
        // After edits 3, 7, 11 and so on the compaction timer fires, so cuts also land while the
        // snapshot is rewritten or the journal emptied.
        if (edit % 4 == 3) device.timers.advance(kCompactionDelayMs);
      }
      ASSERT_TRUE(device.fs.crash(how).isOk());
      std::unique_ptr<FileSystem> after = filesAfterCrash(device.fs);

      // The new device and store share only the copied files with the old ones, so text found
      // below must have come from disk.
      TestDevice restarted(after.get());
      SaveStatusBoard restartedBoard;
      auto again = restarted.newStore(&restartedBoard);
      Result<LoadedBox> loaded = again->load(
          "default", [&] { return newSeededBox(restarted.modelEnv()); }, restarted.modelEnv());
      ASSERT_TRUE(loaded.isOk()) << loaded.status().toString();
      // A new box is accepted here, because the cut may precede the first snapshot.
      EXPECT_NE(loaded->outcome, OpenOutcome::kUnreadableMovedAside) << loaded->problem.toString();
      if (saved.empty()) continue;
      const std::u16string text = loaded->model->text(scene);
      for (const std::u16string& token : saved) {
        EXPECT_NE(text.find(token), std::u16string::npos)
            << std::string(token.begin(), token.end()) << " was reported saved";
      }
    }
  }
}

}  // namespace
}  // namespace velisk::store
