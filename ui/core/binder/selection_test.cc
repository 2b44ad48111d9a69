/*
 * Checks the selection rules of the binder and the way a node is brought into view. Toggling is
 * tested on plain ids, as it needs no project. Ranges and revealing run on small trees built with
 * TestBox, because their results depend on row order and on which folders are collapsed. The
 * expected ids are compared in order, since the order of choice or the direction of a range is
 * part of the result.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "binder/binder.h"
#include "test_box.h"

namespace velisk::binder {
namespace {

struct ToggleCase {
  const char* name;
  std::optional<MultiSelection> current;
  std::string clicked;
  MultiSelection expected;
};

void PrintTo(const ToggleCase& c, std::ostream* out) { *out << c.name; }

class ToggleSelectionTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleSelectionTest, AddsOrRemoves) {
  const ToggleCase& c = GetParam();
  // The selected node is "a" in each case, so a `current` with another primary stands for an
  // outdated multi-selection.
  EXPECT_EQ(toggleSelection("a", c.current, c.clicked), c.expected);
}

// "OnlySelectedRowStays" and "LastOneStays" reach the same result from no multi-selection and from
// a multi-selection of one. "RemovingThePrimaryPassesItOn" expects the primary to change along
// with the ids.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleSelectionTest,
    ::testing::Values(
        ToggleCase{"StartsFromThePrimary", std::nullopt, "b", {"a", {"a", "b"}}},
        ToggleCase{"OnlySelectedRowStays", std::nullopt, "a", {"a", {"a"}}},
        ToggleCase{"LastOneStays", MultiSelection{"a", {"a"}}, "a", {"a", {"a"}}},
        ToggleCase{
            "AppendsInOrderChosen", MultiSelection{"a", {"a", "c"}}, "b", {"a", {"a", "c", "b"}}},
        ToggleCase{"Removes", MultiSelection{"a", {"a", "b", "c"}}, "b", {"a", {"a", "c"}}},
        ToggleCase{
            "RemovingThePrimaryPassesItOn", MultiSelection{"a", {"a", "b"}}, "a", {"b", {"b"}}},
        ToggleCase{
            "OtherPrimaryStartsAgain", MultiSelection{"z", {"z", "y"}}, "b", {"a", {"a", "b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenNodes, MultiSelectionOfTheSelectedNodeElseTheNode) {
  MultiSelection multi{"a", {"a", "b"}};
  EXPECT_EQ(openNodes("a", multi), (std::vector<std::string>{"a", "b"}));
  // The multi-selection belongs to "a", so selecting "c" opens "c" alone.
  EXPECT_EQ(openNodes("c", multi), std::vector<std::string>{"c"});
  EXPECT_EQ(openNodes(std::nullopt, multi), std::vector<std::string>{});
}

// One chapter holding four scenes, all expanded: the chapter is row 0 and scenes[0] to scenes[3]
// are rows 1 to 4.
class RangeTest : public ::testing::Test {
 protected:
  RangeTest() {
    chapter = box.folder(box.root(), "Chapter");
    for (int i = 0; i < 4; ++i) scenes.push_back(box.doc(chapter, "S" + std::to_string(i)));
    rows = box.manuscript();
  }
  TestBox box;
  std::string chapter;
  std::vector<std::string> scenes;
  Entries rows;
};

TEST_F(RangeTest, DownwardsInRowOrder) {
  auto range = rangeSelection(rows, scenes[1], scenes[3]);
  // An assertion rather than an expectation, because the lines below dereference the result.
  ASSERT_TRUE(range);
  EXPECT_EQ(range->primary, scenes[1]);
  EXPECT_EQ(range->ids, (std::vector<std::string>{scenes[1], scenes[2], scenes[3]}));
}

TEST_F(RangeTest, UpwardsInReverseOrder) {
  // Runs from row 3 back to row 0, so it also covers the end of the downward count at the first
  // row.
  auto range = rangeSelection(rows, scenes[2], chapter);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->ids, (std::vector<std::string>{scenes[2], scenes[1], scenes[0], chapter}));
  EXPECT_EQ(rangeSelection(rows, scenes[2], scenes[2])->ids, std::vector<std::string>{scenes[2]});
}

TEST_F(RangeTest, HiddenEndIsNoRange) {
  // With the chapter collapsed its scenes have no rows, so a range starting at scenes[0] has no
  // starting point. The second check uses an id that is in no row at all.
  Entries collapsed = box.manuscript({chapter});
  EXPECT_EQ(rangeSelection(collapsed, scenes[0], chapter), std::nullopt);
  EXPECT_EQ(rangeSelection(rows, "nowhere", scenes[0]), std::nullopt);
}

TEST(Reveal, ExpandsTwoCollapsedFoldersAndScrollsToTheRow) {
  TestBox box;
  std::string part = box.folder(box.root(), "Part");
  std::string chapter = box.folder(part, "Chapter");
  std::string scene = box.doc(chapter, "Scene");
  std::string other = box.folder(box.root(), "Other");
  // "Other" is collapsed but does not contain the scene, so unfolding must leave it collapsed.
  CollapsedSet collapsed{part, chapter, other};

  Reveal revealed = reveal(*box.project(), collapsed, scene, /*unfold=*/true);
  EXPECT_EQ(revealed.collapsed, CollapsedSet{other});
  EXPECT_EQ(revealed.scrollTo, scene);
  // Rebuilds the rows with the returned set, proving that the scroll target really has a row.
  EXPECT_EQ(idsOf(box.manuscript(revealed.collapsed)),
            (std::vector<std::string>{part, chapter, scene, other}));

  // The restored selection is scrolled to without unfolding: its outermost
  // collapsed ancestor is the nearest visible row.
  Reveal restored = reveal(*box.project(), collapsed, scene, /*unfold=*/false);
  EXPECT_EQ(restored.collapsed, collapsed);
  EXPECT_EQ(restored.scrollTo, part);
}

TEST(Reveal, NodesOutsideTheManuscriptAndRoots) {
  TestBox box;
  std::string chapter = box.folder(box.root(), "Chapter");
  std::string scene = box.doc(chapter, "Scene");
  std::string note = *box.model().capture(u"note");
  // Taken after the last edit, so that the view contains the captured note.
  model::ProjectPtr project = box.project();
  EXPECT_EQ(reveal(*project, {chapter}, note, true).scrollTo, note);
  // The note lies outside the Manuscript, so the collapsed chapter stays collapsed even though
  // unfolding was asked for.
  EXPECT_EQ(reveal(*project, {chapter}, note, true).collapsed, CollapsedSet{chapter});
  EXPECT_EQ(reveal(*project, {}, box.root(), true).scrollTo, std::nullopt);
  // The reading view lists folders only: a scene scrolls to its chapter.
  EXPECT_EQ(reveal(*project, {}, scene, true, /*foldersOnly=*/true).scrollTo, chapter);
}

}  // namespace
}  // namespace velisk::binder
