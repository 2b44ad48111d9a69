// Opening a box whose files cannot be used as they are: a read that fails
// for now, a newer format, a journal record that does not open, a newer
// journal. None of them may change a byte on disk until the writer chooses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "box_test_util.h"
#include "store/journal.h"
#include "test_folder.h"

namespace velisk::store {
namespace {

// Prepares box files in a chosen state, starts an ActiveBox on them and compares the folder's
// bytes before and after. In the fixture, writeBox comes first: it leaves a closed box on the
// memory device and sets scene_, which updateAdding needs, while writeJournal tags its header from
// that box file. Tests then alter the snapshot or journal behind the store's back and open it with
// a fresh store, as a new run of the program would. The last two tests use a real folder, because
// file ages, pipes and device links need the POSIX file system.
std::string toText(const crdt::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every file of the data folder's "tavlo" folder with its bytes.
std::map<std::string, std::string> filesOf(FileSystem& fs) {
  // A folder that cannot be listed gives an empty map. File reads are dereferenced unchecked, so
  // injected read faults must be cleared before calling this.
  std::map<std::string, std::string> out;
  auto names = fs.listFolder("/data/tavlo");
  if (!names.isOk()) return out;
  for (const std::string& name : *names) out[name] = *fs.readFile("/data/tavlo/" + name);
  return out;
}

class BoxOpening : public ::testing::Test {
 protected:
  // A box of one scene reading `text`, closed (snapshot and empty journal).
  void writeBox(std::u16string_view text) {
    auto store = device_.newStore(&board_);
    auto box = device_.startBox(store.get());
    ASSERT_TRUE(box.isOk());
    scene_ = firstScene(*(*box)->project());
    type(**box, scene_, text);
    // Closing compacts, which moves the text into the snapshot and leaves a journal without
    // records; the tests start from that state.
    ASSERT_TRUE((*box)->close().isOk());
  }

  std::string snapshot() { return *device_.fs.readFile(TestDevice::boxPath()); }
  std::unique_ptr<model::ProjectModel> snapshotModel() {
    std::string bytes = snapshot();
    // Decodes the file on its own, without a store, so changes made to this model reach the disk
    // only if a test writes them there.
    auto model = model::ProjectModel::fromSnapshot(crdt::Bytes(bytes.begin(), bytes.end()),
                                                   device_.modelEnv());
    EXPECT_TRUE(model.isOk());
    return std::move(*model);
  }
  std::string journalPath() { return journalPathFor(TestDevice::boxPath()); }

  // A journal holding `records` after the box file's header.
  void writeJournal(const std::vector<std::string>& records, std::uint32_t version = 1) {
    std::string bytes = encodeJournalHeader(snapshotTag(snapshot()));
    // Overwrites the version byte of the header, so passing 2 gives a journal newer than the code
    // reads, with everything else well formed.
    bytes[4] = static_cast<char>(version);
    // The framing is valid for whatever payload is given, so a nonsense record gets past the
    // journal reader and fails only when it is imported into the model.
    for (const std::string& record : records) bytes += encodeJournalRecord(record);
    ASSERT_TRUE(device_.fs.writeFileAtomic(journalPath(), bytes).isOk());
  }

  // An update of the box adding `text` at the end of its scene.
  std::string updateAdding(std::u16string_view text) {
    auto model = snapshotModel();
    // Taken before the edit, so the export holds just the added text. The record therefore builds
    // on the box file, and two calls in a row both start from the same snapshot, not from each
    // other.
    crdt::VersionVector before = model->doc().oplogVersion();
    EXPECT_TRUE(model->appendText(scene_, text).isOk());
    return toText(model->doc().exportUpdates(before));
  }

  TestDevice device_;
  SaveStatusBoard board_;
  std::string scene_;
};

TEST_F(BoxOpening, AReadThatFailsNowMovesNothingAndTheNextStartOpensTheBox) {
  writeBox(u"kept words");
  auto before = filesOf(device_.fs);
  for (IoFailure kind : {IoFailure::kPermission, IoFailure::kOther}) {
    // load() stops at a read error other than "not found" before it moves anything aside. Treating
    // this as a damaged box would rename a good file over a passing fault.
    device_.fs.failReads(kind);
    auto store = device_.newStore(&board_);
    auto box = device_.startBox(store.get());
    ASSERT_FALSE(box.isOk());
    EXPECT_EQ(box.status().code(), StatusCode::kIOError);
    EXPECT_EQ(classifyIoFailure(box.status()), kind);
    device_.fs.clearFaults();
    EXPECT_EQ(filesOf(device_.fs), before);
  }
  // With the fault gone, the untouched files open normally, which shows that the failed starts
  // left no trace.
  auto store = device_.newStore(&board_);
  auto box = device_.startBox(store.get());
  ASSERT_TRUE(box.isOk());
  EXPECT_EQ((*box)->opening().outcome, OpenOutcome::kOpened);
  EXPECT_EQ((*box)->text(scene_), u"kept words");
}

TEST_F(BoxOpening, ABoxOfANewerFormatFailsTheOpeningAndNothingIsWritten) {
  writeBox(u"from the future");
  auto model = snapshotModel();
  // The file stays a sound document and only its schema number is raised, so decoding succeeds and
  // the schema check refuses it. That is what keeps it from being moved aside as damaged.
  ASSERT_TRUE(model->doc().map("schema").set("version", 2.0).isOk());
  model->doc().commit("schema");
  std::string newer = toText(model->doc().exportSnapshot());
  ASSERT_TRUE(device_.fs.writeFileAtomic(TestDevice::boxPath(), newer).isOk());
  auto before = filesOf(device_.fs);

  auto store = device_.newStore(&board_);
  auto box = device_.startBox(store.get());
  ASSERT_FALSE(box.isOk());
  EXPECT_EQ(box.status().code(), StatusCode::kUnsupportedVersion);
  EXPECT_EQ(filesOf(device_.fs), before);
  // The same file chosen as a project file.
  ASSERT_TRUE(device_.fs.writeFileAtomic("/data/newer.tavlo", newer).isOk());
  // Opening a project file goes through the same decoding, so it must refuse the format with the
  // same code.
  EXPECT_EQ(store->openProjectFile("/data/newer.tavlo", device_.modelEnv()).status().code(),
            StatusCode::kUnsupportedVersion);
}

TEST_F(BoxOpening, ARecordThatDoesNotOpenHoldsTheBoxReadOnlyWithTheOthersShown) {
  writeBox(u"base");
  // The first record is a real update and the second is nonsense in a valid frame, so importing
  // has to skip one and keep the other.
  writeJournal({updateAdding(u" one"), "passes its checksum, opens as nothing"});
  auto before = filesOf(device_.fs);

  auto store = device_.newStore(&board_);
  auto box = device_.startBox(store.get());
  ASSERT_TRUE(box.isOk());
  ActiveBox& b = **box;
  ASSERT_TRUE(b.opening().hold.has_value());
  EXPECT_EQ(b.opening().hold->reason, HoldReason::kUnreadableRecord);
  // The message counts from one: the failing index 1 is reported as record 2.
  EXPECT_NE(b.opening().hold->detail.find("record 2 of 2"), std::string::npos);
  EXPECT_EQ(b.text(scene_), u"base one");
  EXPECT_EQ(b.requireWritable().code(), StatusCode::kBusy);
  // These calls would normally lead to a save. Close still succeeds because the model holds
  // nothing beyond what was read from the files, so no change is lost.
  b.bump();
  b.leave();
  ASSERT_TRUE(b.close().isOk());
  EXPECT_EQ(filesOf(device_.fs), before);

  // The writer goes on: the journal is kept whole under its unreadable name.
  auto again = device_.newStore(&board_);
  auto reopened = device_.startBox(again.get());
  ASSERT_TRUE(reopened.isOk());
  auto kept = (*reopened)->releaseHold();
  ASSERT_TRUE(kept.isOk()) << kept.status().toString();
  // The copy has to match the journal byte for byte, since the record that did not open exists
  // nowhere else.
  EXPECT_EQ(*device_.fs.readFile(*kept), before["project.tavlo.journal"]);
  EXPECT_TRUE((*reopened)->requireWritable().isOk());
  // After the release the next save is a compaction: " one", so far only in the journal, goes into
  // the box file together with " two", and the journal is then emptied.
  type(**reopened, scene_, u" two");
  ASSERT_TRUE((*reopened)->close().isOk());
  auto last = device_.newStore(&board_);
  auto third = device_.startBox(last.get());
  ASSERT_TRUE(third.isOk());
  // The bad record is no longer in the live journal, so this start finds nothing to hold the box
  // for.
  EXPECT_FALSE((*third)->opening().hold.has_value());
  EXPECT_EQ((*third)->text(scene_), u"base one two");
}

TEST_F(BoxOpening, AJournalOfANewerVersionIsLeftAsItIsAndTheBoxOpensReadOnly) {
  writeBox(u"base");
  writeJournal({updateAdding(u" newer")}, 2);
  auto before = filesOf(device_.fs);

  auto store = device_.newStore(&board_);
  auto box = device_.startBox(store.get());
  ASSERT_TRUE(box.isOk());
  ASSERT_TRUE((*box)->opening().hold.has_value());
  // The hold comes from the header's version, before any record is imported, so " newer" is not
  // merged into the model.
  EXPECT_EQ((*box)->opening().hold->reason, HoldReason::kNewerJournal);
  EXPECT_EQ((*box)->requireWritable().code(), StatusCode::kBusy);
  // The store has no open journal here, yet closing is fine because the model equals the snapshot
  // it was read from.
  ASSERT_TRUE((*box)->close().isOk());
  EXPECT_EQ(filesOf(device_.fs), before);
}

TEST(BoxOpeningOnDisk, OnlyStaleTemporaryFilesOfOurOwnWritesAreRemoved) {
  TestFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string tavlo = folder.path() + "/tavlo";
  std::filesystem::create_directories(tavlo);
  auto make = [&](const std::string& name, bool old) {
    std::ofstream(tavlo + "/" + name) << "half a write";
    if (old) {
      struct utimbuf times {
        // Access and modification time are both set back, since staleness is judged by the age of
        // the file.
        1'000'000'000, 1'000'000'000
      };  // 2001
      ASSERT_EQ(::utime((tavlo + "/" + name).c_str(), &times), 0);
    }
  };
  make(".velisk-tmp-project.tavlo-Ab12Cd", true);          // ours, stale: goes
  make(".velisk-tmp-project.tavlo.journal-zz99ZZ", true);  // ours, stale: goes
  make(".velisk-tmp-project.tavlo-Xy34Zw", false);         // ours, being written: stays
  make(".velisk-tmp-notes", true);                         // not our pattern: stays
  make("project.unreadable-2001-09-09.tavlo", true);       // the writer's: stays
  auto fs = newPosixFileSystem();
  ManualTimers timers(kTestStartMs);
  SaveStatusBoard board;
  DesktopBoxStore store(fs.get(), tavlo + "/project.tavlo", &timers, &board);
  ActiveBoxEnv env;
  env.store = &store;
  // The tidying happens while the box loads, before the box file is read.
  auto box = ActiveBox::start(std::move(env));
  ASSERT_TRUE(box.isOk());
  ASSERT_TRUE((*box)->close().isOk());
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tavlo)) {
    names.insert(entry.path().filename().string());
  }
  // Three of the five planted files survive. There was no box in the folder, so the start seeded
  // one, and its snapshot and journal are the other two names.
  EXPECT_EQ(names, (std::set<std::string>{".velisk-tmp-project.tavlo-Xy34Zw", ".velisk-tmp-notes",
                                          "project.unreadable-2001-09-09.tavlo", "project.tavlo",
                                          "project.tavlo.journal"}));
}

// A box file that is a pipe or a device fails the start at once, with the
// special file left where it is.
TEST(BoxOpeningOnDisk, ASpecialFileInPlaceOfTheBoxFailsTheStartAndStays) {
  TestFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string tavlo = folder.path() + "/tavlo";
  const std::string box = tavlo + "/project.tavlo";
  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a link to /dev/zero");
    // Clears the special file of the round before; a link is removed itself, not what it points
    // to.
    std::filesystem::remove_all(tavlo);
    std::filesystem::create_directories(tavlo);
    // Opening a pipe that has no writer would block, and /dev/zero never ends, so the kind of file
    // has to be checked before its content is read.
    ASSERT_EQ(pipe ? ::mkfifo(box.c_str(), 0600) : ::symlink("/dev/zero", box.c_str()), 0);
    auto fs = newPosixFileSystem();
    ManualTimers timers(kTestStartMs);
    SaveStatusBoard board;
    DesktopBoxStore store(fs.get(), box, &timers, &board);
    ActiveBoxEnv env;
    env.store = &store;
    auto started = ActiveBox::start(std::move(env));
    ASSERT_FALSE(started.isOk());
    EXPECT_EQ(started.status().code(), StatusCode::kIOError);
    EXPECT_NE(started.status().message().find("not a regular file"), std::string::npos);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tavlo)) {
      names.insert(entry.path().filename().string());
    }
    // A single name means that nothing was renamed aside and that no new box or journal was
    // written next to it.
    EXPECT_EQ(names, std::set<std::string>{"project.tavlo"});
  }
}

}  // namespace
}  // namespace velisk::store
