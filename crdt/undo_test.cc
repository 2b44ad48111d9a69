// UndoManager: steps from local commits only, restoring what the writer
// expects when other peers' edits arrived in between.
#include <gtest/gtest.h>

#include "crdt/doc.h"
#include "doc_impl.h"

namespace velisk::crdt {
namespace {

// Edits two documents, peers 1 and 2, while an undo manager watches only the first, and checks the
// text, map and tree left after each undo and redo. Edits travel between the two as the span of
// changes between the receiver's version and the sender's, so a repeated exchange carries just the
// newer ones. Time is a counter that the tests move by hand, so whether commits join into one step
// depends on exact ages and not on how fast the test runs.
Status sync(const Doc& from, Doc& to) {
  return to.impl()
      .importChanges(from.impl().oplog().changesBetween(to.oplogVersion(), from.oplogVersion()))
      .status();
}

class UndoTest : public ::testing::Test {
 protected:
  UndoTest() : a_(1), b_(2), undo_(a_) {
    // The body runs once every member is initialised, so now_ is already 0 when the clock can
    // first be read, although it is declared after undo_.
    undo_.setClock([this] { return now_; });
  }
  void type(Doc& doc, std::uint32_t pos, std::string_view s) {
    ASSERT_TRUE(doc.text("t").insert(pos, s).isOk());
    doc.commit();
    now_ += 1000;
  }
  std::string text(Doc& doc) { return doc.text("t").toString(); }

  // undo_ observes a_ and stops observing it when destroyed, so a_ must be declared first and
  // outlive it.
  Doc a_, b_;
  UndoManager undo_;
  std::int64_t now_ = 0;
};

TEST_F(UndoTest, UndoOfAnInsertRemovesOnlyMyCharacters) {
  type(a_, 0, "hello");
  ASSERT_TRUE(sync(a_, b_).isOk());
  type(b_, 2, "XX");  // "heXXllo" on both after sync
  ASSERT_TRUE(sync(b_, a_).isOk());
  EXPECT_FALSE(undo_.canRedo());
  ASSERT_TRUE(undo_.undo());
  EXPECT_EQ(text(a_), "XX");
  EXPECT_TRUE(undo_.canRedo());
  ASSERT_TRUE(sync(a_, b_).isOk());  // the undo is a commit other peers receive
  EXPECT_EQ(text(b_), "XX");
  ASSERT_TRUE(undo_.redo());
  // "he" and "llo" each return behind their own deleted units, so the XX that arrived between them
  // stays in between.
  EXPECT_EQ(text(a_), "heXXllo");
  a_.impl().checkInvariants();
}

TEST_F(UndoTest, UndoOfADeletePutsTheTextBackWhereItStood) {
  type(a_, 0, "one two three");
  ASSERT_TRUE(a_.text("t").remove(3, 4).isOk());  // "one three"
  a_.commit();
  ASSERT_TRUE(sync(a_, b_).isOk());
  type(b_, 0, ">> ");
  ASSERT_TRUE(sync(b_, a_).isOk());
  ASSERT_TRUE(undo_.undo());
  EXPECT_EQ(text(a_), ">> one two three");
  // The typing step still names the first ids of " two". They must resolve to the units the
  // previous undo put back, or " two" would survive here.
  ASSERT_TRUE(undo_.undo());  // the typing itself
  EXPECT_EQ(text(a_), ">> ");
  ASSERT_TRUE(undo_.redo());
  // The second redo deletes " two" again, though the first has just re-created it under newer ids.
  ASSERT_TRUE(undo_.redo());
  EXPECT_EQ(text(a_), ">> one three");
  ASSERT_TRUE(undo_.undo());
  EXPECT_EQ(text(a_), ">> one two three");  // the re-inserted units are followed
}

TEST_F(UndoTest, MapsAndTreesGoBackToTheirFormerState) {
  auto map = a_.map("m");
  auto tree = a_.tree("tree");
  ASSERT_TRUE(map.set("k", 1).isOk());
  TreeId x = *tree.create();
  TreeId y = *tree.create();
  a_.commit();
  ASSERT_TRUE(map.set("k", 2).isOk());
  ASSERT_TRUE(tree.move(y, x).isOk());
  a_.commit();
  ASSERT_TRUE(tree.remove(x).isOk());
  a_.commit();

  ASSERT_TRUE(undo_.undo());  // the delete
  EXPECT_TRUE(tree.contains(x));
  EXPECT_EQ(tree.children(x), std::vector<TreeId>{y});
  ASSERT_TRUE(undo_.undo());  // the move and the set
  EXPECT_EQ(tree.roots(), (std::vector<TreeId>{x, y}));
  EXPECT_EQ(map.get("k")->asNumber(), 1);
  ASSERT_TRUE(undo_.undo());  // the creation
  EXPECT_TRUE(tree.roots().empty());
  // The key had no value before the first commit, so going back removes it instead of restoring 1.
  EXPECT_FALSE(map.get("k").has_value());
  EXPECT_FALSE(undo_.undo());
  ASSERT_TRUE(undo_.redo());
  // Tree nodes return under the same ids, unlike text units, so x and y still name them.
  EXPECT_EQ(tree.roots(), (std::vector<TreeId>{x, y}));
  a_.impl().checkInvariants();
}

TEST_F(UndoTest, MergeIntervalJoinsQuickCommits) {
  undo_.setMergeInterval(500);
  ASSERT_TRUE(a_.text("t").insert(0, "a").isOk());
  a_.commit();
  now_ += 100;
  ASSERT_TRUE(a_.text("t").insert(1, "b").isOk());
  a_.commit();
  now_ += 1000;
  ASSERT_TRUE(a_.text("t").insert(2, "c").isOk());
  a_.commit();
  // The commits fall at 0, 100 and 1100 ms: "b" is 100 ms old against a limit of 500 and joins
  // "a", while "c" comes 1000 ms later and stands alone.
  ASSERT_TRUE(undo_.undo());
  EXPECT_EQ(text(a_), "ab");
  ASSERT_TRUE(undo_.undo());
  EXPECT_EQ(text(a_), "");
  EXPECT_FALSE(undo_.canUndo());
}

TEST_F(UndoTest, ARunJoinsItsOwnYoungStepsOnly) {
  auto commitIn = [&](const char* run, std::size_t at, const char* s) {
    ASSERT_TRUE(a_.text("t").insert(at, s).isOk());
    // The run must be named before the commit, which uses it up; the next commit needs it named
    // again.
    if (*run) undo_.joinRun(run, 1000);
    a_.commit();
  };
  commitIn("r1", 0, "a");
  now_ += 900;
  commitIn("r1", 1, "b");  // young enough: joins
  now_ += 900;
  commitIn("r1", 2, "c");  // 900 ms after the last extension: joins
  commitIn("", 3, "|");    // outside the run: its own step
  commitIn("r1", 4, "d");  // after a commit outside: a new step
  now_ += 1500;
  commitIn("r1", 5, "e");  // after a pause: a new step
  commitIn("r2", 6, "f");  // another run: a new step
  // Five steps were recorded, "abc", "|", "d", "e" and "f", and each entry is the text left once
  // the newest remaining one is undone.
  const char* expected[] = {"abc|de", "abc|d", "abc|", "abc", ""};
  for (const char* text_after : expected) {
    ASSERT_TRUE(undo_.undo());
    EXPECT_EQ(text(a_), text_after);
  }
  EXPECT_FALSE(undo_.canUndo());
}

TEST_F(UndoTest, StepLimitExcludedOriginsAndImportsAreNotRecorded) {
  undo_.setMaxUndoSteps(2);
  undo_.addExcludeOriginPrefix("cp");
  type(a_, 0, "1");
  type(a_, 1, "2");
  type(a_, 2, "3");
  ASSERT_TRUE(a_.map("m").set("daily", 5).isOk());
  a_.commit("cp:daily");
  type(b_, 0, "remote ");
  ASSERT_TRUE(sync(b_, a_).isOk());
  ASSERT_TRUE(undo_.undo());
  ASSERT_TRUE(undo_.undo());
  EXPECT_FALSE(undo_.undo());
  // The limit of 2 dropped the step for "1", so that character can no longer be undone.
  EXPECT_EQ(text(a_), "1remote ");  // concurrent inserts at the start: lower peer first
  EXPECT_EQ(a_.map("m").get("daily")->asNumber(), 5);
}

TEST_F(UndoTest, AnEditInOneCommitThatInsertsAndDeletesUndoesCleanly) {
  type(a_, 0, "The cat.");
  ASSERT_TRUE(a_.text("t").update("The dog.").isOk());
  ASSERT_TRUE(a_.text("t").insert(0, "!").isOk());
  ASSERT_TRUE(a_.text("t").remove(0, 1).isOk());
  a_.commit();
  // The "!" was inserted and deleted by this same step, so undo must leave it deleted while it
  // brings back the text replaced.
  ASSERT_TRUE(undo_.undo());
  EXPECT_EQ(text(a_), "The cat.");
  ASSERT_TRUE(undo_.redo());
  EXPECT_EQ(text(a_), "The dog.");
}

TEST_F(UndoTest, AStepThatLeftNoTraceKeepsTheStacksPaired) {
  type(a_, 0, "ab");
  ASSERT_TRUE(a_.text("t").insert(1, "zz").isOk());
  ASSERT_TRUE(a_.text("t").remove(1, 2).isOk());  // typed and deleted in one commit
  a_.commit();
  type(a_, 2, "c");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(undo_.undo());
  EXPECT_EQ(text(a_), "");
  ASSERT_TRUE(undo_.redo());
  EXPECT_EQ(text(a_), "ab");
  // This redo replays the empty middle step: it succeeds without changing the text, and "c" waits
  // for the next one.
  ASSERT_TRUE(undo_.redo());
  EXPECT_EQ(text(a_), "ab");
  ASSERT_TRUE(undo_.redo());
  EXPECT_EQ(text(a_), "abc");
}

}  // namespace
}  // namespace velisk::crdt
