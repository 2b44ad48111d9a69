// Two windows (two boxes with their own documents) writing the same box
// files: the merge before each write keeps both writers' edits.
#include <gtest/gtest.h>

#include "box_test_util.h"
#include "store/box_seed.h"

namespace velisk::store {
namespace {

TEST(TwoWriters, BothWritersEditsSurviveIncrementsAndCompactions) {
  TestDevice device;
  SaveStatusBoard boardA, boardB;
  auto storeA = device.newStore(&boardA);
  auto a = device.startBox(storeA.get());
  ASSERT_TRUE(a.isOk());
  auto storeB = device.newStore(&boardB);
  auto b = device.startBox(storeB.get());
  ASSERT_TRUE(b.isOk());
  ASSERT_EQ((*b)->opening().outcome, OpenOutcome::kOpened);
  const std::string scene = firstScene(*(*a)->project());
  ASSERT_EQ(firstScene(*(*b)->project()), scene);
  auto chapterB = (*b)->lp().addFolder((*b)->lp().rootId(), "Chapter 2");
  ASSERT_TRUE(chapterB.isOk());

  // Turns: A, B, A append increments; then A compacts while B goes on.
  type(**a, scene, u"alpha ");
  device.timers.advance(kTextFlushDelayMs);
  type(**b, scene, u"beta ");
  device.timers.advance(kTextFlushDelayMs);
  EXPECT_NE((*b)->text(scene).find(u"alpha"), std::u16string::npos);  // merged before writing
  type(**a, scene, u"gamma ");
  device.timers.advance(kTextFlushDelayMs);
  ASSERT_TRUE(storeA->compact((*a)->lp()).isOk());
  type(**b, scene, u"delta ");
  device.timers.advance(kTextFlushDelayMs);
  ASSERT_TRUE(storeB->compact((*b)->lp()).isOk());
  type(**a, scene, u"epsilon");
  device.timers.advance(kTextFlushDelayMs);
  EXPECT_EQ(boardA.current().state, SaveState::kSaved);
  EXPECT_EQ(boardB.current().state, SaveState::kSaved);
  ASSERT_TRUE((*a)->close().isOk());
  ASSERT_TRUE((*b)->close().isOk());

  SaveStatusBoard board;
  auto store = device.newStore(&board);
  Result<LoadedBox> loaded = store->load(
      "default", [&] { return newSeededBox(device.modelEnv()); }, device.modelEnv());
  ASSERT_TRUE(loaded.isOk());
  std::u16string text = loaded->model->text(scene);
  for (std::u16string_view word : {u"alpha", u"beta", u"gamma", u"delta", u"epsilon"}) {
    EXPECT_NE(text.find(word), std::u16string::npos) << std::string(word.begin(), word.end());
  }
  model::ProjectPtr project = loaded->model->toProject();
  EXPECT_NE(project->node(*chapterB), nullptr);
}

}  // namespace
}  // namespace velisk::store
