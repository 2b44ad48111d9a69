// The scope commands: widen, narrow, previous and next scene.
#include "editor/scope_commands.h"

#include <gtest/gtest.h>

namespace velisk::editor {
namespace {

// M (Manuscript): P1 [C1 [s1 s2] C2 [s3]] s4; Inbox: n1.
Outline book() {
  // Builds one small tree, and the tests compute scopes from it with computeScope before handing
  // them to the commands, so they exercise both together. Parents and children are written out
  // separately and must match, since ancestors and docs are found through different links.
  return Outline("M", "I", "T",
                 {
                     {"M", true, "", {"P1", "s4"}},
                     {"P1", true, "M", {"C1", "C2"}},
                     {"C1", true, "P1", {"s1", "s2"}},
                     {"s1", false, "C1", {}},
                     {"s2", false, "C1", {}},
                     {"C2", true, "P1", {"s3"}},
                     {"s3", false, "C2", {}},
                     {"s4", false, "M", {}},
                     {"I", true, "", {"n1"}},
                     {"n1", false, "I", {}},
                     {"T", true, "", {}},
                 });
}

using Ids = std::vector<std::string>;
using Answer = std::optional<std::string>;

// The two selections reach P1 by different paths. s1 and s3 are anchored at P1 but lack s2, so the
// anchor itself is the answer; s1 and s2 are the whole of C1, so its parent is.
TEST(ScopeCommands, WidenOpensTheNextFolderUp) {
  const Outline outline = book();
  const struct {
    const char* name;
    Ids selected;
    Answer widened;
  } cases[] = {
      {"book", {}, std::nullopt},
      {"scene", {"s1"}, "C1"},
      {"chapter", {"C1"}, "P1"},
      {"part", {"P1"}, "M"},
      {"selection short of its anchor", {"s1", "s3"}, "P1"},
      {"selection of all its anchor", {"s1", "s2"}, "P1"},
      {"inbox", {"I"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(widenScope(outline, computeScope(outline, c.selected, std::nullopt)), c.widened)
        << c.name;
  }
}

TEST(ScopeCommands, NarrowOpensTheCaretsScene) {
  const Outline outline = book();
  const Scope chapter = computeScope(outline, {"C1"}, std::nullopt);
  EXPECT_EQ(narrowScope(chapter, "s2"), Answer("s2"));
  // s4 lies outside C1, so the first scene is taken.
  EXPECT_EQ(narrowScope(chapter, "s4"), Answer("s1"));
  EXPECT_EQ(narrowScope(computeScope(outline, {"s1"}, std::nullopt), "s1"), std::nullopt);
}

TEST(ScopeCommands, StepsWithinTheScopeOrTheBook) {
  const Outline outline = book();
  const Scope chapter = computeScope(outline, {"C1"}, std::nullopt);
  EXPECT_EQ(steppedScene(outline, chapter, "s1", 1), Answer("s2"));
  // s3 comes next in the book, but a chapter scope ends at its own last scene.
  EXPECT_EQ(steppedScene(outline, chapter, "s2", 1), std::nullopt);
  const Scope scene = computeScope(outline, {"s2"}, std::nullopt);
  // At scene level the list is the Manuscript's s1, s2, s3, s4, so the step crosses from C1 into
  // C2.
  EXPECT_EQ(steppedScene(outline, scene, "s2", 1), Answer("s3"));
  EXPECT_EQ(steppedScene(outline, scene, "s1", -1), std::nullopt);
  // n1 is in the Inbox, so it is not found among the Manuscript's docs.
  EXPECT_EQ(steppedScene(outline, computeScope(outline, {"n1"}, std::nullopt), "n1", 1),
            std::nullopt);
}

}  // namespace
}  // namespace velisk::editor
