/*
 * Exercises the functions that build a changed Project from an existing one, or return a Status
 * saying why they refuse. Tests start from book() or from an empty project, apply one or two
 * operations, and read the resulting nodes back by id. Results that serve as a starting point are
 * dereferenced directly, while refusals are compared by their exact message.
 */
#include "model/project_ops.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

// Builds root r holding c1 with s1, s2, s3 and c2 with s4. Each step feeds its result into the
// next.
Project book() {
  Project p = emptyProject("r", "i", "t");
  p = *withFolder(p, "r", {"c1", "One"});
  p = *withFolder(p, "r", {"c2", "Two"});
  for (const char* id : {"s1", "s2", "s3"}) p = *withDoc(p, "c1", {id, id, u"text"});
  p = *withDoc(p, "c2", {"s4", "s4"});
  return p;
}

TEST(ProjectOps, BuildingLeavesTheArgumentUnchanged) {
  Project before = emptyProject("r", "i", "t");
  auto after = withDoc(before, "r", {"d", "Scene", u"words", 0});
  ASSERT_TRUE(after.isOk());
  EXPECT_TRUE(before.node("r")->children.empty());
  EXPECT_EQ(after->node("r")->children, std::vector<std::string>{"d"});
  EXPECT_EQ(after->node("d")->content, u"words");
  EXPECT_EQ(after->node("d")->parent, "r");
}

TEST(ProjectOps, Refusals) {
  Project p = book();
  struct Case {
    Status status;
    std::string message;
  };
  // Ids must be unique in the whole project: s1 sits under c1, yet adding it under r is refused.
  const Case cases[] = {
      {withDoc(p, "r", {"s1"}).status(), "id already used: s1"},
      {withDoc(p, "nope", {"x"}).status(), "unknown node: nope"},
      {withDoc(p, "s1", {"x"}).status(), "not a folder: s1"},
      {withMove(p, "r", "c1").status(), "cannot move a root node: r"},
      {withMove(p, "c1", "c1").status(), "cannot move c1 into its own subtree"},
      {simulateCut(p, "r", "n").status(), "cannot cut at a root: r"},
      {simulateCut(p, "c1", "n").status(), "not inside a chapter: c1"},
      {simulateJoin(p, "s1").status(), "not a chapter: s1"},
      {simulateJoin(p, "c1").status(), "no previous chapter to join: c1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status.message(), c.message);
}

TEST(ProjectOps, MoveCountsTheIndexWithoutTheMovedNode) {
  // Without s1 the list is s2, s3, so index 2 means the end. Counting s1 as well would put it
  // before s3.
  Project p = *withMove(book(), "s1", "c1", 2);
  EXPECT_EQ(p.node("c1")->children, (std::vector<std::string>{"s2", "s3", "s1"}));
  p = *withMove(p, "s1", "c2", 0);
  EXPECT_EQ(p.node("c2")->children, (std::vector<std::string>{"s1", "s4"}));
  EXPECT_EQ(p.node("s1")->parent, "c2");
}

TEST(ProjectOps, CutThenJoinGivesTheChapterBack) {
  Project cut = *simulateCut(book(), "s2", "new");
  EXPECT_EQ(cut.node("r")->children, (std::vector<std::string>{"c1", "new", "c2"}));
  EXPECT_EQ(cut.node("new")->children, (std::vector<std::string>{"s2", "s3"}));
  Project joined = *simulateJoin(cut, "new");
  EXPECT_EQ(joined.node("c1")->children, (std::vector<std::string>{"s1", "s2", "s3"}));
  EXPECT_EQ(joined.node("new"), nullptr);
}

TEST(ProjectOps, MetaPatchRemovesFieldsSetToNothing) {
  MetaPatch set;
  set.status = std::optional<std::string>("draft");
  set.label = std::optional<std::string>("ocre");
  Project p = *withMeta(book(), "s1", set);
  MetaPatch clear;
  // The outer optional says the field is touched, and the empty inner one says it is removed.
  clear.status = std::optional<std::string>();
  clear.label = std::optional<std::string>();
  EXPECT_EQ(p.node("s1")->meta->status, "draft");
  EXPECT_FALSE(withMeta(p, "s1", clear)->node("s1")->meta.has_value());
}

}  // namespace
}  // namespace velisk::model
