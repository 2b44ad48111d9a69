// Randomised convergence: replicas edit every container kind at random and swap
// their changes late, out of order, twice or not at all; once every change has
// reached every replica they must all show exactly the same state.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "random_edits.h"
#include "replica_set.h"
#include "run_config.h"
#include "test_support.h"

namespace velisk::crdt {
namespace {

// Which edits a run makes: all kinds, or one family alone so that its
// concurrent cases come thick and fast.
enum class Mix { kAll, kTexts, kLongTexts, kTrees, kMapsAndLists };

EditMix editMixOf(Mix mix) {
  switch (mix) {
    case Mix::kAll:
      return EditMix::all();
    case Mix::kTexts:
      return EditMix::only({EditKind::kTextInsert, EditKind::kTextRemove, EditKind::kTextUpdate});
    case Mix::kLongTexts: {
      // Mostly insertions: texts grow to thousands of units in many runs.
      EditMix mix;
      mix.weights[static_cast<std::size_t>(EditKind::kTextInsert)] = 12;
      mix.weights[static_cast<std::size_t>(EditKind::kTextRemove)] = 3;
      return mix;
    }
    case Mix::kTrees:
      return EditMix::only({EditKind::kTreeCreate, EditKind::kTreeMove, EditKind::kTreeCycle,
                            EditKind::kTreeRemove, EditKind::kTreeData});
    case Mix::kMapsAndLists:
      return EditMix::only({EditKind::kMapSet, EditKind::kMapRemove, EditKind::kListInsert,
                            EditKind::kListPush, EditKind::kListRemove});
  }
  return EditMix::all();
}

struct ConvergenceCase {
  const char* name;
  std::uint64_t seed;
  std::size_t replicas;
  std::size_t steps;
  bool lossy;
  bool detaching = false;
  Mix mix = Mix::kAll;
  bool undoing = false;
};

void PrintTo(const ConvergenceCase& c, std::ostream* out) { *out << c.name; }

// One run: random steps, then every blob in flight delivered, then a full sync.
// Returns how many imports of the run kept ops pending.
std::size_t expectConvergence(const ConvergenceCase& c) {
  SCOPED_TRACE(::testing::Message()
               << c.name << ": seed " << c.seed << ", " << c.replicas << " replicas, " << c.steps
               << " steps" << (c.lossy ? ", lossy" : "") << (c.detaching ? ", detaching" : "")
               << (c.undoing ? ", undoing" : ""));
  ReplicaSet set(c.replicas, c.seed,
                 {.lossy = c.lossy, .detaching = c.detaching, .undoing = c.undoing});
  set.setEditMix(editMixOf(c.mix));
  Status status = set.run(c.steps);
  if (status.isOk()) status = set.drain();
  if (status.isOk()) status = set.syncAll();
  if (status.isOk()) status = set.checkConverged();
  EXPECT_TRUE(status.isOk()) << status.toString();
  return set.pendingImports();
}

struct RandomRun {
  const char* name;
  Mix mix;
  std::uint64_t firstSeed;
  std::size_t runs;
  std::size_t steps;
  bool undoing = false;
};

void PrintTo(const RandomRun& r, std::ostream* out) { *out << r.name; }

class RandomConvergence : public ::testing::TestWithParam<RandomRun> {};

TEST_P(RandomConvergence, ReplicasConvergeExactly) {
  const RandomRun& r = GetParam();
  std::size_t pendingImports = 0;
  for (std::uint64_t seed : propertySeeds(r.firstSeed, r.runs)) {
    pendingImports += expectConvergence(
        {r.name, seed, 2 + seed % 4, propertySteps(r.steps), seed % 2 == 1, seed % 4 >= 2, r.mix});
  }
  EXPECT_GT(pendingImports, 0u) << "no run delivered a blob before its predecessors";
}

const RandomRun kRandomRuns[] = {
    {"AllKinds", Mix::kAll, 1000, 60, 1500},
    {"Texts", Mix::kTexts, 5000, 120, 400},
    {"LongTexts", Mix::kLongTexts, 5500, 8, 4000},
    {"Trees", Mix::kTrees, 6000, 100, 400},
    {"MapsAndLists", Mix::kMapsAndLists, 7000, 100, 400},
    // Every replica also undoes and redoes its own changes while the others edit.
    {"AllKindsUndoing", Mix::kAll, 7500, 40, 1000, true},
};

INSTANTIATE_TEST_SUITE_P(Mixes, RandomConvergence, ::testing::ValuesIn(kRandomRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// Longer runs and seeds that once failed, each named after what it caught.
const ConvergenceCase kConvergenceCases[] = {
    {"FiveReplicasLongRun", 7, 5, 3000, true},
    {"TwoReplicasManyRoundTrips", 11, 2, 2000, false},
    // A node created or moved among siblings that share a position landed one
    // index off.
    {"CreateAmongTiedSiblings", 1004, 5, 700, false},
    {"MoveAmongTiedSiblings", 1000, 4, 700, false},
    // A text update split a surrogate pair, leaving lone surrogates after merges.
    {"UpdateKeepsSurrogatePairs", 1003, 4, 700, true},
    // A character whose delete arrived in a later incremental update came back.
    {"IncrementalDeleteOfAnEarlierRun", 1511, 5, 176, true, true},
    {"IncrementalDeletesInTexts", 104, 2, 19, false, false, Mix::kTexts},
    {"IncrementalDeletesInLists", 7321, 3, 400, true, false, Mix::kMapsAndLists},
};

class ConvergenceRegression : public ::testing::TestWithParam<ConvergenceCase> {};

TEST_P(ConvergenceRegression, Converges) { expectConvergence(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Seeds, ConvergenceRegression, ::testing::ValuesIn(kConvergenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Commits `doc` and exports what it holds beyond `from`.
Bytes updatesSince(Doc& doc, const VersionVector& from) {
  doc.commit();
  return doc.exportUpdates(from);
}

TEST(Convergence, UpdatesArrivingBeforeTheirPredecessorsWaitForThem) {
  Doc author(kReplicaPeers[0]);
  std::vector<Bytes> blobs;
  VersionVector sent;
  for (const char* word : {"one ", "two ", "three "}) {
    ASSERT_TRUE(author.text(kBodyText).insert(author.text(kBodyText).lengthUtf16(), word).isOk());
    ASSERT_TRUE(author.map(kMetaMap).set(word, Value(word)).isOk());
    blobs.push_back(updatesSince(author, sent));
    sent = author.version();
  }
  Doc reader(kReplicaPeers[1]);
  const std::string emptyJson = reader.toJson();
  for (std::size_t i : {2, 1}) {
    Result<ImportResult> result = reader.import(blobs[i]);
    ASSERT_TRUE(result.isOk()) << result.status().toString();
    EXPECT_FALSE(result->pending.empty()) << "blob " << i;
    EXPECT_TRUE(reader.version().empty()) << "blob " << i;
    EXPECT_EQ(reader.toJson(), emptyJson) << "blob " << i;
  }
  Result<ImportResult> last = reader.import(blobs[0]);
  ASSERT_TRUE(last.isOk()) << last.status().toString();
  EXPECT_TRUE(last->pending.empty());
  EXPECT_EQ(reader.version(), author.version());
  EXPECT_EQ(reader.toJson(), author.toJson());
  EXPECT_EQ(reader.text(kBodyText).toString(), "one two three ");
}

// Each change travels in its own incremental update: "abc" is typed, "c" is
// deleted, then "ab" is deleted (by remove() or by update()). Found by seed 104
// of the texts mix: the receiver kept the "a".
TEST(Convergence, IncrementalUpdatesDeleteWhatEarlierOnesInserted) {
  for (bool byUpdate : {false, true}) {
    SCOPED_TRACE(byUpdate ? "by update()" : "by remove()");
    Doc writer(kReplicaPeers[2]);
    TextRef notes = writer.text(kNotesText);
    std::vector<Bytes> blobs;
    VersionVector sent;
    auto ship = [&] {
      blobs.push_back(updatesSince(writer, sent));
      sent = writer.version();
    };
    ASSERT_TRUE(notes.insert(0, u"abc").isOk());
    ship();
    ASSERT_TRUE(notes.remove(2, 1).isOk());
    ship();
    ASSERT_TRUE((byUpdate ? notes.update(u"x") : notes.remove(0, 2)).isOk());
    ship();
    Doc reader(kReplicaPeers[0]);
    for (const Bytes& blob : blobs) ASSERT_TRUE(reader.import(blob).isOk());
    EXPECT_EQ(reader.text(kNotesText).toU16String(), notes.toU16String());
    EXPECT_EQ(reader.toJson(), writer.toJson());
  }
}

// A doc that takes a new peer id half way (a copied device) goes on as another
// replica: its history holds both ids and every replica converges.
TEST(Convergence, NewPeerIdHalfWayGoesOnAsAnotherReplica) {
  ReplicaSet set(2, 12, {});
  VELISK_ASSERT_OK(set.run(300));
  VELISK_ASSERT_OK(set.syncAll());
  Doc& doc = set.doc(1);
  const PeerId before = doc.peerId();
  doc.setPeerId(0x5EED);
  EXPECT_EQ(doc.peerId(), PeerId{0x5EED});
  VELISK_ASSERT_OK(set.run(300));
  VELISK_ASSERT_OK(set.drain());
  VELISK_ASSERT_OK(set.syncAll());
  VELISK_ASSERT_OK(set.checkConverged());
  EXPECT_GT(doc.version().get(before), 0);
  EXPECT_GT(doc.version().get(0x5EED), 0);
}

// Concurrent edits that conflict in every container kind at once.
TEST(Convergence, ConcurrentConflictsResolveTheSameEverywhere) {
  ReplicaSet set(3, 1);
  Doc& a = set.doc(0);
  Doc& b = set.doc(1);
  Doc& c = set.doc(2);
  TreeRef tree = a.tree(kBinderTree);
  TreeId x = *tree.create();
  TreeId y = *tree.create();
  ASSERT_TRUE(a.text(kBodyText).insert(0, u"base \U0001F600 text").isOk());
  ASSERT_TRUE(a.list(kItemsList).push(Value(1)).isOk());
  VELISK_ASSERT_OK(set.syncAll());

  // Cycle: x under y on one side, y under x on the other.
  ASSERT_TRUE(a.tree(kBinderTree).move(x, y).isOk());
  ASSERT_TRUE(b.tree(kBinderTree).move(y, x).isOk());
  ASSERT_TRUE(c.tree(kBinderTree).remove(x).isOk());
  // Same key, same place, same element from three sides.
  for (Doc* doc : {&a, &b, &c}) {
    ASSERT_TRUE(doc->map(kMetaMap).set("title", Value(std::to_string(doc->peerId()))).isOk());
    ASSERT_TRUE(doc->text(kBodyText).insert(5, u"\U0001D11E").isOk());
    ASSERT_TRUE(doc->list(kItemsList).insert(0, Value(doc->peerId() % 7 == 0)).isOk());
  }
  ASSERT_TRUE(b.text(kBodyText).remove(0, 5).isOk());
  ASSERT_TRUE(c.list(kItemsList).remove(1).isOk());
  VELISK_ASSERT_OK(set.syncAll());
  VELISK_ASSERT_OK(set.checkConverged());
  EXPECT_EQ(a.text(kBodyText).toU16String(), u"\U0001D11E\U0001D11E\U0001D11E\U0001F600 text");
  EXPECT_EQ(a.list(kItemsList).length(), 3u);
  EXPECT_FALSE(a.tree(kBinderTree).contains(x));
}

}  // namespace
}  // namespace velisk::crdt
