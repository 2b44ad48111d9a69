/*
 * Drives the command, undo and version methods through call() on a session test and checks each
 * outcome twice where it matters: in the answer itself, and in the project read back afterwards. A
 * call gives its result directly, or an object with an "error" member when it is refused. Most
 * cases start from seed(), which names the chapter and scene the box begins with, then change the
 * box and compare titles, parents or child lists.
 */
#include "host/command_methods.h"

#include <gtest/gtest.h>

#include <utility>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class CommandMethodsTest : public SessionTest {
 protected:
  // Asks for the whole project anew on each call, so a copy taken before a command does not show
  // what the command did.
  Json project() { return call("project.full")["project"]; }
  // The reference points into the project passed in, so that project has to outlive its use. The
  // const lookup adds nothing, so id must be a node that exists.
  static const Json& node(const Json& project, const std::string& id) {
    return project["nodes"][id];
  }
  // The seeded box's chapter and scene.
  std::pair<std::string, std::string> seed() {
    // Takes the first child of the root and the first child of that. The ids are returned as
    // strings of their own, because p is gone after the return.
    Json p = project();
    std::string chapter = node(p, p["rootId"])["children"][0];
    return {chapter, node(p, chapter)["children"][0]};
  }
};

TEST_F(CommandMethodsTest, ANewSceneLandsAfterTheSelectedOneWithTheCaretAtItsStart) {
  auto [chapter, scene] = seed();
  Json answer = call("cmd.newScene", {{"selection", scene}});
  ASSERT_TRUE(answer.contains("select")) << answer.dump();
  std::string created = answer["select"];
  // The caret belongs to the created scene, not to the selected one the command started from.
  EXPECT_EQ(answer["cursor"], (Json{{"doc", created}, {"offset", 0}}));
  Json p = project();
  // Comparing the whole list checks the order as well as the parent: the selected scene first, the
  // new one right after it.
  EXPECT_EQ(node(p, chapter)["children"], (Json{scene, created}));
  EXPECT_EQ(node(p, created)["title"], "Scene 2");
}

TEST_F(CommandMethodsTest, RenameTrashAndRestore) {
  auto [chapter, scene] = seed();
  // Listening starts before the rename, so that its patch is the first and only event counted
  // below.
  listen(7);
  const std::vector<Json>& heard = heard_[7];
  EXPECT_EQ(call("cmd.rename", {{"id", scene}, {"title", "Arrival"}}), Json::object());
  EXPECT_EQ(node(project(), scene)["title"], "Arrival");
  ASSERT_EQ(heard.size(), 1u);  // the page hears the change before the answer
  EXPECT_EQ(heard[0]["ev"], "project.patch");
  EXPECT_EQ(heard[0]["p"]["changed"][scene]["title"], "Arrival");

  // The trashed scene is also the selected one, so the answer has to clear the selection: "select"
  // is null rather than absent.
  Json trashed = call("cmd.trash", {{"id", scene}, {"selection", scene}});
  EXPECT_EQ(trashed, (Json{{"select", nullptr},
                           {"message", {{"key", "st_trashed"}, {"values", Json::object()}}}}));
  Json p = project();
  // Trashing moves the node under the trash node; it stays in the project under the same id, which
  // is what restoring relies on.
  EXPECT_EQ(node(p, scene)["parent"], p["trashId"]);

  Json restored = call("cmd.restore", {{"id", scene}});
  EXPECT_EQ(restored["message"]["key"], "st_untrashed");
  p = project();
  EXPECT_EQ(node(p, scene)["parent"], chapter);  // back in its chapter

  // The scene is back in its chapter by now, so a second restore has nothing to take out of the
  // trash and is refused.
  Json again = call("cmd.restore", {{"id", scene}});
  EXPECT_EQ(again["error"]["code"], "InvalidArgument") << again.dump();
  // A number is not accepted as an id, and is not turned into a string either.
  EXPECT_EQ(call("cmd.rename", {{"id", 4}})["error"]["code"], "InvalidArgument");
}

TEST_F(CommandMethodsTest, NewNodesAreTitledInTheInterfaceLanguageAndMode) {
  call("kv.set", {{"key", "zv:velisk:lang"}, {"value", "fr"}});
  Json french = call("cmd.newChapter");
  // The number is 2 because the seeded chapter is already there.
  EXPECT_EQ(node(project(), french["select"])["title"], "Chapitre 2");
  call("kv.set", {{"key", "zv:velisk:lang"}, {"value", "en"}});
  call("kv.set", {{"key", std::string(kCategoryStorageKey)}, {"value", "script"}});
  Json script = call("cmd.newChapter", {{"phone", true}});
  Json p = project();
  // The selected node is here a child of the new group, so the title is read one level up. The
  // seeded chapter and the French one come before it, which gives 3 whatever language they were
  // titled in.
  EXPECT_EQ(node(p, node(p, script["select"])["parent"])["title"], "Sequence 3");
  EXPECT_EQ(call("cmd.offers")["numberScenes"], true);
}

TEST_F(CommandMethodsTest, OffersNameTheVocabularyAndWhetherANoteCanGoWhereTheCaretWas) {
  auto [chapter, scene] = seed();
  std::string note = call("cmd.capture")["select"];
  // The one pairing that allows insertion: the id is a note and the caret was in a scene. The
  // three checks further down each break one half of it.
  Json offers = call("cmd.offers", {{"id", note}, {"caret", scene}});
  EXPECT_EQ(offers["insertAtCaret"], true);
  EXPECT_EQ(offers["vocabulary"], (Json{{"newScene", "vocab_novel_new_unit"},
                                        {"newChapter", "vocab_novel_new_group"},
                                        {"nest", "vocab_novel_new_group_inside"}}));
  EXPECT_EQ(call("cmd.offers", {{"id", note}, {"caret", chapter}})["insertAtCaret"], false);
  EXPECT_EQ(call("cmd.offers", {{"id", note}, {"caret", note}})["insertAtCaret"], false);
  EXPECT_EQ(call("cmd.offers", {{"id", scene}, {"caret", scene}})["insertAtCaret"], false);
  // No category was stored until now and the words were those of a novel; a stored one takes
  // effect at the next call.
  call("kv.set", {{"key", std::string(kCategoryStorageKey)}, {"value", "daily"}});
  EXPECT_EQ(call("cmd.offers")["vocabulary"]["newScene"], "vocab_daily_new_unit");
}

TEST_F(CommandMethodsTest, UndoAndRedoTellWhereTheCaretGoes) {
  auto [chapter, scene] = seed();
  call("project.setContent", {{"id", scene}, {"content", "hello world"}});
  call("project.setContent", {{"id", scene}, {"content", "hello brave world"}});
  // The second text adds "brave " at offset 6, after "hello ". Undo takes it out and leaves the
  // caret at 6, where it stood; only this step is undone, so the first text remains.
  Json undone = call("edit.undo", {{"open", {scene}}});
  EXPECT_EQ(undone, (Json{{"done", true}, {"cursor", {{"doc", scene}, {"offset", 6}}}}));
  EXPECT_EQ(call("text.get", {{"doc", scene}})["content"], "hello world");
  Json redone = call("edit.redo");
  // Redo puts the six characters of "brave " back and sets the caret behind them: 6 + 6 = 12.
  EXPECT_EQ(redone["cursor"]["offset"], 12);
  // With nothing left to redo the answer is a plain "done": false without a cursor, not an error.
  EXPECT_EQ(call("edit.redo"), (Json{{"done", false}}));
}

TEST_F(CommandMethodsTest, ARefusedDropIsAMessageNotAFailure) {
  auto [chapter, scene] = seed();
  // A chapter dropped onto its own scene would end up inside itself.
  Json answer = call("cmd.dropOnto", {{"id", chapter}, {"target", scene}});
  EXPECT_EQ(answer["message"]["key"], "st_move_impossible") << answer.dump();
  // Braces around a single string make a list of one, so this checks that the chapter still holds
  // just its scene.
  EXPECT_EQ(node(project(), chapter)["children"], Json{scene});
}

TEST_F(CommandMethodsTest, FilingInAnotherBoxIsForTheWebRoad) {
  Json note = call("cmd.capture", {{"text", " an idea "}});
  EXPECT_EQ(note["message"]["key"], "st_captured");
  // Naming a box is refused here even though the note itself exists.
  Json filed = call("cmd.fileInto", {{"id", note["select"]}, {"box", "other"}});
  EXPECT_EQ(filed["error"]["code"], "InvalidArgument");
}

TEST_F(CommandMethodsTest, ChangingMethodsAreBusyWhileAPastVersionIsShown) {
  std::string version = call("versions.mark", {{"label", "before"}})["id"];
  // The same command works before the version is shown, so the Busy answers below come from the
  // viewing and not from the command.
  ASSERT_FALSE(call("cmd.newChapter").contains("error"));
  ASSERT_FALSE(call("versions.view", {{"id", version}}).contains("error"));
  for (const auto& [method, params] :
       {std::pair<const char*, Json>{"cmd.newChapter", Json::object()},
        {"edit.undo", Json::object()},
        {"cmd.capture", {{"text", "x"}}}}) {
    EXPECT_EQ(call(method, params)["error"]["code"], "Busy") << method;
  }
  // Going back to the present must itself be allowed while the other methods are busy.
  ASSERT_FALSE(call("versions.present").contains("error"));
}

}  // namespace
}  // namespace velisk::host
