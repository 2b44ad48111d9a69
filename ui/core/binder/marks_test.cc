/*
 * Checks which markers each visible Manuscript row gets from the open nodes, the cursor scene and
 * the collapsed folders. MarksBox builds one fixed tree and translates between short names and
 * node ids, so the table can state its input and expected output as text. The later tests use
 * their own trees or look at single flags, for nesting, an open root and nodes outside the
 * Manuscript. In each of them the rows are taken from the same tree that manuscriptMarks is given.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "binder/binder.h"
#include "test_box.h"

namespace velisk::binder {
namespace {

// ch1 {s1, s2}, ch2 {s3, s4}, s5, under the Manuscript.
class MarksBox {
 public:
  // The order of creation is the row order the expectations rely on: ch1, s1, s2, ch2, s3, s4, s5.
  MarksBox() {
    ids["ch1"] = box.folder(box.root(), "Chapter 1");
    ids["s1"] = box.doc(ids["ch1"], "s1");
    ids["s2"] = box.doc(ids["ch1"], "s2");
    ids["ch2"] = box.folder(box.root(), "Chapter 2");
    ids["s3"] = box.doc(ids["ch2"], "s3");
    ids["s4"] = box.doc(ids["ch2"], "s4");
    ids["s5"] = box.doc(box.root(), "s5");
    // The inverse map is filled last, once all ids exist. marked() needs it to turn rows back into
    // short names.
    for (const auto& [name, id] : ids) names[id] = name;
  }

  // at() throws on an unknown name, so a typing error in a case fails the test instead of adding
  // an empty id.
  std::vector<std::string> idsOf(const std::vector<std::string>& shortNames) {
    std::vector<std::string> out;
    for (const std::string& name : shortNames) out.push_back(ids.at(name));
    return out;
  }

  // "row:marks" for each row with markers, in row order.
  std::vector<std::string> marked(const std::vector<std::string>& collapsed,
                                  const std::vector<std::string>& open, const std::string& cursor) {
    std::vector<std::string> collapsedIds = idsOf(collapsed);
    Entries rows = box.manuscript(CollapsedSet(collapsedIds.begin(), collapsedIds.end()));
    std::optional<std::string> cursorId;
    // An empty name stands for no cursor scene.
    if (!cursor.empty()) cursorId = ids.at(cursor);
    std::vector<Marks> marks = manuscriptMarks(*box.project(), rows, idsOf(open), cursorId);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string line = names.at(rows[i]->id) + ":";
      for (std::string_view name : marks[i].names()) line += " " + std::string(name);
      // Tested on the bits, because `line` already holds the row's name and is not empty even
      // without markers.
      if (marks[i].bits != 0) out.push_back(line);
    }
    return out;
  }

  TestBox box;
  std::map<std::string, std::string> ids;
  std::map<std::string, std::string> names;
};

// The strings in `expected` must list the markers in the order of Marks::names(), such as "s2:
// affiche ici fin", whatever order they were set in.
struct MarksCase {
  const char* name;
  std::vector<std::string> collapsed;
  std::vector<std::string> open;
  std::string cursor;
  std::vector<std::string> expected;
};

void PrintTo(const MarksCase& c, std::ostream* out) { *out << c.name; }

class ManuscriptMarksTest : public ::testing::TestWithParam<MarksCase> {};

// Each case gets a fresh box, so no case sees another's tree.
TEST_P(ManuscriptMarksTest, MarksRows) {
  const MarksCase& c = GetParam();
  MarksBox box;
  EXPECT_EQ(box.marked(c.collapsed, c.open, c.cursor), c.expected);
}

// In OpenSceneWithCursor the row gets no "ici", as being open takes precedence.
// RunsOfAMultiSelection gives two runs, because ch2 and s3 lie unmarked between s2 and s4. A row
// with only "ici" or "contient-ici" belongs to no run and gets neither "debut" nor "fin". In
// RunJoinsOpenAndContainsOpen, collapsing ch2 hides s3, so ch2 stands for it right after s2 and
// closes the run.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManuscriptMarksTest,
    ::testing::Values(
        MarksCase{"OpenSceneWithCursor", {}, {"s1"}, "s1", {"s1: ouvert debut fin"}},
        MarksCase{"CollapsedChapterContainsOpenScene",
                  {"ch1"},
                  {"s1"},
                  "s1",
                  {"ch1: contient-ouvert contient-ici debut fin"}},
        MarksCase{"OpenFolderShowsItsRows",
                  {},
                  {"ch2"},
                  "",
                  {"ch2: ouvert debut", "s3: affiche", "s4: affiche fin"}},
        MarksCase{"RunsOfAMultiSelection",
                  {},
                  {"s1", "s2", "s4"},
                  "",
                  {"s1: ouvert debut", "s2: ouvert fin", "s4: ouvert debut fin"}},
        MarksCase{"HereOutsideWhatIsOpen", {}, {"s1"}, "s3", {"s1: ouvert debut fin", "s3: ici"}},
        MarksCase{"HereHiddenInCollapsedChapter",
                  {"ch2"},
                  {"s1"},
                  "s4",
                  {"s1: ouvert debut fin", "ch2: contient-ici"}},
        MarksCase{"HereInsideOpenFolder",
                  {},
                  {"ch1"},
                  "s2",
                  {"ch1: ouvert debut", "s1: affiche", "s2: affiche ici fin"}},
        MarksCase{"RunJoinsOpenAndContainsOpen",
                  {"ch2"},
                  {"s2", "s3"},
                  "",
                  {"s2: ouvert debut", "ch2: contient-ouvert fin"}},
        MarksCase{"NothingOpen", {}, {}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManuscriptMarks, AccessibilityFlagsAndCurrentLocation) {
  MarksBox box;
  std::string ch1 = box.ids["ch1"];
  // With ch1 collapsed the rows are ch1, ch2, s3, s4, s5, which puts s4 at index 3.
  Entries rows = box.box.manuscript({ch1});
  std::vector<Marks> marks =
      manuscriptMarks(*box.box.project(), rows, {box.ids["s1"]}, box.ids["s4"]);
  ASSERT_EQ(rows[0]->id, ch1);
  EXPECT_TRUE(marks[0].containsOpen());
  // The open scene is hidden in ch1 but the cursor is in ch2, so the two "contains" flags are set
  // independently.
  EXPECT_FALSE(marks[0].containsHere());
  EXPECT_FALSE(marks[0].currentLocation());
  ASSERT_EQ(rows[3]->id, box.ids["s4"]);
  EXPECT_TRUE(marks[3].has(Mark::kHere));
  EXPECT_TRUE(marks[3].currentLocation());
}

TEST(ManuscriptMarks, NestedCollapsedFoldersMarkTheOutermostVisibleRow) {
  TestBox box;
  std::string part = box.folder(box.root(), "Part");
  std::string chapter = box.folder(part, "Chapter");
  std::string scene = box.doc(chapter, "Scene");
  // Chapter is hidden by Part, so the search for a visible ancestor of Scene passes over it and
  // stops at Part.
  Entries rows = box.manuscript({part, chapter});
  ASSERT_EQ(idsOf(rows), std::vector<std::string>{part});
  std::vector<Marks> marks = manuscriptMarks(*box.project(), rows, {scene}, scene);
  // The only row is both the first and the last of its run, hence both "debut" and "fin".
  EXPECT_EQ(marks[0].names(),
            (std::vector<std::string_view>{"contient-ouvert", "contient-ici", "debut", "fin"}));
}

TEST(ManuscriptMarks, EverythingInsideAnOpenFolderIsShown) {
  TestBox box;
  std::string part = box.folder(box.root(), "Part");
  std::string chapter = box.folder(part, "Chapter");
  std::string scene = box.doc(chapter, "Scene");
  std::string after = box.doc(box.root(), "After");
  Entries rows = box.manuscript();
  // Gives one line for every row, unlike marked(), so an unmarked row shows as an empty string.
  // Each name is followed by a space, which the expected strings repeat.
  auto names = [&](const std::vector<std::string>& open) {
    std::vector<std::string> out;
    for (const Marks& m : manuscriptMarks(*box.project(), rows, open, std::nullopt)) {
      std::string line;
      for (std::string_view name : m.names()) line += std::string(name) + " ";
      out.push_back(line);
    }
    return out;
  };
  // Shown reaches Scene through Chapter, which is itself only shown. After is back at level 1,
  // outside Part, so the run ends at Scene.
  EXPECT_EQ(names({part}),
            (std::vector<std::string>{"ouvert debut ", "affiche ", "affiche fin ", ""}));
  // The Manuscript root open: the whole book is shown.
  EXPECT_EQ(names({box.root()}),
            (std::vector<std::string>{"affiche debut ", "affiche ", "affiche ", "affiche fin "}));
  // Consecutive open and shown rows make one run.
  EXPECT_EQ(names({after, chapter}),
            (std::vector<std::string>{"", "ouvert debut ", "affiche ", "ouvert fin "}));
}

TEST(ManuscriptMarks, OpenNodesOutsideTheManuscriptMarkNothing) {
  TestBox box;
  box.doc(box.root(), "Scene");
  // A captured note goes to the inbox, so neither it nor an ancestor of it has a row here.
  std::string note = *box.model().capture(u"note");
  Entries rows = box.manuscript();
  // The note is both the open node and the cursor scene, so one call covers both ways of marking.
  std::vector<Marks> marks = manuscriptMarks(*box.project(), rows, {note}, note);
  EXPECT_EQ(marks[0], Marks{});
}

}  // namespace
}  // namespace velisk::binder
