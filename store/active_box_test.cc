// The open box on the desktop road: start-up, flushing and daily words, the
// journal of increments and compaction, leaving, project files, the library.
#include "store/active_box.h"

#include <gtest/gtest.h>

#include "box_test_util.h"
#include "model/word_count.h"
#include "store/box_seed.h"
#include "store/journal.h"

namespace velisk::store {
namespace {

// Runs the open box on a test device whose clock is moved by hand and whose files can be made to
// fail. Edits go in through type or the model, a flush runs by timer, bump or leave, and the tests
// compare the box's views with what the journal and the box file hold. Reopening the same device
// with a new store shows what survived on disk or in storage. Tests that need another language, a
// bare store or files in place before the start make their own device.
class ActiveBoxTest : public ::testing::Test {
 protected:
  // The store comes first because start() hands it to the box. The id kept in scene_ still finds
  // the seeded scene after a restart.
  void SetUp() override {
    store_ = device_.newStore(&board_);
    box_ = start();
    scene_ = firstScene(*box_->project());
  }

  // A failed start is reported with EXPECT, since a fatal ASSERT cannot be used in a function that
  // returns a value. The caller then gets null.
  std::unique_ptr<ActiveBox> start() {
    auto box = device_.startBox(store_.get());
    EXPECT_TRUE(box.isOk()) << box.status().toString();
    return box.isOk() ? std::move(*box) : nullptr;
  }

  // Closes the box and opens the files again in a new store, as a restart.
  void restart() {
    ASSERT_TRUE(box_->close().isOk());
    // The box goes before its store is replaced, because it was given only a plain pointer to it.
    box_.reset();
    store_ = device_.newStore(&board_);
    box_ = start();
  }

  // The model the box file alone opens as.
  std::unique_ptr<model::ProjectModel> boxFileAlone() {
    // Decodes the file directly instead of through the store, so journal records are not replayed
    // and edits not yet compacted stay invisible here.
    Result<std::string> bytes = device_.fs.readFile(TestDevice::boxPath());
    EXPECT_TRUE(bytes.isOk());
    auto model = model::ProjectModel::fromSnapshot(crdt::Bytes(bytes->begin(), bytes->end()));
    EXPECT_TRUE(model.isOk());
    return model.isOk() ? std::move(*model) : nullptr;
  }

  // An unreadable journal also gives 0, but the EXPECT fails the test, so it cannot pass for an
  // empty one.
  std::size_t journalRecords() {
    Result<JournalContents> read = readJournal(device_.fs, journalPathFor(TestDevice::boxPath()));
    EXPECT_TRUE(read.isOk());
    return read.isOk() ? read->records.size() : 0;
  }

  // Adds up all days, so the result does not depend on the day the test clock shows.
  double dailyWords() {
    double words = 0;
    for (const model::DayWords& day : box_->lp().dailyWords()) words += day.words;
    return words;
  }

  // Members are destroyed from last to first. The box closes itself in its destructor and still
  // uses the store, the storage and the timers then, so it must stay declared after them.
  TestDevice device_;
  SaveStatusBoard board_;
  std::unique_ptr<DesktopBoxStore> store_;
  std::unique_ptr<ActiveBox> box_;
  std::string scene_;
};

TEST_F(ActiveBoxTest, AFreshStartOpensASeededBoxAndWritesItsFile) {
  EXPECT_EQ(box_->opening().outcome, OpenOutcome::kNew);
  const model::Project& project = *box_->project();
  const model::Node* root = project.node(project.rootId);
  ASSERT_EQ(root->children.size(), 1u);
  const model::Node* chapter = project.node(root->children[0]);
  EXPECT_EQ(chapter->title, "Chapter 1");
  ASSERT_EQ(chapter->children.size(), 1u);
  const model::Node* scene = project.node(chapter->children[0]);
  EXPECT_TRUE(scene->isDoc());
  EXPECT_EQ(scene->title, "Scene 1");
  EXPECT_EQ(scene->content, u"");
  EXPECT_EQ(box_->derived()->chapters, 1);
  EXPECT_EQ(box_->derived()->scenes, 1);

  // startModel() ends with a save, so the status is set before any edit and before any time has
  // passed.
  EXPECT_EQ(board_.current().state, SaveState::kSaved);
  EXPECT_EQ(board_.current().atMs, kTestStartMs);
  auto alone = boxFileAlone();
  ASSERT_NE(alone, nullptr);
  // The same id shows that the file holds this very box and not a second seeding.
  EXPECT_EQ(firstScene(*alone->toProject()), scene_);
  EXPECT_EQ(journalRecords(), 0u);
}

TEST(ActiveBoxStart, ANewBoxIsSeededInTheInterfaceLanguage) {
  TestDevice device;
  SaveStatusBoard board;
  auto store = device.newStore(&board);
  const i18n::Catalogue french(i18n::Language::kFr);
  auto box = device.startBox(store.get(), true, &french);
  ASSERT_TRUE(box.isOk());
  const model::Project& project = *(*box)->project();
  const model::Node* chapter = project.node(project.node(project.rootId)->children.at(0));
  EXPECT_EQ(chapter->title, french.lookup("seed_chapter"));
  EXPECT_EQ(project.node(chapter->children.at(0))->title, french.lookup("seed_scene"));
  // Guards the two checks above: if the French lookup merely gave the English text, they would
  // pass without proving anything.
  EXPECT_NE(chapter->title, "Chapter 1");
}

TEST_F(ActiveBoxTest, TextEditsFlushOnce80MsAfterTheFirstAsOneJournalRecord) {
  std::vector<SaveState> seen;
  // Subscribed after the start-up save, so only states caused by the typing are collected.
  board_.subscribe([&](const SaveStatus& status) { seen.push_back(status.state); });
  type(*box_, scene_, u"It was ");
  device_.timers.advance(40);
  type(*box_, scene_, u"a dark ");
  EXPECT_EQ(box_->text(scene_), u"It was a dark ");  // the view follows at once
  // The clock now stands at 79 ms. The edit at 40 ms did not move the flush, which stays due at 80
  // ms; a restarted delay would put it at 120 ms.
  device_.timers.advance(39);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(box_->derived()->manuscriptWords, 0);
  device_.timers.advance(1);
  // Two edits give one pair of states, so both went into a single save.
  EXPECT_EQ(seen, (std::vector<SaveState>{SaveState::kSaving, SaveState::kSaved}));
  EXPECT_EQ(box_->derived()->manuscriptWords, 4);
  EXPECT_EQ(journalRecords(), 1u);
  EXPECT_EQ(boxFileAlone()->text(scene_), u"");  // typing never rewrites the box file

  // Compaction 5 s after the last save: the box file alone holds everything.
  device_.timers.advance(kCompactionDelayMs - 1);
  // One millisecond early the record must still be there, which pins the moment of compaction from
  // both sides.
  EXPECT_EQ(journalRecords(), 1u);
  device_.timers.advance(1);
  EXPECT_EQ(journalRecords(), 0u);
  EXPECT_EQ(boxFileAlone()->text(scene_), u"It was a dark ");
}

TEST_F(ActiveBoxTest, TheCurrentCountsFollowTheTextBeforeTheFlushWhichStillCountsTheWordsWritten) {
  type(*box_, scene_, u"It was a dark ");
  // Asking for the current counts must not move previousTotal_. Otherwise the flush would compute
  // 4 - 4 = 0 and the four words would be missing from the daily count.
  EXPECT_EQ(box_->currentDerived()->manuscriptWords, 4);
  EXPECT_EQ(box_->derived()->manuscriptWords, 0);  // published at the flush
  device_.timers.advance(kTextFlushDelayMs);
  EXPECT_EQ(box_->derived()->manuscriptWords, 4);
  EXPECT_EQ(dailyWords(), 4);
}

TEST(DesktopBoxStore, OpeningReadsTheSnapshotThenEveryIntactRecordAndIgnoresATornOne) {
  TestDevice device;
  SaveStatusBoard board;
  auto fallback = [&] { return newSeededBox(device.modelEnv()); };
  std::string scene;
  {
    // This store is gone at the end of the block, so the second one knows only what the files
    // hold.
    auto store = device.newStore(&board);
    Result<LoadedBox> loaded = store->load("default", fallback, device.modelEnv());
    ASSERT_TRUE(loaded.isOk());
    model::ProjectModel& model = *loaded->model;
    scene = firstScene(*model.toProject());
    ASSERT_TRUE(store->save(model).isOk());  // the first save writes the snapshot
    for (std::u16string_view word : {u"one ", u"two "}) {
      ASSERT_TRUE(model.appendText(scene, word).isOk());
      ASSERT_TRUE(store->save(model).isOk());
    }
    EXPECT_EQ(store->journalIncrements(), 2u);
    // The machine stops in the middle of the next append.
    std::string torn = encodeJournalRecord("three");
    // Appended past the store, so only the next opening meets the half record.
    ASSERT_TRUE(device.fs.appendFile(store->journalPath(), torn.substr(0, torn.size() / 2)).isOk());
  }
  auto store = device.newStore(&board);
  Result<LoadedBox> again = store->load("default", fallback, device.modelEnv());
  ASSERT_TRUE(again.isOk());
  EXPECT_EQ(again->outcome, OpenOutcome::kOpened);
  EXPECT_EQ(again->model->text(scene), u"one two ");
  Result<JournalContents> journal = readJournal(device.fs, store->journalPath());
  ASSERT_TRUE(journal.isOk());
  EXPECT_EQ(journal->end, JournalEnd::kClean);  // the torn record was cut away
  // Cutting the tail must not take intact records with it.
  EXPECT_EQ(journal->records.size(), 2u);
}

TEST_F(ActiveBoxTest, ABoxFileOrJournalRemovedWhileOpenIsWrittenAnewAtTheNextFlush) {
  for (const std::string& path : {TestDevice::boxPath(), journalPathFor(TestDevice::boxPath())}) {
    SCOPED_TRACE(path);
    // This flush puts a record into the journal before a file is removed, so the 0 at the end of
    // the round shows that the box was written whole.
    type(*box_, scene_, u"more ");
    device_.timers.advance(kTextFlushDelayMs);
    ASSERT_TRUE(device_.fs.remove(path).isOk());
    type(*box_, scene_, u"text ");
    device_.timers.advance(kTextFlushDelayMs);
    EXPECT_EQ(board_.current().state, SaveState::kSaved);
    // The text grows from round to round, so the file is compared with the box and not with a
    // fixed string.
    EXPECT_EQ(boxFileAlone()->text(scene_), box_->text(scene_));
    EXPECT_EQ(journalRecords(), 0u);
  }
}

// The manuscript totals run 0, 3, 1, 6, 8 from flush to flush, and each step below is worked out
// from the total before it.
TEST_F(ActiveBoxTest, DailyWordsCountTypingOnlyNeverImportsNorDeletions) {
  type(*box_, scene_, u"one two three ");
  box_->bump();
  EXPECT_EQ(dailyWords(), 3);
  // 1 - 3 = -2 adds nothing, but the previous total still drops to 1, so later words are counted
  // from there.
  ASSERT_TRUE(box_->lp().setContent(scene_, u"one").isOk());
  box_->bump();
  EXPECT_EQ(dailyWords(), 3);  // deleting never subtracts
  // The total is 1 before the action and 6 after it, so 5 words are set aside and the flush inside
  // withImport() finds 6 - 1 - 5 = 0 written.
  ASSERT_TRUE(
      box_->withImport([&](model::ProjectModel& m) { return m.appendText(scene_, u" a b c d e"); })
          .isOk());
  EXPECT_EQ(dailyWords(), 3);  // imported words are never written words
  // Measured from the opening: 6 - 0 - 5 = 1. Unlike the daily count, this number falls when text
  // is deleted.
  EXPECT_EQ(box_->sessionWords(), 1);
  type(*box_, scene_, u" four five");
  device_.timers.advance(kTextFlushDelayMs);
  // 8 - 6 = 2 new words on top of 3. The previous flush cleared the import counter, so it does not
  // swallow them.
  EXPECT_EQ(dailyWords(), 5);
  EXPECT_EQ(box_->sessionWords(), 3);
  EXPECT_EQ(box_->words(), 8);
}

TEST_F(ActiveBoxTest, TwoHundredIncrementsOrClosingCompact) {
  // The clock is never moved in this test, so the delayed compaction cannot interfere and only the
  // number of increments counts.
  for (int i = 0; i < static_cast<int>(kMaxJournalIncrements) - 1; ++i) {
    type(*box_, scene_, u"w ");
    box_->bump();
  }
  EXPECT_EQ(journalRecords(), kMaxJournalIncrements - 1);
  // With a limit of 200 the loop leaves 199 records; this flush makes the 200th increment and
  // folds them all into the box file.
  type(*box_, scene_, u"w ");
  box_->bump();
  EXPECT_EQ(journalRecords(), 0u);
  type(*box_, scene_, u"last");
  box_->bump();
  EXPECT_EQ(journalRecords(), 1u);
  ASSERT_TRUE(box_->close().isOk());
  EXPECT_EQ(journalRecords(), 0u);
  // Each "w " is 2 code units and "last" is 4, so a limit of 200 gives 404.
  EXPECT_EQ(boxFileAlone()->text(scene_).size(), 2 * kMaxJournalIncrements + 4);
}

TEST_F(ActiveBoxTest, LeavingWithin80MsKeepsTheKeystrokeAndStoresTheWordCounts) {
  type(*box_, scene_, u"kept");
  box_->leave();  // no time has passed: the flush runs now
  // Leaving runs the waiting flush but does not compact; that happens on closing.
  EXPECT_EQ(journalRecords(), 1u);
  // After that save the store's written version equals the model's, so leave() removes the key
  // instead of filling it.
  EXPECT_FALSE(device_.storage->get(pendingKey("default")).has_value());  // all saved
  std::optional<std::string> counts = device_.storage->get(wordCountsKey("default"));
  ASSERT_TRUE(counts.has_value());
  EXPECT_NE(counts->find(scene_), std::string::npos);
  restart();
  EXPECT_EQ(box_->opening().outcome, OpenOutcome::kOpened);
  EXPECT_EQ(box_->text(scene_), u"kept");
}

TEST_F(ActiveBoxTest, StartUpTakesWordCountsFromTheCacheWhenTheTextIsUnchanged) {
  type(*box_, scene_, u"four words of text");
  device_.timers.advance(kTextFlushDelayMs);
  const std::u16string text = box_->text(scene_);
  // The length is in UTF-16 code units, 18 for this text.
  const std::string length = std::to_string(text.size());
  const std::string hash = std::to_string(model::cyrb53(text));
  struct Case {
    const char* name;
    std::string cache;
    std::int64_t words;
  };
  // A cached count is taken as it is (here a wrong one, to tell it apart
  // from a recount) only when the length and the hash still match.
  for (const Case& c : {
           Case{"matching",
                "{\"v\":2,\"docs\":{\"" + scene_ + "\":[" + length + "," + hash + ",40]}}", 40},
           Case{"other hash", "{\"v\":2,\"docs\":{\"" + scene_ + "\":[" + length + ",1,40]}}", 4},
           Case{"unreadable", "{not json", 4},
       }) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(box_->close().isOk());  // (stores the cache of the box it leaves)
    // Planted after closing, since closing writes the real cache to the same key. The destructor
    // run by reset() finds the box already closed and does not write over it.
    ASSERT_TRUE(device_.storage->set(wordCountsKey("default"), c.cache).isOk());
    box_.reset();
    store_ = device_.newStore(&board_);
    box_ = start();
    EXPECT_EQ(box_->derived()->manuscriptWords, c.words);
  }
}

TEST_F(ActiveBoxTest, UnsavedChangesGoToThePendingKeyAndComeBackAtTheNextStart) {
  device_.fs.failAllWrites(IoFailure::kQuota);
  type(*box_, scene_, u"not on disk yet");
  // The flush cannot save, so the store's written version stays behind the model's and leave()
  // exports the difference to the storage, which the file faults do not touch.
  box_->leave();
  EXPECT_EQ(board_.current().state, SaveState::kError);
  ASSERT_TRUE(device_.storage->get(pendingKey("default")).has_value());
  box_.reset();  // its closing compaction fails too
  // Cleared only once the box is gone. With working files its destructor could save the text and
  // drop the key, and the start below would no longer depend on the key.
  device_.fs.clearFaults();
  store_ = device_.newStore(&board_);
  box_ = start();
  EXPECT_EQ(box_->text(scene_), u"not on disk yet");
  // The start saves right after importing the key, so the recovered text needs no further edit to
  // reach the disk.
  EXPECT_EQ(board_.current().state, SaveState::kSaved);
}

TEST_F(ActiveBoxTest, DocsByTagAndUntaggedComeInTreeOrder) {
  auto note = box_->lp().capture(u"an idea #plot");
  auto second = box_->lp().addDoc(box_->project()->node(box_->project()->rootId)->children[0],
                                  "Scene 2", u"no tag here");
  ASSERT_TRUE(note.isOk() && second.isOk());
  ASSERT_TRUE(box_->lp().setContent(scene_, u"the storm #plot/storm").isOk());
  // docsWhere() takes its order from the derived view, so the new documents are listed only after
  // a flush.
  box_->bump();
  // A tag also answers for the tags below it: plot finds plot/storm, but plot/storm does not find
  // plot.
  EXPECT_EQ(box_->byTag(u"plot"), (std::vector<std::string>{scene_, *note}));
  EXPECT_EQ(box_->byTag(u"plot/storm"), std::vector<std::string>{scene_});
  EXPECT_EQ(box_->untagged(), std::vector<std::string>{*second});
  // The captured note counts in the inbox and not as a scene.
  EXPECT_EQ(box_->derived()->scenes, 2);
  EXPECT_EQ(box_->derived()->inboxWords, 3);  // "an idea #plot"
}

TEST_F(ActiveBoxTest, TheDesktopLibraryHoldsOneBoxAndRefusesWebOnlyOperations) {
  EXPECT_TRUE(box_->boxes().list().empty());
  EXPECT_EQ(box_->boxes().current(), "default");
  EXPECT_EQ(store_->title("default"), "");
  // Some of these calls are refused by the library and others by the store behind it, yet all must
  // carry the same message.
  std::vector<Status> refused = {
      box_->boxes().create("Second").status(),
      box_->boxes()
          .createFilled("Second", [](model::ProjectModel&) { return Status::ok(); })
          .status(),
      box_->boxes().remove("default"),
      box_->boxes().open("3f2c"),
      box_->boxes().fileFeuillet(scene_, "3f2c"),
      box_->boxes().makeBoxFromFeuillet(scene_).status(),
      store_->rename("default", "x"),
  };
  for (const Status& status : refused) EXPECT_EQ(status.message(), kWebOnlyMessage);
  EXPECT_TRUE(box_->boxes().open("default").isOk());
  // The store refused a rename above, but the library writes the title into the model and flushes,
  // so the view shows it at once.
  ASSERT_TRUE(box_->boxes().rename("default", "The Long Night").isOk());
  EXPECT_EQ(box_->project()->node(box_->project()->rootId)->title, "The Long Night");
  // read() hands out the current view itself, so the same pointer comes back.
  EXPECT_EQ(box_->boxes().read("default").value(), box_->project());
}

TEST_F(ActiveBoxTest, SaveAsProposesTheBookSlugAsFileName) {
  EXPECT_EQ(proposedProjectFileName(*box_->project()), "untitled.tavlo");
  // Accents are dropped, letters lowered, the apostrophe and the inner space become hyphens, and
  // the outer spaces vanish.
  ASSERT_TRUE(box_->boxes().rename("default", " L'Été noir ").isOk());
  EXPECT_EQ(proposedProjectFileName(*box_->project()), "l-ete-noir.tavlo");
}

TEST_F(ActiveBoxTest, AProjectFileOpenedReplacesTheBoxWhenItSharesNoHistory) {
  // Another book, saved as a project file.
  auto other = newSeededBox(device_.modelEnv());
  ASSERT_TRUE(other->setTitle(other->rootId(), "Other Book").isOk());
  ASSERT_TRUE(store_->saveAs(*other, "/data/other.tavlo").isOk());
  // Puts the first book on disk, so there is older content that could wrongly come back.
  type(*box_, scene_, u"first book");
  box_->bump();

  auto opened = store_->openProjectFile("/data/other.tavlo", device_.modelEnv());
  ASSERT_TRUE(opened.isOk());
  ASSERT_TRUE(box_->open(std::move(*opened)).isOk());
  EXPECT_EQ(box_->project()->node(box_->project()->rootId)->title, "Other Book");
  // Shows that the replacement reached the files and not only the model in memory.
  restart();
  EXPECT_EQ(box_->project()->node(box_->project()->rootId)->title, "Other Book");
  EXPECT_EQ(box_->text(scene_), u"");  // the first book's scene is not in it
  // text() is empty for a missing node as well as for an empty scene, so only this check proves
  // that the scene is gone.
  EXPECT_EQ(box_->project()->node(scene_), nullptr);
}

TEST_F(ActiveBoxTest, AProjectFileSharingHistoryIsMergedWithTheBox) {
  type(*box_, scene_, u"base ");
  box_->bump();
  // The copy is taken after "base " was flushed, so both sides share that history and the two
  // later edits are made apart.
  ASSERT_TRUE(store_->saveAs(box_->lp(), "/data/copy.tavlo").isOk());
  auto opened = store_->openProjectFile("/data/copy.tavlo", device_.modelEnv());
  ASSERT_TRUE(opened.isOk());
  ASSERT_TRUE((*opened)->appendText(scene_, u"from the copy").isOk());
  type(*box_, scene_, u"in the box ");
  box_->bump();
  ASSERT_TRUE(box_->open(std::move(*opened)).isOk());
  restart();
  std::u16string text = box_->text(scene_);
  // The two additions were made without knowledge of each other, so each is searched for and no
  // order between them is expected.
  EXPECT_NE(text.find(u"from the copy"), std::u16string::npos);
  EXPECT_NE(text.find(u"in the box"), std::u16string::npos);
}

// Gives a valid document snapshot that lacks the structure of a box, so decoding alone is not
// enough to refuse it.
std::string documentWithoutRoots() {
  crdt::Doc doc;
  (void)doc.text("notes").insert(0, u"not a box");
  doc.commit();
  crdt::Bytes bytes = doc.exportSnapshot();
  return std::string(bytes.begin(), bytes.end());
}

TEST(UnreadableBoxFile, IsMovedAsideNeverOverwrittenAndANewBoxOpens) {
  const std::string box = TestDevice::boxPath();
  const std::string journal = journalPathFor(box);
  struct Case {
    const char* name;
    std::string path;  // the file written before opening
    std::string bytes;
    std::string keptAs;
  };
  const std::string aside = "/data/tavlo/project.unreadable-2023-11-14.tavlo";
  for (const Case& c : {
           Case{"damaged bytes", box, "VLKS not a box at all", aside},
           Case{"a document that is no box", box, documentWithoutRoots(), aside},
           Case{"a journal without its box file", journal, encodeJournalHeader(7),
                "/data/tavlo/project.tavlo.unreadable-2023-11-14.journal"},
       }) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    SaveStatusBoard board;
    ASSERT_TRUE(device.fs.makeFolders("/data/tavlo").isOk());
    ASSERT_TRUE(device.fs.writeFileAtomic(c.path, c.bytes).isOk());
    auto store = device.newStore(&board);
    auto opened = device.startBox(store.get());
    ASSERT_TRUE(opened.isOk()) << opened.status().toString();
    device.fs.clearFaults();
    ActiveBox& b = **opened;
    EXPECT_EQ(b.opening().outcome, OpenOutcome::kUnreadableMovedAside);
    EXPECT_FALSE(b.opening().problem.isOk());
    // The journal case has no box file to judge, so this message is expected only for the other
    // two.
    if (c.path == box) {
      EXPECT_EQ(b.opening().problem.message(), "not a Velisk box");
    }
    EXPECT_EQ(b.opening().movedAside, std::vector<std::string>{c.keptAs});
    // The kept file must match byte for byte, since it is the only copy of what the writer had.
    EXPECT_EQ(*device.fs.readFile(c.keptAs), c.bytes);
    EXPECT_EQ(b.derived()->scenes, 1);
    ASSERT_TRUE(b.close().isOk());
    Result<std::string> rewritten = device.fs.readFile(box);
    ASSERT_TRUE(rewritten.isOk());
    // The old path now holds a box that opens, which shows that the new box took the place of the
    // moved file.
    EXPECT_TRUE(model::ProjectModel::fromSnapshot(crdt::Bytes(rewritten->begin(), rewritten->end()))
                    .isOk());
  }
}

TEST(UnreadableBoxFile, NothingOpensWhenItCannotBeMovedAside) {
  TestDevice device;
  SaveStatusBoard board;
  ASSERT_TRUE(device.fs.makeFolders("/data/tavlo").isOk());
  ASSERT_TRUE(device.fs.writeFileAtomic(TestDevice::boxPath(), "damaged").isOk());
  // Set only after the folder and the damaged file are written, because these faults would stop
  // the preparation too.
  device.fs.failAllWrites(IoFailure::kPermission);
  auto store = device.newStore(&board);
  auto box = device.startBox(store.get());
  EXPECT_FALSE(box.isOk());
  EXPECT_EQ(classifyIoFailure(box.status()), IoFailure::kPermission);
  device.fs.clearFaults();
  // The start failed before anything was saved, so the seeded box did not replace the damaged
  // file.
  EXPECT_EQ(*device.fs.readFile(TestDevice::boxPath()), "damaged");
}

}  // namespace
}  // namespace velisk::store
