// The write view's scope from the selection and filter, and the rows of the
// flow under the display settings.
#include "editor/scope.h"

#include <gtest/gtest.h>

namespace velisk::editor {
namespace {

// M (Manuscript): P1 [C1 [s1 s2] C2 [s3]] s4; Inbox: n1; Trash: (empty).
Outline book() {
  // Each row gives an id, whether it is a folder, its parent and its children in order. The first
  // three arguments name the rows that have no parent. The scene lists expected below follow the
  // order of the children, not the order of the rows.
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
                     {"E", true, "M", {}},
                     {"I", true, "", {"n1"}},
                     {"n1", false, "I", {}},
                     {"T", true, "", {}},
                 });
}

using Ids = std::vector<std::string>;

// A selection and the scope it must give without a filter; the name is printed when the case
// fails.
struct ScopeCase {
  const char* name;
  Ids selected;
  Scope scope;
};

// An empty selection and one of unknown ids both fall back to the whole book. A single doc gives
// kScene and a single folder kChapter, except M, which gives kBook. Several ids give kSelection,
// anchored for s3 and s1 at P1, the nearest folder that holds both.
TEST(Scope, FollowsTheSelection) {
  const ScopeCase cases[] = {
      {"nothing", {}, {ScopeLevel::kBook, "M", {"s1", "s2", "s3", "s4"}}},
      {"nothing valid", {"gone"}, {ScopeLevel::kBook, "M", {"s1", "s2", "s3", "s4"}}},
      {"one doc", {"s2"}, {ScopeLevel::kScene, "s2", {"s2"}}},
      {"the Manuscript", {"M"}, {ScopeLevel::kBook, "M", {"s1", "s2", "s3", "s4"}}},
      {"a folder", {"P1"}, {ScopeLevel::kChapter, "P1", {"s1", "s2", "s3"}}},
      {"an empty folder", {"E"}, {ScopeLevel::kChapter, "E", {}}},
      {"scenes of two chapters, in tree order",
       {"s3", "s1"},
       {ScopeLevel::kSelection, "P1", {"s1", "s3"}}},
      {"a folder and a scene inside it, once",
       {"s2", "C1"},
       {ScopeLevel::kSelection, "C1", {"s1", "s2"}}},
      {"a scene and an inbox note: Manuscript first",
       {"n1", "s4"},
       {ScopeLevel::kSelection, "M", {"s4", "n1"}}},
  };
  for (const ScopeCase& c : cases) {
    EXPECT_EQ(computeScope(book(), c.selected, std::nullopt), c.scope) << c.name;
  }
}

TEST(Scope, FilterNarrowsAnyScopeButAScene) {
  // s2 is left out on purpose, so that P1 loses a scene while C2 keeps its only one.
  const std::unordered_set<std::string> filtered = {"s1", "s3", "s4"};
  // P1 holds s1, s2 and s3. Losing s2 turns the level from kChapter into kSelection, but the
  // anchor stays P1.
  EXPECT_EQ(computeScope(book(), {"P1"}, filtered),
            (Scope{ScopeLevel::kSelection, "P1", {"s1", "s3"}}));
  // The filter takes nothing from C2, so the level stays kChapter.
  EXPECT_EQ(computeScope(book(), {"C2"}, filtered), (Scope{ScopeLevel::kChapter, "C2", {"s3"}}));
  // A single scene stays in scope even though the filter does not hold it.
  EXPECT_EQ(computeScope(book(), {"s2"}, filtered), (Scope{ScopeLevel::kScene, "s2", {"s2"}}));
}

// The rows written as "id" for scenes ("|id" at a boundary) and "#depth:id"
// for chapters ("-" before a rule, "~" when the title is hidden).
std::vector<std::string> written(const std::vector<FlowRow>& rows) {
  std::vector<std::string> out;
  for (const FlowRow& r : rows) {
    if (r.kind == FlowRowKind::kScene) {
      out.push_back((r.boundary ? "|" : "") + r.id);
    } else {
      // The first piece is made a std::string because two string literals cannot be added with +.
      out.push_back(std::string(r.rule ? "-" : "") + (r.showTitle ? "" : "~") + "#" +
                    std::to_string(r.depth) + ":" + r.id);
    }
  }
  return out;
}

// A folder gets a row where a scene's chain of folders differs from that of the scene before. s1
// opens P1 and C1; s3 still lies in P1, so only C2 is new; s4 lies directly in M and brings no
// chapter row. The rule stands before C2 alone, since no scene comes before P1 and C1.
TEST(FlowRows, EmitChaptersWhereTheScenesChainsDepart) {
  const Scope bookScope = computeScope(book(), {}, std::nullopt);
  EXPECT_EQ(written(flowRows(book(), bookScope, {})),
            (Ids{"#0:P1", "#1:C1", "s1", "|s2", "-#1:C2", "s3", "|s4"}));
}

TEST(FlowRows, ChapterLevelStartsWithTheAnchorWhenTitlesAreShown) {
  const Scope chapter = computeScope(book(), {"P1"}, std::nullopt);
  EXPECT_EQ(written(flowRows(book(), chapter, {})),
            (Ids{"#0:P1", "#1:C1", "s1", "|s2", "-#1:C2", "s3"}));
  // With kSeveral the anchor P1 gets no row and depths count from below it, so C1 moves from depth
  // 1 to 0.
  FlowDisplay several;
  several.chapterTitles = ChapterTitles::kSeveral;
  EXPECT_EQ(written(flowRows(book(), chapter, several)),
            (Ids{"#0:C1", "s1", "|s2", "-#0:C2", "s3"}));
}

// P1 and C1 vanish because no scene precedes them. C2 still parts s2 from s3, so its row stays,
// with the title hidden and its depth of 1 unchanged.
TEST(FlowRows, HiddenTitlesKeepOnlyTheBreaksAfterScenes) {
  FlowDisplay hidden;
  hidden.chapterTitles = ChapterTitles::kHidden;
  hidden.chapterBreakRule = false;
  hidden.sceneBreak = SceneBreak::kAsterism;
  hidden.sceneTitlesShown = true;
  const std::vector<FlowRow> rows =
      flowRows(book(), computeScope(book(), {}, std::nullopt), hidden);
  EXPECT_EQ(written(rows), (Ids{"s1", "|s2", "~#1:C2", "s3", "|s4"}));
  // written() leaves out the scene break and the title flag of scene rows, so they are checked
  // here.
  for (const FlowRow& r : rows) {
    if (r.kind == FlowRowKind::kScene) {
      EXPECT_EQ(r.sceneBreak, SceneBreak::kAsterism);
      EXPECT_TRUE(r.showTitle);
    }
  }
}

}  // namespace
}  // namespace velisk::editor
