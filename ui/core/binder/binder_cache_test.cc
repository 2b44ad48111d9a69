/*
 * These tests feed the binder cache one view after another and check what it reports as changed
 * against what it really replaced. A fixture builds a small project and takes a first update; each
 * test then edits the model or alters the collapsed, open or cursor inputs, and updates again.
 * Many checks compare shared pointers rather than values, because an unchanged row or list must
 * stay the same object. The walk counter tells cheap refreshes from full rebuilds, and the last
 * tests cover the JSON forms.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "binder/binder.h"
#include "test_box.h"

namespace velisk::binder {
namespace {

using Ids = std::vector<std::string>;

// Lets a test compare the reported ids without depending on their order.
Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Two chapters of three scenes and a note; the cache has seen the first view.
class BinderCacheTest : public ::testing::Test {
 protected:
  // The tests rely on this order: scenes 0 to 2 are in the first chapter, 3 to 5 in the second,
  // followed by the untitled doc. With everything expanded, row 0 is the first chapter, rows 1 to
  // 3 its scenes and row 4 the second chapter. The first update comes last so that it sees the
  // whole project.
  BinderCacheTest() {
    for (int c = 0; c < 2; ++c) {
      chapters.push_back(box.folder(box.root(), "Chapter " + std::to_string(c)));
      for (int s = 0; s < 3; ++s) {
        scenes.push_back(box.doc(chapters.back(), "Scene " + std::to_string(s), u"One two."));
      }
    }
    untitled = box.doc(chapters[1], "", u"First line\nmore");
    note = *box.model().capture(u"a note", 1.7e12);
    first = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  }

  TestBox box;
  std::vector<std::string> chapters, scenes;
  std::string untitled, note;
  BinderCache cache;
  BinderUpdate first;
};

TEST_F(BinderCacheTest, FirstUpdateReportsEveryRow) {
  EXPECT_TRUE(first.layoutChanged);
  EXPECT_TRUE(first.headChanged);
  // Two chapters, seven docs (six scenes and the untitled one) and the inbox note. Markers exist
  // for the nine Manuscript rows only.
  EXPECT_EQ(first.changedRows.size(), 2u + 7u + 1u);
  EXPECT_EQ(first.state->manuscript->size(), 9u);
  EXPECT_EQ(first.state->marks->size(), 9u);
  EXPECT_EQ(first.state->inbox->size(), 1u);
}

TEST_F(BinderCacheTest, KeystrokeReplacesOnlyThatScenesRow) {
  // "One two." is eight characters long, so this appends a word and the count goes from 2 to 3.
  ASSERT_TRUE(box.model().insertText(scenes[4], 8, u" Three").ok());
  BinderUpdate next = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  EXPECT_EQ(cache.treeWalks(), 1u);  // the first update's walk only
  EXPECT_FALSE(next.layoutChanged);
  EXPECT_FALSE(next.headChanged);
  EXPECT_EQ(next.changedRows, Ids{scenes[4]});
  const Entries& before = *first.state->manuscript;
  const Entries& after = *next.state->manuscript;
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i]->id == scenes[4]) {
      EXPECT_NE(after[i], before[i]);
      EXPECT_EQ(after[i]->words, 3);
    } else {
      EXPECT_EQ(after[i], before[i]) << after[i]->id;  // the same object
    }
  }
  // Equal pointers here mean that the lists themselves were shared, not copied with equal content.
  EXPECT_EQ(next.state->marks, first.state->marks);
  EXPECT_EQ(next.state->inbox, first.state->inbox);
  EXPECT_EQ(next.state->trash, first.state->trash);
}

TEST_F(BinderCacheTest, RowsKeptAcrossAKeystrokeThenACollapse) {
  ASSERT_TRUE(box.model().insertText(scenes[1], 0, u"Zero ").ok());
  // Row 2 is scenes[1]. Its new object comes from the text refresh, which must also record it
  // among the built rows; otherwise the rebuild caused by the collapse below would not find it and
  // would make another.
  EntryPtr edited = cache.update(box.input({}, {scenes[0]}, scenes[0])).state->manuscript->at(2);
  BinderUpdate next = cache.update(box.input({chapters[1]}, {scenes[0]}, scenes[0]));
  EXPECT_TRUE(next.layoutChanged);
  // Rows that disappear are not reported; the layout flag covers them. The second chapter's
  // markers stay the same because the open scene is in the first.
  EXPECT_EQ(next.changedRows, Ids{});
  EXPECT_EQ(next.state->manuscript->at(2), edited);
  EXPECT_EQ(idsOf(*next.state->manuscript),
            (Ids{chapters[0], scenes[0], scenes[1], scenes[2], chapters[1]}));
  // Expanding again shows the hidden rows (reported: the page has none drawn)
  // with the objects built before the collapse.
  BinderUpdate expanded = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  EXPECT_EQ(expanded.changedRows, (Ids{scenes[3], scenes[4], scenes[5], untitled}));
  EXPECT_EQ(expanded.state->manuscript->back(), first.state->manuscript->back());
}

TEST_F(BinderCacheTest, KeystrokeThatChangesNoFigureReportsNothing) {
  // The scene has its own title and still counts two words, so the refreshed row equals the old
  // one. The old object is kept and the list is never copied, hence the equal list pointers below.
  ASSERT_TRUE(box.model().insertText(scenes[1], 1, u"n").ok());  // "Onne two."
  BinderUpdate next = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  EXPECT_EQ(next.changedRows, Ids{});
  EXPECT_EQ(next.state->manuscript, first.state->manuscript);
}

TEST_F(BinderCacheTest, EditingTheFirstLineRetitlesAnUntitledDoc) {
  ASSERT_TRUE(box.model().insertText(untitled, 0, u"New ").ok());
  BinderUpdate next = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  EXPECT_EQ(next.changedRows, Ids{untitled});
  EXPECT_EQ(next.state->manuscript->back()->title, "New First line");
}

TEST_F(BinderCacheTest, SelectionChangeRemarksRowsWithoutRebuildingThem) {
  // Only the open node and the cursor scene differ, so the rows are kept and the markers alone are
  // computed again. One scene loses its markers and the other gains them; their chapter is not
  // reported.
  BinderUpdate next = cache.update(box.input({}, {scenes[1]}, scenes[1]));
  EXPECT_EQ(cache.treeWalks(), 1u);
  EXPECT_FALSE(next.layoutChanged);
  EXPECT_EQ(sorted(next.changedRows), sorted({scenes[0], scenes[1]}));
  EXPECT_EQ(next.state->manuscript, first.state->manuscript);
  EXPECT_NE(next.state->marks, first.state->marks);
}

TEST_F(BinderCacheTest, CollapsingTheOpenScenesChapterReportsTheChapter) {
  BinderUpdate next = cache.update(box.input({chapters[0]}, {scenes[0]}, scenes[0]));
  EXPECT_EQ(cache.treeWalks(), 2u);
  EXPECT_TRUE(next.layoutChanged);
  // The chapter's row object is the old one, so it is reported purely for its markers: with its
  // scene hidden, it now has to show that it contains the open one.
  EXPECT_EQ(next.changedRows, Ids{chapters[0]});
  const Entries& rows = *next.state->manuscript;
  ASSERT_EQ(rows[0]->id, chapters[0]);
  EXPECT_EQ(rows[0], first.state->manuscript->at(0));  // kept though rebuilt
  EXPECT_TRUE((*next.state->marks)[0].containsOpen());
}

TEST_F(BinderCacheTest, RenameRebuildsAndReportsTheRenamedRow) {
  ASSERT_TRUE(box.model().setTitle(scenes[2], "Renamed").ok());
  BinderUpdate next = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  // The ids and their order are the same after a rename, so only the row's content is reported.
  EXPECT_FALSE(next.layoutChanged);
  EXPECT_EQ(next.changedRows, Ids{scenes[2]});
  EXPECT_EQ(next.state->manuscript->at(3)->title, "Renamed");
}

TEST_F(BinderCacheTest, MoveChangesTheLayout) {
  // The scene stays in the same section and at the same level, so its row can be reused. The
  // chapters' rows may be built anew since their children changed, but they compare equal and the
  // old objects are put back. The new order is therefore told by the layout flag alone.
  ASSERT_TRUE(box.model().move(scenes[0], chapters[1]).ok());
  BinderUpdate next = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  EXPECT_TRUE(next.layoutChanged);
  EXPECT_EQ(idsOf(*next.state->manuscript),
            (std::vector<std::string>{chapters[0], scenes[1], scenes[2], chapters[1], scenes[3],
                                      scenes[4], scenes[5], untitled, scenes[0]}));
  // Every row keeps its object, the moved scene's and its chapters' included.
  EXPECT_EQ(next.changedRows, Ids{});
  EXPECT_EQ(next.state->manuscript->at(0), first.state->manuscript->at(0));
  EXPECT_EQ(next.state->manuscript->at(1), first.state->manuscript->at(2));
  EXPECT_EQ(next.state->manuscript->back(), first.state->manuscript->at(1));
}

TEST_F(BinderCacheTest, TheSameInputsAgainChangeNothing) {
  BinderUpdate next = cache.update(box.input({}, {scenes[0]}, scenes[0]));
  EXPECT_FALSE(next.layoutChanged);
  EXPECT_EQ(next.changedRows, Ids{});
  EXPECT_EQ(next.state->manuscript, first.state->manuscript);
  EXPECT_EQ(next.state->marks, first.state->marks);
}

TEST_F(BinderCacheTest, JsonFormOfTheState) {
  nlohmann::json json = toJson(*first.state);
  EXPECT_EQ(json["head"], (nlohmann::json{{"title", ""}, {"untitled", true}}));
  ASSERT_EQ(json["manuscript"].size(), 9u);
  // Whole objects are compared, so this also checks that a folder has no "words" and a titled row
  // no "untitled" member.
  EXPECT_EQ(json["manuscript"][0], (nlohmann::json{{"id", chapters[0]},
                                                   {"kind", "folder"},
                                                   {"title", "Chapter 0"},
                                                   {"level", 1},
                                                   {"marks", nlohmann::json::array()}}));
  // A single open scene is both the start and the end of the open run. Holding the cursor as well
  // adds no "ici" marker.
  EXPECT_EQ(json["manuscript"][1], (nlohmann::json{{"id", scenes[0]},
                                                   {"kind", "doc"},
                                                   {"title", "Scene 0"},
                                                   {"level", 2},
                                                   {"words", 2},
                                                   {"marks", {"ouvert", "debut", "fin"}}}));
  EXPECT_EQ(json["inbox"][0], (nlohmann::json{{"id", note},
                                              {"kind", "doc"},
                                              {"title", "a note"},
                                              {"level", 1},
                                              {"words", 2},
                                              {"capturedAt", 1.7e12}}));
  EXPECT_EQ(json["trash"], nlohmann::json::array());

  // The result follows the state's order, not that of the request: the scene precedes the note
  // although it was asked for second. The unknown id is dropped without an error.
  nlohmann::json rows = rowsJson(*first.state, {note, scenes[1], "gone"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], scenes[1]);
  EXPECT_EQ(rows[0]["section"], "manuscript");
  EXPECT_EQ(rows[1]["section"], "inbox");
}

TEST_F(BinderCacheTest, JsonMarksTheCurrentLocation) {
  // The cursor is in scenes[4], hidden by the collapse of the second chapter, while the open scene
  // is in the first. The collapsed chapter therefore stands in as the current location.
  BinderUpdate next = cache.update(box.input({chapters[1]}, {scenes[0]}, scenes[4]));
  nlohmann::json rows = rowsJson(*next.state, {chapters[1]});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["marks"], (nlohmann::json{"contient-ici"}));
  EXPECT_EQ(rows[0]["current"], true);
}

}  // namespace
}  // namespace velisk::binder
