/*
 * Checks the rows, display titles, head title and row menu against small hand-made inputs. The row
 * tests build a tree in a TestBox, ask for the entries of a section and compare ids, levels and
 * fields. Display titles and menu items are table-driven: each case struct feeds one parameterized
 * test. Where the model is edited on the way, the project is fetched from the box after the edit.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "binder/binder.h"
#include "test_box.h"

namespace velisk::binder {
namespace {

// The tree is Part {Chapter {One}, Two}, Loose. Levels 1, 2, 3, 2, 1 show the walk coming back up
// after each folder.
TEST(BinderEntries, WalkDepthFirstAndSkipCollapsedFolders) {
  TestBox box;
  std::string part = box.folder(box.root(), "Part");
  std::string chapter = box.folder(part, "Chapter");
  std::string s1 = box.doc(chapter, "One", u"three words here");
  std::string s2 = box.doc(part, "Two");
  std::string loose = box.doc(box.root(), "Loose");

  Entries open = box.manuscript();
  EXPECT_EQ(idsOf(open), (std::vector<std::string>{part, chapter, s1, s2, loose}));
  std::vector<int> levels;
  for (const EntryPtr& row : open) levels.push_back(row->level);
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 2, 1}));
  EXPECT_EQ(open[2]->words, 3);
  // A folder has no count at all, which differs from a doc with 0 words.
  EXPECT_EQ(open[0]->words, std::nullopt);

  EXPECT_EQ(idsOf(box.manuscript({chapter})), (std::vector<std::string>{part, chapter, s2, loose}));
  // Chapter vanishes along with Part although it is not in the collapsed set, because the walk
  // never gets below Part.
  EXPECT_EQ(idsOf(box.manuscript({part})), (std::vector<std::string>{part, loose}));
  // The reading view lists folders only, still honouring the collapsed set.
  EXPECT_EQ(idsOf(box.manuscript({}, true)), (std::vector<std::string>{part, chapter}));
  EXPECT_EQ(idsOf(box.manuscript({part}, true)), (std::vector<std::string>{part}));
}

TEST(BinderEntries, InboxAndTrashListWholeTreesWithTheirFields) {
  TestBox box;
  std::string note = *box.model().capture(u"an idea", 1.7e12);
  std::string chapter = box.folder(box.root(), "Gone");
  std::string inside = box.doc(chapter, "Inside");
  // Trashing the folder takes its doc along, which is why the trash is expected to hold two rows
  // below.
  ASSERT_TRUE(box.model().trash(chapter).ok());
  std::string scene = box.doc(box.root(), "Numbered");
  model::MetaPatch patch;
  patch.sceneNumber = std::optional<std::string>("12A");
  ASSERT_TRUE(box.model().setMeta(scene, patch).ok());

  model::ProjectPtr project = box.project();
  Entries inbox = inboxEntries(*project, *box.figures());
  // An ASSERT, since the lines after it index the first row and would read past the end of an
  // empty list.
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0]->id, note);
  EXPECT_EQ(inbox[0]->title, "an idea");
  EXPECT_EQ(inbox[0]->capturedAt, 1.7e12);
  EXPECT_EQ(inbox[0]->words, 2);

  // Collapsing does not apply to the trash.
  Entries trash = trashEntries(*project, *box.figures());
  EXPECT_EQ(idsOf(trash), (std::vector<std::string>{chapter, inside}));
  // Levels count from the trash root: the trashed folder is at 1 and its doc at 2.
  EXPECT_EQ(trash[1]->level, 2);

  // The collapsed set names a folder that has left the Manuscript. Such an id matches no row and
  // hides nothing.
  Entries manuscript = box.manuscript({chapter});
  ASSERT_EQ(manuscript.size(), 1u);
  EXPECT_EQ(manuscript[0]->sceneNumber, "12A");
  EXPECT_EQ(manuscript[0]->capturedAt, std::nullopt);
}

// `name` becomes the last part of the test's name, so it must be unique in the table and made of
// characters GoogleTest accepts there, with no spaces or dashes.
struct TitleCase {
  const char* name;
  model::NodeKind kind;
  std::string title;
  std::u16string text;
  std::string expected;
  bool untitled;
};

// Lets GoogleTest print the case by its name; without it, a failure would show the struct's raw
// bytes.
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }

class DisplayTitleTest : public ::testing::TestWithParam<TitleCase> {};

// The node is built by hand because displayTitle reads nothing but the node: no project or figures
// are needed.
TEST_P(DisplayTitleTest, TitleThenFirstLineThenUntitled) {
  const TitleCase& c = GetParam();
  model::Node node;
  node.id = "n1";
  node.kind = c.kind;
  node.title = c.title;
  node.content = c.text;
  DisplayTitle title = displayTitle(node);
  EXPECT_EQ(title.title, c.expected);
  EXPECT_EQ(title.untitled, c.untitled);
}

// FirstLine skips the empty first line and drops the heading signs and outer spaces of "  ## The
// storm  ". BlankTitle has two spaces for a title and falls through to the text. BlankDoc has
// white space in its text only, so neither source gives a title.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTitleTest,
    ::testing::Values(TitleCase{"Titled", model::NodeKind::kDoc, "Arrival", u"First line",
                                "Arrival", false},
                      TitleCase{"FirstLine", model::NodeKind::kDoc, "", u"\n  ## The storm  \nmore",
                                "The storm", false},
                      TitleCase{"BlankTitle", model::NodeKind::kDoc, "  ", u"Text", "Text", false},
                      TitleCase{"BlankDoc", model::NodeKind::kDoc, "", u" \n\t", "", true},
                      TitleCase{"UntitledFolder", model::NodeKind::kFolder, "", u"", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BinderHead, RootTitleElseBoxNameElseUntitled) {
  TestBox box;
  model::ProjectPtr project = box.project();  // the root is titled "Manuscript"
  EXPECT_EQ(headTitle(*project, "My box").title, "My box");
  // A box name of one space trims to nothing, and with the root still at its default title no name
  // is left.
  EXPECT_TRUE(headTitle(*project, " ").untitled);
  ASSERT_TRUE(box.model().setTitle(box.root(), "The Long Night").ok());
  EXPECT_EQ(headTitle(*box.project(), "My box").title, "The Long Night");
  // An empty root title behaves like the default one: the box name takes over again.
  ASSERT_TRUE(box.model().setTitle(box.root(), "").ok());
  EXPECT_EQ(headTitle(*box.project(), "My box").title, "My box");
}

struct MenuCase {
  const char* name;
  model::NodeKind kind;
  bool readOnly;
  bool canCut;
  std::vector<MenuAction> expected;
};

void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class RowMenuTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(RowMenuTest, ItemsInOrder) {
  const MenuCase& c = GetParam();
  model::VocabularyKeys vocabulary = model::vocabularyKeys(model::BoxMode::kNovel);
  std::vector<MenuAction> actions;
  // Only the actions and their order are compared here, with 0 checkpoints; keys and counts are
  // left to the label test.
  for (const MenuItem& item : rowMenu(c.kind, c.readOnly, c.canCut, 0, vocabulary)) {
    actions.push_back(item.action);
  }
  EXPECT_EQ(actions, c.expected);
}

using A = MenuAction;
// ReadOnlyDoc sets `canCut` as well, to show that read-only wins and leaves the versions item
// alone. DocCut and Doc differ only in `canCut`, which adds one item between duplicate and
// versions.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowMenuTest,
    ::testing::Values(
        MenuCase{"ReadOnlyFolder", model::NodeKind::kFolder, true, false, {A::kVersions}},
        MenuCase{"ReadOnlyDoc", model::NodeKind::kDoc, true, true, {A::kVersions}},
        MenuCase{
            "Folder", model::NodeKind::kFolder, false, false, {A::kNest, A::kVersions, A::kTrash}},
        MenuCase{"DocCut",
                 model::NodeKind::kDoc,
                 false,
                 true,
                 {A::kDuplicate, A::kCutChapter, A::kVersions, A::kTrash}},
        MenuCase{
            "Doc", model::NodeKind::kDoc, false, false, {A::kDuplicate, A::kVersions, A::kTrash}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowMenu, LabelsNameTheVocabularyAndTheCheckpoints) {
  model::VocabularyKeys daily = model::vocabularyKeys(model::BoxMode::kDaily);
  std::vector<MenuItem> folder = rowMenu(model::NodeKind::kFolder, false, false, 0, daily);
  EXPECT_EQ(folder[0].key, "vocab_daily_new_group_inside");
  // With 0 checkpoints the item has its plain label and no count.
  EXPECT_EQ(folder[1], (MenuItem{MenuAction::kVersions, "btn_versions", std::nullopt}));
  EXPECT_EQ(folder[2].key, "tt_trash");
  // Read-only on purpose: the menu is then the versions item alone, so index 0 is the right one.
  auto versions = [&](std::size_t n) {
    return rowMenu(model::NodeKind::kDoc, true, false, n, daily)[0];
  };
  // One checkpoint has a key of its own and carries no count; 7 uses the plural key and passes the
  // number on for the label.
  EXPECT_EQ(versions(1), (MenuItem{MenuAction::kVersions, "history_badge_one", std::nullopt}));
  EXPECT_EQ(versions(7), (MenuItem{MenuAction::kVersions, "history_badge_many", 7u}));
}

}  // namespace
}  // namespace velisk::binder
