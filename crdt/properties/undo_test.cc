// Undo and redo on random edit sequences: undoing everything returns to the
// start, redo replays exactly, the step limit holds, excluded origins are never
// undone, and with a remote peer interleaved an undo never removes what the
// remote peer wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "random_edits.h"
#include "replica_set.h"
#include "run_config.h"
#include "test_support.h"

namespace velisk::crdt {
namespace {

// A step limit above any run (the default limit may be smaller than a long run).
constexpr std::size_t kEveryStep = 1 << 20;

// Characters only the remote peer types (private use), so they can be told apart.
constexpr char16_t kRemoteFirst = 0xE000;
bool isRemoteChar(char16_t c) { return c >= kRemoteFirst && c < kRemoteFirst + 0x100; }

std::u16string remoteCharsOf(std::u16string_view text) {
  std::u16string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), isRemoteChar);
  return out;
}

// One to three random edits committed with `origin`; true when they changed the
// document (so the commit is a change).
bool commitRandomEdits(Doc& doc, Rng& rng, const EditMix& mix, std::string_view origin) {
  VersionVector before = doc.oplogVersion();
  for (std::uint32_t i = rng.between(1, 3); i > 0; --i) {
    Status status = randomEdit(doc, rng, mix);
    EXPECT_TRUE(status.isOk()) << status.toString();
  }
  doc.commit(origin);
  return doc.oplogVersion() != before;
}

// The doc with some history made before the undo manager is created.
void makeStart(Doc& doc, Rng& rng) {
  for (int i = 0; i < 30; ++i) VELISK_EXPECT_OK(randomEdit(doc, rng, EditMix::all()));
  doc.commit();
}

TEST(Undo, UndoAllReturnsToTheStartAndRedoReplays) {
  for (std::uint64_t seed : propertySeeds(3000, 24, {3042 /* a redo dropped a map key */})) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Doc doc(kReplicaPeers[0]);
    Rng rng(seed);
    makeStart(doc, rng);
    UndoManager undo(doc);
    undo.setMergeInterval(0);
    undo.setMaxUndoSteps(kEveryStep);
    std::vector<std::string> states = {describeState(doc)};
    std::size_t commits = propertySteps(80);
    for (std::size_t i = 0; i < commits; ++i) {
      if (commitRandomEdits(doc, rng, EditMix::all(), "")) states.push_back(describeState(doc));
    }
    // A few undo-redo pairs in the middle change nothing.
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(undo.undo());
      ASSERT_TRUE(undo.redo());
      ASSERT_EQ(describeState(doc), states.back());
    }
    for (std::size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_TRUE(undo.canUndo()) << "step " << k;
      ASSERT_TRUE(undo.undo()) << "step " << k;
      ASSERT_EQ(describeState(doc), states[k - 1]) << "after undoing step " << k;
      VELISK_ASSERT_OK(checkTree(doc));
    }
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.undo());
    for (std::size_t k = 1; k < states.size(); ++k) {
      ASSERT_TRUE(undo.redo()) << "step " << k;
      ASSERT_EQ(describeState(doc), states[k]) << "after redoing step " << k;
    }
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.redo());
  }
}

TEST(Undo, StepLimitKeepsOnlyTheLatestSteps) {
  for (std::uint64_t seed : propertySeeds(3100, 20)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Doc doc(kReplicaPeers[0]);
    Rng rng(seed);
    UndoManager undo(doc);
    undo.setMergeInterval(0);
    const std::size_t limit = rng.between(1, 8);
    undo.setMaxUndoSteps(limit);
    std::vector<std::string> states = {describeState(doc)};
    while (states.size() < limit + 6) {
      if (commitRandomEdits(doc, rng, EditMix::all(), "")) states.push_back(describeState(doc));
    }
    for (std::size_t k = 1; k <= limit; ++k) {
      ASSERT_TRUE(undo.undo()) << "undo " << k << " of " << limit;
    }
    EXPECT_FALSE(undo.undo()) << "more undos than the limit of " << limit;
    EXPECT_EQ(describeState(doc), states[states.size() - 1 - limit]);
  }
}

TEST(Undo, CommitsWithinTheMergeIntervalUndoAsOneStep) {
  Doc doc(kReplicaPeers[0]);
  Rng rng(3150);
  makeStart(doc, rng);
  const std::string start = describeState(doc);
  UndoManager undo(doc);
  undo.setMergeInterval(std::int64_t{1} << 50);  // longer than any run
  for (int i = 0; i < 20; ++i) commitRandomEdits(doc, rng, EditMix::all(), "");
  const std::string end = describeState(doc);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(describeState(doc), start);
  EXPECT_FALSE(undo.canUndo());
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(describeState(doc), end);
}

TEST(Undo, DetachedDocUndoesNothing) {
  Doc doc(kReplicaPeers[0]);
  Rng rng(3160);
  UndoManager undo(doc);
  undo.setMergeInterval(0);
  std::vector<std::string> states = {describeState(doc)};
  for (int i = 0; i < 10; ++i) {
    if (commitRandomEdits(doc, rng, EditMix::all(), "")) states.push_back(describeState(doc));
  }
  const Frontiers latest = doc.frontiers();
  VELISK_ASSERT_OK(doc.checkout({}));
  const std::string json = doc.toJson();
  (void)undo.undo();
  (void)undo.redo();
  EXPECT_EQ(doc.toJson(), json);
  EXPECT_TRUE(doc.isDetached());
  doc.checkoutToLatest();
  EXPECT_EQ(doc.frontiers(), latest) << "an undo while detached left a change";
  for (std::size_t k = states.size() - 1; k > 0; --k) {
    ASSERT_TRUE(undo.undo()) << "step " << k << " was lost while detached";
    ASSERT_EQ(describeState(doc), states[k - 1]);
  }
}

TEST(Undo, ExcludedOriginsAreNeverUndone) {
  for (std::uint64_t seed : propertySeeds(3200, 20)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Doc doc(kReplicaPeers[0]);
    Rng rng(seed);
    UndoManager undo(doc);
    undo.setMergeInterval(0);
    undo.setMaxUndoSteps(kEveryStep);
    undo.addExcludeOriginPrefix("cp");
    const std::string start = describeState(doc);
    std::size_t localSteps = 0;
    for (std::size_t i = 0; i < propertySteps(40); ++i) {
      if (rng.percent(35)) {
        // A system record: a checkpoint entry and a line of the log.
        static const std::vector<std::string> kOrigins = {"cp", "cp:daily", "cp:share"};
        TextRef log = doc.text("log");
        ASSERT_TRUE(log.insert(log.lengthUtf16(), randomText(rng, 4) + u"\n").isOk());
        ASSERT_TRUE(doc.map("checkpoints").set(std::to_string(i), Value(int(i))).isOk());
        doc.commit(rng.pick(kOrigins));
      } else if (commitRandomEdits(doc, rng, EditMix::all(), rng.percent(50) ? "" : "typing")) {
        ++localSteps;
      }
    }
    const std::string log = doc.text("log").toString();
    const ValueMap checkpoints = doc.map("checkpoints").entries();
    std::size_t undos = 0;
    while (undo.undo()) ++undos;
    EXPECT_EQ(undos, localSteps);
    EXPECT_EQ(describeState(doc), start);
    EXPECT_EQ(doc.text("log").toString(), log);
    EXPECT_EQ(doc.map("checkpoints").entries(), checkpoints);
  }
}

// The remote peer's own edits: characters only it types into the body, and
// random edits of the map, list and tree.
void remoteEdits(Doc& remote, Rng& rng) {
  TextRef body = remote.text(kBodyText);
  for (std::uint32_t i = rng.between(1, 4); i > 0; --i) {
    std::uint32_t pos = rng.pick(characterBoundaries(body.toU16String()));
    std::u16string chars(rng.between(1, 3), static_cast<char16_t>(kRemoteFirst + rng.below(0x100)));
    ASSERT_TRUE(body.insert(pos, chars).isOk());
  }
  static const EditMix kOthers = EditMix::only(
      {EditKind::kMapSet, EditKind::kMapRemove, EditKind::kListInsert, EditKind::kListRemove,
       EditKind::kTreeCreate, EditKind::kTreeMove, EditKind::kTreeRemove, EditKind::kTreeData});
  VELISK_ASSERT_OK(randomEdit(remote, rng, kOthers));
  remote.commit();
}

void exchange(Doc& from, Doc& to) {
  from.commit();
  Result<ImportResult> result = to.import(from.exportUpdates(to.version()));
  ASSERT_TRUE(result.isOk()) << result.status().toString();
}

TEST(Undo, RemoteEditsSurviveUndoAndRedoReplays) {
  // Local texts take insertions only, so every removal comes from an undo.
  EditMix localMix = EditMix::all();
  localMix.weights[static_cast<std::size_t>(EditKind::kTextRemove)] = 0;
  localMix.weights[static_cast<std::size_t>(EditKind::kTextUpdate)] = 0;
  for (std::uint64_t seed : propertySeeds(3300, 24)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Doc local(kReplicaPeers[0]);
    Doc remote(kReplicaPeers[1]);
    Rng rng(seed);
    UndoManager undo(local);
    undo.setMergeInterval(0);
    undo.setMaxUndoSteps(kEveryStep);
    remoteEdits(remote, rng);
    exchange(remote, local);
    EXPECT_FALSE(undo.canUndo()) << "an import was recorded as an undo step";

    for (std::size_t i = 0; i < propertySteps(150); ++i) {
      std::uint32_t roll = rng.below(100);
      if (roll < 50) {
        commitRandomEdits(local, rng, localMix, "");
      } else if (roll < 75) {
        remoteEdits(remote, rng);
      } else if (roll < 90) {
        exchange(remote, local);
        exchange(local, remote);
      } else if (undo.canUndo()) {
        const std::string before = describeState(local);
        ASSERT_TRUE(undo.undo());
        const std::string undone = describeState(local);
        // An undo that remote edits left nothing to do for may leave nothing to redo.
        ASSERT_TRUE(undo.redo() || undone == before) << "nothing to redo at step " << i;
        ASSERT_EQ(describeState(local), before) << "undo then redo at step " << i;
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
    // Undo everything, the remote peer still typing in between.
    while (undo.canUndo()) {
      ASSERT_TRUE(undo.undo());
      if (rng.percent(30)) {
        remoteEdits(remote, rng);
        exchange(remote, local);
      }
    }
    exchange(remote, local);
    exchange(local, remote);
    std::u16string localBody = local.text(kBodyText).toU16String();
    std::u16string remoteBody = remote.text(kBodyText).toU16String();
    EXPECT_EQ(localBody, remoteBody);
    EXPECT_EQ(remoteCharsOf(localBody), localBody) << "a local character survived undo";
    EXPECT_EQ(local.text(kNotesText).toU16String(), u"");
    EXPECT_EQ(local.toJson(), remote.toJson());
  }
}

// Undo of a deletion puts the text back where it stood, though the remote peer
// typed before and after it meanwhile (before or after it saw the deletion).
TEST(Undo, UndoOfADeletionPutsTheTextBackInPlace) {
  for (std::uint64_t seed : propertySeeds(3400, 20)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Rng rng(seed);
    Doc local(kReplicaPeers[0]);
    Doc remote(kReplicaPeers[1]);
    UndoManager undo(local);
    undo.setMergeInterval(0);
    std::u16string original = randomText(rng, 30) + u"[middle]" + randomText(rng, 30);
    TextRef body = local.text(kBodyText);
    ASSERT_TRUE(body.insert(0, original).isOk());
    local.commit();
    exchange(local, remote);
    std::vector<std::uint32_t> bounds = characterBoundaries(original);
    // A non-empty range strictly inside the text.
    const std::uint32_t half = static_cast<std::uint32_t>(bounds.size() / 2);
    const std::uint32_t firstIndex = rng.between(1, half);
    std::uint32_t first = bounds[firstIndex];
    std::uint32_t last = bounds[rng.between(std::max(firstIndex + 1, half),
                                            static_cast<std::uint32_t>(bounds.size() - 2))];
    ASSERT_TRUE(body.remove(first, last - first).isOk());
    local.commit();
    const bool remoteSawTheDeletion = rng.percent(50);
    if (remoteSawTheDeletion) exchange(local, remote);
    TextRef remoteBody = remote.text(kBodyText);
    ASSERT_TRUE(remoteBody.insert(remoteBody.lengthUtf16(), u"\uE0FF\uE0FE").isOk());
    ASSERT_TRUE(remoteBody.insert(0, u"\uE001").isOk());
    exchange(remote, local);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(body.toU16String(), u"\uE001" + original + u"\uE0FF\uE0FE")
        << (remoteSawTheDeletion ? "remote saw the deletion" : "remote typed concurrently");
  }
}

TEST(Undo, UndoOfALocalInsertKeepsRemoteCharactersInside) {
  Doc local(kReplicaPeers[0]);
  Doc remote(kReplicaPeers[1]);
  UndoManager undo(local);
  undo.setMergeInterval(0);
  ASSERT_TRUE(local.text(kBodyText).insert(0, u"hello world").isOk());
  local.commit();
  exchange(local, remote);
  ASSERT_TRUE(remote.text(kBodyText).insert(5, u"\uE001\uE002").isOk());
  exchange(remote, local);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(local.text(kBodyText).toU16String(), u"\uE001\uE002");
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(local.text(kBodyText).toU16String(), u"hello\uE001\uE002 world");
}

}  // namespace
}  // namespace velisk::crdt
