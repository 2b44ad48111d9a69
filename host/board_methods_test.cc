/*
 * Calls the board's protocol methods through a session and checks the cards, the fields they show
 * and the moves between folders. SetUp walks the new project from its root to the first chapter
 * and its first scene, and the tests name nodes by those ids. Changes go through the same calls as
 * the checks, so each test sees the state that its own earlier calls left.
 */
#include "host/board_methods.h"

#include <gtest/gtest.h>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class BoardMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Json p = call("project.full")["project"];
    root_ = p["rootId"];
    chapter_ = p["nodes"][root_]["children"][0];
    scene_ = p["nodes"][chapter_]["children"][0];
  }
  // Fetches the whole project again at each use, so the node shows the state after the latest
  // call.
  Json node(const std::string& id) { return call("project.full")["project"]["nodes"][id]; }

  std::string root_, chapter_, scene_;
};

TEST_F(BoardMethodsTest, TheCardsOfTheBoardFolderWithTheirStateAndFields) {
  // The order of these three calls makes the state: the synopsis is written between two texts, so
  // the second text leaves it at "change". Both texts have four words.
  ASSERT_EQ(call("project.setContent", {{"id", scene_}, {"content", "Rain on the pier."}}),
            Json::object());
  ASSERT_EQ(call("node.setMeta", {{"id", scene_}, {"meta", {{"synopsis", "She waits."}}}}),
            Json::object());
  ASSERT_EQ(call("project.setContent", {{"id", scene_}, {"content", "Sun on the pier."}}),
            Json::object());

  Json board = call("board.cards", {{"selected", scene_}});
  EXPECT_EQ(board["folder"]["id"], chapter_);
  EXPECT_EQ(board["folder"]["parent"], root_);
  EXPECT_EQ(board["fields"], (Json{"title", "synopsis", "words"}));
  ASSERT_EQ(board["cards"].size(), 1u) << board.dump();
  const Json& card = board["cards"][0];
  EXPECT_EQ(card["synopsis"], "She waits.");
  EXPECT_EQ(card["state"], "change");
  EXPECT_EQ(card["words"], 4);
  EXPECT_EQ(card["kind"], "doc");

  // The last card chosen keeps its board while it is the selection.
  Json kept = call("board.cards",
                   {{"selected", chapter_}, {"last", {{"card", chapter_}, {"folder", root_}}}});
  // The chapter is selected, yet the board shown is the root's, since "last" names the chapter as
  // a card of the root.
  EXPECT_EQ(kept["folder"]["id"], root_);
  EXPECT_EQ(kept["folder"]["parent"], nullptr);
  EXPECT_EQ(kept["cards"][0]["kind"], "folder");
  // The chapter's card counts the four words of the scene inside it.
  EXPECT_EQ(kept["cards"][0]["words"], 4);
  EXPECT_EQ(call("board.cards", {{"selected", 3}})["error"]["code"], "InvalidArgument");
}

TEST_F(BoardMethodsTest, CardFieldsAreToggledAndKept) {
  // Toggling a field that is shown takes it out; the default is title, synopsis, words.
  EXPECT_EQ(call("board.toggleField", {{"field", "synopsis"}}),
            (Json{{"fields", {"title", "words"}}}));
  // A field that is not shown is added, here after the others.
  EXPECT_EQ(call("board.toggleField", {{"field", "label"}}),
            (Json{{"fields", {"title", "words", "label"}}}));
  EXPECT_EQ(call("kv.get", {{"key", "tavlo.cardfields"}})["value"], R"(["title","words","label"])");
  EXPECT_EQ(call("board.cards")["fields"], (Json{"title", "words", "label"}));
  // Words goes off and on again below so that it ends up after synopsis, as in the default order.
  call("board.toggleField", {{"field", "label"}});
  call("board.toggleField", {{"field", "synopsis"}});
  call("board.toggleField", {{"field", "words"}});
  call("board.toggleField", {{"field", "words"}});  // back to the default order: no key
  EXPECT_EQ(call("board.cards")["fields"], (Json{"title", "synopsis", "words"}));
  EXPECT_TRUE(call("kv.get", {{"key", "tavlo.cardfields"}})["value"].is_null());
}

TEST_F(BoardMethodsTest, MovesKeepTheWordsAreOneUndoStepAndWaitWhileReadOnly) {
  ASSERT_EQ(call("project.setContent", {{"id", scene_}, {"content", "Every word stays."}}),
            Json::object());
  std::string other = call("cmd.newChapter")["select"];
  Json moved = call("cmd.dropOnto", {{"id", scene_}, {"target", other}});
  ASSERT_FALSE(moved.contains("error")) << moved.dump();
  EXPECT_EQ(node(scene_)["parent"], other);
  EXPECT_EQ(node(scene_)["content"], "Every word stays.");
  // A single undo must bring the scene back to its chapter, which shows that the move was one
  // step.
  EXPECT_EQ(call("edit.undo")["done"], true);
  EXPECT_EQ(node(scene_)["parent"], chapter_);
  EXPECT_EQ(node(scene_)["content"], "Every word stays.");

  // Showing a past version makes the box read-only until it is left, so the commands below must be
  // refused.
  std::string version = call("versions.mark", {{"label", "before"}})["id"];
  ASSERT_EQ(call("versions.view", {{"id", version}}), (Json{{"viewing", version}}));
  // Only the first element spells out its type; the list takes its element type from it, and the
  // second is converted.
  for (const auto& [method, params] :
       {std::pair<const char*, Json>{"cmd.dropOnto", {{"id", scene_}, {"target", other}}},
        {"cmd.moveDown", {{"id", scene_}}}}) {
    EXPECT_EQ(call(method, params)["error"]["code"], "Busy") << method;
  }
}

}  // namespace
}  // namespace velisk::host
