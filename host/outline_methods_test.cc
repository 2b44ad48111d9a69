/*
 * Checks the outline methods by calling them by name on a session and comparing the JSON they
 * answer. SetUp reads the seeded chapter and scene ids from the full project, adds a second scene
 * and gives it a synopsis and a status. The first test then changes that scene's text and follows
 * the effect through entries, rows and filter. The second shows a past version and checks that
 * reading goes on while changes are refused.
 */
#include "host/outline_methods.h"

#include <gtest/gtest.h>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class OutlineMethodsTest : public SessionTest {
 protected:
  // The seeded chapter and scene, and a second scene with a synopsis.
  void SetUp() override {
    // The base set-up comes first, since the calls below need its session.
    SessionTest::SetUp();
    Json project = call("project.full")["project"];
    const Json& root = project["nodes"][project["rootId"].get<std::string>()];
    chapter_ = root["children"][0].get<std::string>();
    first_ = project["nodes"][chapter_]["children"][0].get<std::string>();
    // The new scene is made with the first one selected, and the answer's "select" gives its id.
    second_ = call("cmd.newScene", {{"selection", first_}})["select"].get<std::string>();
    call("project.setContent", {{"id", first_}, {"content", "Rain all day. Then sun."}});
    // The text goes in before the synopsis, so the two agree at first; a test has to rewrite the
    // text to make the scene count as changed.
    call("project.setContent", {{"id", second_}, {"content", "The mill burns."}});
    call("node.setMeta", {{"id", second_}, {"meta", {{"synopsis", "Fire."}, {"status", "draft"}}}});
  }

  std::string chapter_, first_, second_;
};

TEST_F(OutlineMethodsTest, EntriesAndRowsFollowTheTextAndTheFilter) {
  // This edit comes after the synopsis was written, which is why one scene is counted as changed
  // below.
  call("project.setContent", {{"id", second_}, {"content", "The mill stands."}});
  Json sequence = call("outline.entries");
  EXPECT_EQ(sequence["changed"], 1);
  ASSERT_EQ(sequence["entries"].size(), 3u);
  EXPECT_EQ(sequence["entries"][0]["kind"], "chapter");
  // With no synopsis the text is the first sentence, so "Then sun." is missing, and the state is
  // "aucun".
  EXPECT_EQ(sequence["entries"][1], (Json{{"kind", "scene"},
                                          {"id", first_},
                                          {"title", "Scene 1"},
                                          {"depth", 1},
                                          {"text", "Rain all day."},
                                          {"source", "first_sentence"},
                                          {"state", "aucun"}}));
  EXPECT_EQ(sequence["entries"][2]["state"], "change");
  // Two entries are left: the changed scene and the chapter that holds it.
  EXPECT_EQ(call("outline.entries", {{"onlyChanged", true}})["entries"].size(), 2u);

  // The filter names only the second scene, yet its chapter is listed too, which makes two rows.
  Json rows = call("outline.rows", {{"filter", Json::array({second_})}})["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], chapter_);
  // The title is copied from the row itself, so this comparison leaves it open. The 3 words are
  // those of "The mill stands."
  EXPECT_EQ(rows[1], (Json{{"id", second_},
                           {"kind", "doc"},
                           {"title", rows[1]["title"]},
                           {"depth", 1},
                           {"words", 3},
                           {"status", "draft"},
                           {"include", true}}));
  EXPECT_EQ(call("outline.rows", {{"filter", "x"}})["error"]["code"], "InvalidArgument");
}

TEST_F(OutlineMethodsTest, MovesAreRefusedWhileAPastVersionIsShown) {
  std::string version = call("versions.mark", {{"label", "before"}})["id"];
  ASSERT_FALSE(call("versions.view", {{"id", version}}).contains("error"));
  EXPECT_EQ(call("outline.entries")["entries"].size(), 3u);  // reading still works
  // The first element spells out the pair type and the others take it over. The three calls cover
  // a drop, a move and a synopsis, and each must answer Busy.
  for (const auto& [method, params] :
       {std::pair<const char*, Json>{"cmd.dropOnto", {{"id", second_}, {"target", first_}}},
        {"cmd.moveUp", {{"id", second_}}},
        {"node.setMeta", {{"id", first_}, {"meta", {{"synopsis", "x"}}}}}}) {
    EXPECT_EQ(call(method, params)["error"]["code"], "Busy") << method;
  }
  // Going back to the present ends the view; the first scene must still be in its old place, so
  // the refused moves left no trace.
  ASSERT_FALSE(call("versions.present").contains("error"));
  EXPECT_EQ(call("outline.entries")["entries"][1]["id"], first_);
}

}  // namespace
}  // namespace velisk::host
