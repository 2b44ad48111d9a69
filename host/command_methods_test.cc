#include "host/command_methods.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>

#include "host/core_session.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

class CommandMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velisk-cmd-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::ostringstream warnings;
    auto session = CoreSession::open(folder_, warnings);
    ASSERT_TRUE(session.isOk()) << session.status().toString();
    session_ = std::move(*session);
  }
  void TearDown() override {
    session_.reset();
    std::filesystem::remove_all(folder_);
  }

  // One request through the core loop, as a transport sends it; the answer's
  // "r", or its "e" under "error".
  Json call(const std::string& method, const Json& params = Json::object()) {
    Json request{{"id", ++lastId_}, {"m", method}, {"p", params}};
    std::promise<std::string> answer;
    session_->core().post(
        [&] { answer.set_value(session_->dispatcher().handle(request.dump(), kNoPeer)); });
    Json reply = Json::parse(answer.get_future().get());
    return reply.contains("r") ? reply["r"] : Json{{"error", reply["e"]}};
  }

  Json project() { return call("project.full")["project"]; }
  static const Json& node(const Json& project, const std::string& id) {
    return project["nodes"][id];
  }
  // The seeded box's chapter and scene.
  std::pair<std::string, std::string> seed() {
    Json p = project();
    std::string chapter = node(p, p["rootId"])["children"][0];
    return {chapter, node(p, chapter)["children"][0]};
  }

  std::string folder_;
  std::unique_ptr<CoreSession> session_;
  int lastId_ = 0;
};

TEST_F(CommandMethodsTest, ANewSceneLandsAfterTheSelectedOneWithTheCaretAtItsStart) {
  auto [chapter, scene] = seed();
  Json answer = call("cmd.newScene", {{"selection", scene}});
  ASSERT_TRUE(answer.contains("select")) << answer.dump();
  std::string created = answer["select"];
  EXPECT_EQ(answer["cursor"], (Json{{"doc", created}, {"offset", 0}}));
  Json p = project();
  EXPECT_EQ(node(p, chapter)["children"], (Json{scene, created}));
  EXPECT_EQ(node(p, created)["title"], "Scene 2");
}

TEST_F(CommandMethodsTest, RenameTrashAndRestore) {
  auto [chapter, scene] = seed();
  std::vector<Json> heard;  // core thread only, read after the calls returned
  session_->core().post([&] {
    session_->peers().add(
        7, [&heard](const std::string& text) { heard.push_back(Json::parse(text)); });
  });
  EXPECT_EQ(call("cmd.rename", {{"id", scene}, {"title", "Arrival"}}), Json::object());
  EXPECT_EQ(node(project(), scene)["title"], "Arrival");
  ASSERT_EQ(heard.size(), 1u);  // the page hears the change before the answer
  EXPECT_EQ(heard[0]["ev"], "project.patch");
  EXPECT_EQ(heard[0]["p"]["changed"][scene]["title"], "Arrival");

  Json trashed = call("cmd.trash", {{"id", scene}, {"selection", scene}});
  EXPECT_EQ(trashed, (Json{{"select", nullptr},
                           {"message", {{"key", "st_trashed"}, {"values", Json::object()}}}}));
  Json p = project();
  EXPECT_EQ(node(p, scene)["parent"], p["trashId"]);

  Json restored = call("cmd.restore", {{"id", scene}});
  EXPECT_EQ(restored["message"]["key"], "st_untrashed");
  p = project();
  EXPECT_EQ(node(p, scene)["parent"], p["inboxId"]);  // a doc comes back to the inbox

  Json again = call("cmd.restore", {{"id", scene}});
  EXPECT_EQ(again["error"]["code"], "InvalidArgument") << again.dump();
  EXPECT_EQ(call("cmd.rename", {{"id", 4}})["error"]["code"], "InvalidArgument");
}

TEST_F(CommandMethodsTest, NewNodesAreTitledInTheInterfaceLanguageAndMode) {
  call("kv.set", {{"key", "zv:velisk:lang"}, {"value", "fr"}});
  Json french = call("cmd.newChapter");
  EXPECT_EQ(node(project(), french["select"])["title"], "Chapitre 2");
  call("kv.set", {{"key", "zv:velisk:lang"}, {"value", "en"}});
  call("kv.set", {{"key", std::string(kCategoryStorageKey)}, {"value", "script"}});
  Json script = call("cmd.newChapter", {{"phone", true}});
  Json p = project();
  EXPECT_EQ(node(p, node(p, script["select"])["parent"])["title"], "Sequence 3");
  EXPECT_EQ(call("cmd.offers")["numberScenes"], true);
}

TEST_F(CommandMethodsTest, OffersNameTheVocabularyAndWhetherANoteCanGoWhereTheCaretWas) {
  auto [chapter, scene] = seed();
  std::string note = call("cmd.capture")["select"];
  Json offers = call("cmd.offers", {{"id", note}, {"caret", scene}});
  EXPECT_EQ(offers["insertAtCaret"], true);
  EXPECT_EQ(offers["vocabulary"], (Json{{"newScene", "vocab_novel_new_unit"},
                                        {"newChapter", "vocab_novel_new_group"},
                                        {"nest", "vocab_novel_new_group_inside"}}));
  EXPECT_EQ(call("cmd.offers", {{"id", note}, {"caret", chapter}})["insertAtCaret"], false);
  EXPECT_EQ(call("cmd.offers", {{"id", note}, {"caret", note}})["insertAtCaret"], false);
  EXPECT_EQ(call("cmd.offers", {{"id", scene}, {"caret", scene}})["insertAtCaret"], false);
  call("kv.set", {{"key", std::string(kCategoryStorageKey)}, {"value", "daily"}});
  EXPECT_EQ(call("cmd.offers")["vocabulary"]["newScene"], "vocab_daily_new_unit");
}

TEST_F(CommandMethodsTest, UndoAndRedoTellWhereTheCaretGoes) {
  auto [chapter, scene] = seed();
  call("project.setContent", {{"id", scene}, {"content", "hello world"}});
  call("project.setContent", {{"id", scene}, {"content", "hello brave world"}});
  Json undone = call("edit.undo", {{"open", {scene}}});
  EXPECT_EQ(undone, (Json{{"done", true}, {"cursor", {{"doc", scene}, {"offset", 6}}}}));
  EXPECT_EQ(call("text.get", {{"doc", scene}})["content"], "hello world");
  Json redone = call("edit.redo");
  EXPECT_EQ(redone["cursor"]["offset"], 12);
  EXPECT_EQ(call("edit.redo"), (Json{{"done", false}}));
}

TEST_F(CommandMethodsTest, ARefusedDropIsAMessageNotAFailure) {
  auto [chapter, scene] = seed();
  Json answer = call("cmd.dropOnto", {{"id", chapter}, {"target", scene}});
  EXPECT_EQ(answer["message"]["key"], "st_move_impossible") << answer.dump();
  EXPECT_EQ(node(project(), chapter)["children"], Json{scene});
}

TEST_F(CommandMethodsTest, FilingInAnotherBoxIsForTheWebRoad) {
  Json note = call("cmd.capture", {{"text", " an idea "}});
  EXPECT_EQ(note["message"]["key"], "st_captured");
  Json filed = call("cmd.fileInto", {{"id", note["select"]}, {"box", "other"}});
  EXPECT_EQ(filed["error"]["code"], "InvalidArgument");
}

// The Busy answer needs a past version shown: built here on a loop of its own.
TEST(CommandMethodsDetached, ChangingMethodsAreBusyWhileAPastVersionIsShown) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velisk-cmd-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  std::string folder = pattern;
  std::vector<Json> answers;
  {
    EventLoop loop;
    std::promise<void> done;
    auto run = [&] {
      auto fs = store::newPosixFileSystem();
      auto storage = store::FileLocalStorage::open(fs.get(), store::localStoragePath(folder),
                                                   std::chrono::system_clock::now());
      auto open = OpenBox::open(fs.get(), storage.get(), folder, &loop);
      ASSERT_TRUE(open.isOk()) << open.status().toString();
      Dispatcher dispatcher;
      addCommandMethods(dispatcher, open->get(), storage.get());
      model::ProjectModel& model = (*open)->box().lp();
      crdt::Frontiers past = model.version();
      answers.push_back(Json::parse(dispatcher.handle(R"({"id": 1, "m": "cmd.newChapter"})")));
      ASSERT_TRUE(model.checkout(past).isOk());
      for (const char* request :
           {R"({"id": 2, "m": "cmd.newChapter"})", R"({"id": 3, "m": "edit.undo"})",
            R"({"id": 4, "m": "cmd.capture", "p": {"text": "x"}})"}) {
        answers.push_back(Json::parse(dispatcher.handle(request)));
      }
      model.checkoutToLatest();
      open->reset();
    };
    loop.post([&] {
      run();  // an assertion that fails returns from here, and the test still ends
      done.set_value();
    });
    done.get_future().wait();
  }
  std::filesystem::remove_all(folder);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_TRUE(answers[0].contains("r")) << answers[0].dump();
  for (std::size_t i = 1; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i]["e"]["code"], "Busy") << answers[i].dump();
  }
}

}  // namespace
}  // namespace velisk::host
