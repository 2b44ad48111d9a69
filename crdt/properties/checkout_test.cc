// Checkout equivalence: the state at frontiers F is the same whether reached by
// checkout(F), by forkAt(F), or on a replica that only ever received the changes
// up to F; checkoutToLatest() returns exactly the latest state; a detached
// document refuses every edit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "random_edits.h"
#include "replica_set.h"
#include "run_config.h"
#include "test_support.h"

namespace velisk::crdt {
namespace {

// A state seen on one replica during a run, and a replica made from it then.
struct Point {
  Frontiers frontiers;
  VersionVector version;
  // Later checks compare against this value, read when the point was captured, because the source
  // replica goes on editing after that.
  std::string json;
  std::string state;
  // Holds only what the source exported at capture and is never fed again, so it shows what a
  // reader knowing nothing later would see.
  std::unique_ptr<Doc> replicaUpToHere;
};

// The run commits the replica before calling this, so that the frontiers, the version and the
// exported updates all describe the same set of changes.
Point capture(Doc& doc) {
  // The initialisers follow the declaration order of Point. `json` and `state` are both strings,
  // so swapping them would still compile and only fail in the comparisons.
  Point point{doc.frontiers(), doc.version(), doc.toJson(), describeState(doc), nullptr};
  // Every point can reuse this peer id because these replicas only import: they make no ops whose
  // ids could clash.
  point.replicaUpToHere = std::make_unique<Doc>(PeerId{999});
  Result<ImportResult> imported = point.replicaUpToHere->import(doc.exportUpdates());
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this function
  // must return a Point.
  EXPECT_TRUE(imported.isOk()) << imported.status().toString();
  return point;
}

// Checks every road to `point` on `doc`, which holds every change of the run.
void expectSameStateEveryWay(Doc& doc, const Point& point) {
  // Taken before anything moves the document: the baseline both for the return from the checkout
  // and for the source after its fork is edited.
  const std::string latestJson = doc.toJson();
  const Frontiers latestFrontiers = doc.oplogFrontiers();
  const VersionVector latestVersion = doc.oplogVersion();

  EXPECT_EQ(point.replicaUpToHere->toJson(), point.json);
  EXPECT_EQ(point.replicaUpToHere->version(), point.version);

  // Both conversions are checked against values recorded on another replica or at another time, so
  // they must depend on the history alone. The ASSERTs guard the dereferences that follow.
  Result<VersionVector> version = doc.frontiersToVersion(point.frontiers);
  ASSERT_TRUE(version.isOk()) << version.status().toString();
  EXPECT_EQ(*version, point.version);
  Result<Frontiers> frontiers = doc.versionToFrontiers(point.version);
  ASSERT_TRUE(frontiers.isOk()) << frontiers.status().toString();
  EXPECT_EQ(*frontiers, point.frontiers);
  EXPECT_EQ(frontiersFromJson(frontiersToJson(point.frontiers)), point.frontiers);
  // `doc` holds every change of the point, so the point can be older or equal, but neither newer
  // nor concurrent.
  VersionOrder order = compare(point.version, latestVersion);
  EXPECT_TRUE(order == VersionOrder::kLess || order == VersionOrder::kEqual);
  EXPECT_EQ(order == VersionOrder::kEqual, point.version == latestVersion);

  int checkoutEvents = 0;
  SubscriptionId subscription = doc.subscribe([&](const DocEvent& event) {
    if (event.cause == EventCause::kCheckout) ++checkoutEvents;
  });
  VELISK_ASSERT_OK(doc.checkout(point.frontiers));
  // Holds even when the point is the latest state, as the last point of the run is: checkout()
  // detaches whatever its target.
  EXPECT_TRUE(doc.isDetached());
  EXPECT_EQ(doc.toJson(), point.json);
  EXPECT_EQ(describeState(doc), point.state);
  // version() and frontiers() follow the state on show, while oplogVersion() stays at everything
  // the document holds.
  EXPECT_EQ(doc.version(), point.version);
  EXPECT_EQ(doc.frontiers(), point.frontiers);
  EXPECT_EQ(doc.oplogVersion(), latestVersion) << "checkout must keep the whole history";
  // Checked in one direction only: a checkout between two states with equal JSON may send an event
  // or not.
  if (point.json != latestJson) {
    EXPECT_GE(checkoutEvents, 1) << "a checkout that changed the state sent no event";
  }
  EXPECT_FALSE(doc.text(kBodyText).insert(0, "x").isOk());
  // A refused edit must leave nothing behind that a later commit could turn into a change.
  EXPECT_FALSE(doc.hasPending());

  doc.checkoutToLatest();
  doc.unsubscribe(subscription);
  EXPECT_FALSE(doc.isDetached());
  EXPECT_EQ(doc.toJson(), latestJson);
  EXPECT_EQ(doc.frontiers(), latestFrontiers);
  EXPECT_EQ(doc.version(), latestVersion);

  // Forks from the attached, latest document, so forkAt() has to rebuild the past state from
  // history instead of copying the state on show.
  Result<std::unique_ptr<Doc>> fork = doc.forkAt(point.frontiers);
  ASSERT_TRUE(fork.isOk()) << fork.status().toString();
  Doc& forked = **fork;
  EXPECT_EQ(forked.toJson(), point.json);
  EXPECT_EQ(describeState(forked), point.state);
  EXPECT_EQ(forked.version(), point.version);
  // Unlike a checkout, a fork of a past state is at the latest state of its own, shorter history,
  // which is why it may be edited.
  EXPECT_FALSE(forked.isDetached());
  EXPECT_TRUE(forked.text(kBodyText).insert(0, "fork").isOk()) << "a fork takes edits";
  forked.commit();
  EXPECT_EQ(doc.toJson(), latestJson) << "editing a fork changed its source";
}

TEST(Checkout, EveryRoadToAPastStateAgrees) {
  for (std::uint64_t seed : propertySeeds(2000, 10, {2010 /* the state at a checkout differs */})) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ReplicaSet set(3, seed);
    std::vector<Point> points;
    for (int round = 0; round < 6; ++round) {
      VELISK_ASSERT_OK(set.run(propertySteps(120)));
      // Drawn from the set's own generator, so the seed alone decides which replica each point
      // comes from.
      std::size_t replica = set.rng().below(set.size());
      set.commit(replica);
      points.push_back(capture(set.doc(replica)));
    }
    // expectSameStateEveryWay() needs documents that hold every change of the run: drain()
    // delivers the blobs in flight, then syncAll() fills the remaining gaps.
    VELISK_ASSERT_OK(set.drain());
    VELISK_ASSERT_OK(set.syncAll());
    // A seventh point, at the latest version itself, covers the case where the two versions
    // compare equal and the checkout changes nothing.
    points.push_back(capture(set.doc(0)));
    // Points are checked on all replicas, not just the one they were captured on. Each call leaves
    // its document back at the latest state, ready for the next point.
    for (std::size_t r = 0; r < set.size(); ++r) {
      for (std::size_t p = 0; p < points.size(); ++p) {
        SCOPED_TRACE(::testing::Message() << "replica " << r << ", point " << p);
        expectSameStateEveryWay(set.doc(r), points[p]);
        // An ASSERT that fails in the helper only leaves the helper, so the test has to stop
        // itself here.
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    VELISK_ASSERT_OK(set.doc(0).checkout({}));
    EXPECT_EQ(set.doc(0).toJson(), Doc(PeerId{5}).toJson()) << "empty frontiers: empty document";
    set.doc(0).checkoutToLatest();
  }
}

// A fork (of the latest state or of a past one) is a replica of its own: both
// sides edit on, swap their changes and converge.
TEST(Checkout, ForksEditOnAndMergeBack) {
  for (std::uint64_t seed : propertySeeds(2100, 6)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Doc source(kReplicaPeers[0]);
    Rng rng(seed);
    for (int i = 0; i < 80; ++i) VELISK_ASSERT_OK(randomEdit(source, rng, EditMix::all()));
    source.commit();
    // Read after the commit, so it names the state after the first 80 edits; the next 40 lie
    // beyond it.
    const Frontiers past = source.frontiers();
    for (int i = 0; i < 40; ++i) VELISK_ASSERT_OK(randomEdit(source, rng, EditMix::all()));
    source.commit();
    Result<std::unique_ptr<Doc>> pastFork = source.forkAt(past);
    ASSERT_TRUE(pastFork.isOk()) << pastFork.status().toString();
    std::unique_ptr<Doc> forks[] = {source.fork(), std::move(*pastFork)};
    EXPECT_EQ(forks[0]->toJson(), source.toJson());
    for (auto& fork : forks) {
      // An op is named by peer and counter, so two replicas editing as one peer would give the
      // same id to different ops.
      EXPECT_NE(fork->peerId(), source.peerId()) << "a fork must not edit as its source's peer";
      for (int i = 0; i < 40; ++i) VELISK_ASSERT_OK(randomEdit(*fork, rng, EditMix::all()));
      fork->commit();
    }
    // Made after both forks and unknown to them, so these edits are concurrent with those of each
    // fork.
    for (int i = 0; i < 40; ++i) VELISK_ASSERT_OK(randomEdit(source, rng, EditMix::all()));
    source.commit();
    for (auto& fork : forks) {
      ASSERT_TRUE(source.import(fork->exportUpdates(source.version())).isOk());
    }
    // A second loop, because the source must first hold the changes of both forks. In a single
    // loop the first fork would be compared before the second one's changes had arrived.
    for (auto& fork : forks) {
      ASSERT_TRUE(fork->import(source.exportUpdates(fork->version())).isOk());
      EXPECT_EQ(fork->toJson(), source.toJson());
      EXPECT_EQ(fork->version(), source.version());
    }
  }
}

TEST(Checkout, UnknownFrontiersAreRefused) {
  Doc doc(kReplicaPeers[0]);
  ASSERT_TRUE(doc.text(kBodyText).insert(0, "abc").isOk());
  doc.commit();
  const std::string json = doc.toJson();
  const Frontiers unknown = {OpId{kReplicaPeers[1], 3}};
  // "abc" takes counters 0 to 2 of this peer, so counter 3 is the first one not held.
  const Frontiers pastTheEnd = {OpId{kReplicaPeers[0], 3}};
  for (const Frontiers& frontiers : {unknown, pastTheEnd}) {
    SCOPED_TRACE(frontiersToJson(frontiers));
    Status status = doc.checkout(frontiers);
    EXPECT_EQ(status.code(), StatusCode::kNotFound) << status.toString();
    // A refused checkout must leave the document attached and its state as it was.
    EXPECT_FALSE(doc.isDetached());
    EXPECT_EQ(doc.toJson(), json);
    EXPECT_FALSE(doc.forkAt(frontiers).isOk());
    EXPECT_FALSE(doc.frontiersToVersion(frontiers).isOk());
  }
}

TEST(Checkout, DetachedDocRefusesEveryEdit) {
  Doc doc(kReplicaPeers[0]);
  Rng rng(5);
  for (int i = 0; i < 60; ++i) VELISK_ASSERT_OK(randomEdit(doc, rng, EditMix::all()));
  doc.commit();
  const Frontiers middle = doc.frontiers();
  for (int i = 0; i < 60; ++i) VELISK_ASSERT_OK(randomEdit(doc, rng, EditMix::all()));
  // Created after `middle`, so the checkout below does not show it. It stands in as a target if
  // the tree has no nodes at that state.
  TreeId node = *doc.tree(kBinderTree).create();
  doc.commit();
  VELISK_ASSERT_OK(doc.checkout(middle));
  const std::string json = doc.toJson();

  TextRef text = doc.text(kBodyText);
  MapRef map = doc.map(kMetaMap);
  ListRef list = doc.list(kItemsList);
  TreeRef tree = doc.tree(kBinderTree);
  std::optional<TreeId> anyNode;
  if (!tree.nodes().empty()) anyNode = tree.nodes().front();
  // Where they can, the edits pick valid targets, such as an existing map key or zero units of an
  // empty text, so that being detached is the reason for the refusal.
  const std::vector<std::pair<const char*, std::function<Status()>>> edits = {
      {"text insert", [&] { return text.insert(0, u"x"); }},
      {"text insert utf-8", [&] { return text.insert(0, "x"); }},
      {"text remove", [&] { return text.remove(0, text.lengthUtf16() > 0 ? 1 : 0); }},
      {"text update", [&] { return text.update("replaced"); }},
      {"map set", [&] { return map.set("title", Value("x")); }},
      {"map remove", [&] { return map.remove(map.keys().empty() ? "title" : map.keys()[0]); }},
      {"list insert", [&] { return list.insert(0, Value(1)); }},
      {"list push", [&] { return list.push(Value(1)); }},
      {"list remove", [&] { return list.remove(0); }},
      {"tree create", [&] { return tree.create().status(); }},
      {"tree move",
       [&] { return anyNode ? tree.move(*anyNode, std::nullopt) : tree.move(node, std::nullopt); }},
      {"tree remove", [&] { return tree.remove(anyNode.value_or(node)); }},
      {"tree data", [&] { return tree.data(anyNode.value_or(node)).set("k1", Value(2)); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    Status status = edit();
    EXPECT_EQ(status.code(), StatusCode::kInvalidArgument) << status.toString();
    EXPECT_FALSE(doc.hasPending());
    EXPECT_EQ(doc.toJson(), json);
  }
  // With every edit refused there is nothing to commit, so this must neither add a change nor move
  // the frontiers.
  doc.commit();
  EXPECT_EQ(doc.frontiers(), middle);
}

}  // namespace
}  // namespace velisk::crdt
