// TreeState: the same moves in any arrival order give the same acyclic tree.
#include "tree_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velisk::crdt {
namespace {

// Builds move records by hand and feeds them straight to a TreeState, with no document around it.
// One test replays the same moves in many arrival orders and compares the snapshots taken after
// finishBatch(); the other applies moves in ascending order and reads the updates they report.
TreeMoveRecord move(Lamport lamport, PeerId peer, Counter counter, TreeId target,
                    std::optional<TreeId> parent, std::string position = "M") {
  TreeMoveRecord r;
  r.lamport = lamport;
  r.id = OpId{peer, counter};
  r.move.target = target;
  r.move.parent = parent;
  r.move.position = std::move(position);
  return r;
}

TEST(TreeStateTest, ArrivalOrderDoesNotMatter) {
  TreeId a{1, 0}, b{1, 1}, c{1, 2};
  std::vector<TreeMoveRecord> moves = {
      move(0, 1, 0, a, std::nullopt, "A"),
      move(1, 1, 1, b, std::nullopt, "B"),
      move(2, 1, 2, c, a, "C"),
      move(3, 1, 3, a, b),  // a under b
      move(3, 2, 0, b, c),  // b under c: would close a cycle after the move above
      move(4, 2, 1, c, std::nullopt, "Z"),
  };
  std::vector<std::size_t> order(moves.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::map<TreeId, TreeLocation> expected;
  int runs = 0;
  // Permutations come in lexicographic order, so the cap of 200 out of 720 covers the 120 orders
  // that start with moves[0] and 80 that start with moves[1], where the oldest move arrives late.
  do {
    TreeState t;
    for (std::size_t i : order) t.apply(moves[i], nullptr);
    t.finishBatch(nullptr);
    t.checkInvariants();
    if (runs++ == 0) expected = t.snapshot();
    ASSERT_EQ(t.snapshot(), expected);
  } while (std::next_permutation(order.begin(), order.end()) && runs < 200);
  // At Lamport 3 the lower peer goes first, so a moves under b while c is still under a.
  EXPECT_EQ(expected.at(a).parent, b);
  EXPECT_EQ(expected.at(b).parent, std::nullopt);  // its move was ignored
  EXPECT_EQ(expected.at(c).parent, std::nullopt);
}

TEST(TreeStateTest, UpdatesDescribeWhatChanged) {
  TreeState t;
  std::vector<TreeUpdate> updates;
  t.apply(move(0, 1, 0, TreeId{1, 0}, std::nullopt), &updates);
  t.apply(move(1, 1, 1, TreeId{1, 1}, TreeId{1, 0}), &updates);
  TreeMoveRecord trash = move(2, 1, 2, TreeId{1, 0}, std::nullopt);
  trash.move.deleted = true;
  t.apply(trash, &updates);
  // Trashing the parent reports one delete; the child gets none of its own, though isDeleted()
  // holds for it.
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_EQ(updates[1].action, TreeAction::kCreate);
  EXPECT_EQ(updates[1].parent, (TreeId{1, 0}));
  EXPECT_EQ(updates[2].action, TreeAction::kDelete);
  EXPECT_TRUE(t.isDeleted(TreeId{1, 1}));
  EXPECT_TRUE(t.liveNodes().empty());
}

}  // namespace
}  // namespace velisk::crdt
