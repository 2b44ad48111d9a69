/*
 * Checks checkpoints, restoring, rewrites and scene snapshots against a live model holding one
 * scene. The fixture gives each case its own model, and the cases act through ProjectModel, going
 * down to the raw lists to count entries or plant one the model cannot read. Much rests on list
 * order: checkpoints are listed oldest first, while a doc's snapshots come newest first. Several
 * cases end with undo, to show how many steps an operation took.
 */
#include <gtest/gtest.h>

#include "model/project_model.h"

namespace velisk::model {
namespace {

class Versions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is shared with the lambda because the model goes on calling it after SetUp has
    // returned. A fixed start makes the values repeat from run to run.
    auto counter = std::make_shared<std::uint64_t>(0x77);
    model_ = ProjectModel::create({[counter] { return ++*counter; }, [] { return 0.0; }});
    scene_ = addDoc(model_->rootId(), u"The first draft.");
  }

  // Builds the node directly on the tree and gives it no title, so the view shows an empty one.
  // The commit comes before setContent, keeping creation and text in separate steps.
  std::string addDoc(const std::string& parent, std::u16string_view text) {
    crdt::TreeRef tree = model_->tree();
    crdt::TreeId id = *tree.create(*crdt::parseOpId(parent));
    (void)tree.data(id).set("kind", "doc");
    model_->doc().commit();
    std::string docId = crdt::toString(id);
    EXPECT_TRUE(model_->setContent(docId, text).isOk());
    return docId;
  }

  std::unique_ptr<ProjectModel> model_;
  std::string scene_;
};

TEST_F(Versions, PruningKeepsThirtyAutomaticAndEveryNamedCheckpoint) {
  for (int i = 0; i < 30; ++i) (void)model_->markCheckpoint("auto", 1000 + i, true);
  for (int i = 0; i < 5; ++i) (void)model_->markCheckpoint("named " + std::to_string(i), 2000 + i);
  (void)model_->doc().list("checkpoints").push("not json");  // unreadable counts as automatic
  model_->doc().commit("cp");
  // 30 automatic, 5 named and the unreadable one. The raw push bypasses markCheckpoint, so nothing
  // has been pruned yet.
  EXPECT_EQ(model_->doc().list("checkpoints").length(), 36u);

  (void)model_->markCheckpoint("one more", 3000, true);
  // The new entry makes 37, of which 32 count as automatic; two go and 35 stay.
  EXPECT_EQ(model_->doc().list("checkpoints").length(), 35u);
  const auto& list = model_->listCheckpoints();
  int named = 0;
  for (const CheckpointRecord& r : list) named += r.automatic ? 0 : 1;
  EXPECT_EQ(named, 5);
  // The entries at 1000 and 1001 were removed.
  EXPECT_EQ(list.front().at, 1002);  // the two oldest automatic ones went
}

TEST_F(Versions, AnImportPrunesTheOtherDevicesCheckpointsToo) {
  // Forked before either side marks anything, so the two sets of twenty are concurrent.
  auto other = model_->fork();
  for (int i = 0; i < 20; ++i) (void)model_->markCheckpoint("mine", 100 + i, true);
  for (int i = 0; i < 20; ++i) (void)other->markCheckpoint("theirs", 200 + i, true);
  auto imported = model_->doc().import(other->doc().exportUpdates(model_->doc().oplogVersion()));
  ASSERT_TRUE(imported.isOk());
  // The import alone brings 40 down to 30, with no further checkpoint marked here.
  EXPECT_EQ(model_->doc().list("checkpoints").length(), 30u);
  // The removals are already committed, not left waiting for the next edit.
  EXPECT_FALSE(model_->doc().hasPending());
}

TEST_F(Versions, RestoringTheOldestOfThirtyAutomaticCheckpointsKeepsIt) {
  for (int i = 0; i < 30; ++i) {
    // Each checkpoint gets its own text, so "draft a" can only come from the first.
    ASSERT_TRUE(model_->setContent(scene_, u"draft " + std::u16string(1, u'a' + i)).isOk());
    (void)model_->markCheckpoint("auto", 1000 + i, true);
  }
  std::string oldest = model_->listCheckpoints().front().id;
  // Each restore adds an automatic checkpoint. The first leaves 30 besides the protected one, so
  // nothing goes; the second makes 31, and the next oldest is removed instead.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(model_->restoreCheckpoint(oldest, 5000 + attempt).isOk());
    EXPECT_EQ(model_->text(scene_), u"draft a");
    EXPECT_EQ(model_->listCheckpoints().front().id, oldest);
  }
  ASSERT_TRUE(model_->restoreCheckpointFull(oldest, 6000).isOk());
  EXPECT_EQ(model_->listCheckpoints().front().id, oldest);
}

TEST_F(Versions, AutomaticCheckpointRule) {
  struct Case {
    CheckpointTrigger trigger;
    bool changed;
    double words;
    double elapsedMs;
    bool due;
  };
  const Case cases[] = {
      {CheckpointTrigger::kTick, true, 299, 9 * 60'000, false},
      {CheckpointTrigger::kTick, true, 300, 9 * 60'000, true},
      {CheckpointTrigger::kTick, true, 0, 10 * 60'000, true},
      {CheckpointTrigger::kTick, false, 500, 20 * 60'000, false},
      {CheckpointTrigger::kSwitch, true, 0, 30'000, false},
      {CheckpointTrigger::kSwitch, true, 0, 61'000, true},
      {CheckpointTrigger::kSwitch, false, 0, 61'000, false},
      {CheckpointTrigger::kSave, true, 0, 60'000, true},
  };
  for (const Case& c : cases) {
    double now = 1.7e12;
    auto id =
        model_->markAutoCheckpointIfDue(c.trigger, {c.changed, c.words, now - c.elapsedMs}, now);
    EXPECT_EQ(id.has_value(), c.due) << int(c.trigger) << " " << c.words << " " << c.elapsedMs;
    if (id) {
      // Only the prefix is compared, since the hour that follows depends on the time zone.
      EXPECT_EQ(model_->listCheckpoints().back().label.rfind("auto \u2014 ", 0), 0u);
    }
  }
}

TEST_F(Versions, ProjectAtShowsThePastAndLeavesTheDocumentLive) {
  std::string id = *model_->markCheckpoint("first", 1);
  ASSERT_TRUE(model_->setContent(scene_, u"The second draft.").isOk());
  auto past = model_->projectAt(id);
  ASSERT_TRUE(past.isOk());
  EXPECT_EQ((*past)->node(scene_)->content, u"The first draft.");
  // Reading the past must leave the document attached, or the next edit would be refused.
  EXPECT_FALSE(model_->isDetached());
  EXPECT_EQ(model_->projectAt("cp-nope").status().message(), "unknown checkpoint: cp-nope");
}

TEST_F(Versions, RestoringTheTextKeepsNewScenesAndTakesACheckpointFirst) {
  std::string id = *model_->markCheckpoint("first", 1);
  ASSERT_TRUE(model_->setContent(scene_, u"Rewritten.").isOk());
  ASSERT_TRUE(model_->setTitle(scene_, "Renamed").isOk());
  std::string later = addDoc(model_->rootId(), u"A scene written after.");

  ASSERT_TRUE(model_->restoreCheckpoint(id, 5000).isOk());
  ProjectPtr view = model_->toProject();
  EXPECT_EQ(view->node(scene_)->content, u"The first draft.");
  // The scene had no title when the checkpoint was made, so restoring clears "Renamed".
  EXPECT_EQ(view->node(scene_)->title, "");
  EXPECT_EQ(view->node(later)->content, u"A scene written after.");
  EXPECT_EQ(model_->listCheckpoints().back().label, "before-restore:5000");
  ASSERT_TRUE(model_->undo());  // each field set is its own step
  // Content is restored before the title, and neither goal nor metadata differs, so one undo takes
  // back the title alone.
  EXPECT_EQ(model_->toProject()->node(scene_)->title, "Renamed");
}

TEST_F(Versions, RewriteSkipsUnchangedTextsAndIsOneStep) {
  auto none = model_->applyPolish({{scene_, u"The first draft."}}, 10);
  ASSERT_TRUE(none.isOk());
  // An ok result without an id means that nothing differed and no checkpoint was made.
  EXPECT_FALSE(none->has_value());
  auto id = model_->applyPolish({{scene_, u"The first draft…"}}, 11);
  ASSERT_TRUE(id.isOk());
  ASSERT_TRUE(id->has_value());
  EXPECT_EQ(model_->listCheckpoints().back().label, "before-polish:11");
  ASSERT_TRUE(model_->undo());
  EXPECT_EQ(model_->text(scene_), u"The first draft.");
}

TEST_F(Versions, FreezingKeepsTheTwentyNewestAndEveryImportedSnapshot) {
  ASSERT_TRUE(model_->importDocSnapshot(scene_, "from the old project", 1, u"old").isOk());
  for (int i = 0; i < 21; ++i) {
    ASSERT_TRUE(model_->snapshotDoc(scene_, " take " + std::to_string(i) + " ", 100 + i).isOk());
  }
  std::vector<DocSnapshotRecord> snapshots = model_->docSnapshots(scene_);
  // 21 snapshots under a cap of 20 lose "take 0"; the remaining 20 and the imported one make 21.
  ASSERT_EQ(snapshots.size(), 21u);
  EXPECT_EQ(snapshots.front().label, "take 20");
  EXPECT_EQ(snapshots[19].label, "take 1");
  // Imported before the others, so it comes last in the newest-first order and would have been the
  // first to go if it counted.
  EXPECT_TRUE(snapshots.back().imported);
  EXPECT_EQ(model_->frozenDocIds(), std::set<std::string>{scene_});
}

TEST_F(Versions, CopiedDocsBringTheirImportedSnapshotsInTheSameUndoStep) {
  auto other = ProjectModel::create();
  auto folder = other->addFolder(other->rootId(), "Part");
  ASSERT_TRUE(folder.isOk());
  auto doc = other->addDoc(*folder, "Scene", u"Now.");
  ASSERT_TRUE(doc.isOk());
  // Only the first names a doc that is copied; the second names a folder and the third an id
  // absent from the source.
  std::vector<DocSnapshotRecord> snapshots = {
      {"", *doc, " first draft ", 1000, u"Then.", true},
      {"", *folder, "not a doc", 2000, u"ignored", true},
      {"", "elsewhere", "not copied", 3000, u"ignored", true}};
  std::map<std::string, std::string> ids;
  ASSERT_TRUE(model_
                  ->importProjectUnder(*other->toProject(), model_->rootId(), std::nullopt, &ids,
                                       {}, snapshots)
                  .isOk());
  // The map leads from the source's ids to the new ones, and the snapshot has to follow to the new
  // id.
  std::vector<DocSnapshotRecord> got = model_->docSnapshots(ids.at(*doc));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].label, "first draft");
  EXPECT_EQ(got[0].at, 1000);
  EXPECT_EQ(got[0].content, u"Then.");
  EXPECT_TRUE(got[0].imported);
  EXPECT_EQ(model_->frozenDocIds().size(), 1u);

  ASSERT_TRUE(model_->undo());  // the copy and its snapshots are one step
  EXPECT_EQ(model_->toProject()->node(ids.at(*doc)), nullptr);
  // No snapshot is left behind to keep the removed doc marked as frozen.
  EXPECT_TRUE(model_->frozenDocIds().empty());
}

TEST_F(Versions, SnapshotsRestoreAndFollowAnAbsorbingDoc) {
  auto id = model_->snapshotDoc(scene_, "", 100);
  ASSERT_TRUE(id.isOk());
  ASSERT_TRUE(model_->setContent(scene_, u"Changed.").isOk());
  ASSERT_TRUE(model_->restoreDocSnapshot(*id).isOk());
  EXPECT_EQ(model_->text(scene_), u"The first draft.");
  EXPECT_EQ(model_->restoreDocSnapshot("ds-x").message(), "unknown doc snapshot: ds-x");

  std::string other = addDoc(model_->rootId(), u"B");
  ASSERT_TRUE(model_->reassignDocSnapshots(scene_, other).isOk());
  EXPECT_TRUE(model_->docSnapshots(scene_).empty());
  // The entry moved rather than being copied: the old doc has none and the new one has exactly
  // one.
  EXPECT_EQ(model_->docSnapshots(other).size(), 1u);
}

}  // namespace
}  // namespace velisk::model
