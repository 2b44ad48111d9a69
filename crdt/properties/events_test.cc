// Change events: replicas that edit, import, check out, undo and redo at random,
// each with a mirror built from its events alone; the mirror must show what the
// doc shows after every batch of actions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "event_mirror.h"
#include "random_edits.h"
#include "replica_set.h"
#include "run_config.h"
#include "test_support.h"

namespace velisk::crdt {
namespace {

TEST(Events, MirrorsBuiltFromEventsShowTheState) {
  for (std::uint64_t seed : propertySeeds(8000, 20)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ReplicaSet set(3, seed, {.lossy = seed % 2 == 1, .detaching = true});
    std::vector<std::unique_ptr<EventMirror>> mirrors;
    for (std::size_t i = 0; i < set.size(); ++i) {
      mirrors.push_back(std::make_unique<EventMirror>(set.doc(i)));
    }
    auto expectMirrored = [&](const char* when) {
      for (std::size_t i = 0; i < set.size(); ++i) {
        set.doc(i).commit();
        VELISK_ASSERT_OK(mirrors[i]->status());
        ASSERT_EQ(describe(mirrors[i]->state()), describeState(set.doc(i)))
            << "replica " << i << " " << when << ", after " << mirrors[i]->events() << " events";
      }
    };
    // Replica 0 also undoes and redoes: those commits send events too.
    UndoManager undo(set.doc(0));
    undo.setMergeInterval(0);
    for (int round = 0; round < 8; ++round) {
      VELISK_ASSERT_OK(set.run(propertySteps(60)));
      expectMirrored("during the run");
      if (::testing::Test::HasFatalFailure()) return;
      if (set.doc(0).isDetached()) continue;
      for (std::uint32_t k = set.rng().below(4); k > 0; --k) (void)undo.undo();
      for (std::uint32_t k = set.rng().below(3); k > 0; --k) (void)undo.redo();
      expectMirrored("after undo and redo");
      if (::testing::Test::HasFatalFailure()) return;
    }
    VELISK_ASSERT_OK(set.drain());
    VELISK_ASSERT_OK(set.syncAll());
    expectMirrored("after the sync");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_GT(mirrors[0]->events(), 0u);
  }
}

}  // namespace
}  // namespace velisk::crdt
