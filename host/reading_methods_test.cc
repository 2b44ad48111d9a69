#include "host/reading_methods.h"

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

std::string newFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velisk-read-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

class ReadingMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = newFolder();
    open();
  }
  void TearDown() override {
    session_.reset();
    std::filesystem::remove_all(folder_);
  }

  void open() {
    session_.reset();
    std::ostringstream warnings;
    auto session = CoreSession::open(folder_, warnings);
    ASSERT_TRUE(session.isOk()) << session.status().toString();
    session_ = std::move(*session);
  }

  // One request through the core loop; the answer's "r", or its "e" under "error".
  Json call(const std::string& method, const Json& params = Json::object()) {
    Json request{{"id", ++lastId_}, {"m", method}, {"p", params}};
    std::promise<std::string> answer;
    session_->core().post(
        [&] { answer.set_value(session_->dispatcher().handle(request.dump(), kNoPeer)); });
    Json reply = Json::parse(answer.get_future().get());
    return reply.contains("r") ? reply["r"] : Json{{"error", reply["e"]}};
  }

  // The seeded scene and a note of the Inbox, both mentioning Anna mid-sentence.
  void writeAnnaTwice() {
    Json project = call("project.full")["project"];
    const Json& root = project["nodes"][project["rootId"].get<std::string>()];
    const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
    scene_ = chapter["children"][0].get<std::string>();
    call("project.setContent",
         {{"id", scene_}, {"content", "The rain fell on the roofs when Anna came home."}});
    note_ =
        call("cmd.capture", {{"text", "Later that week the river rose and Anna left."}})["select"]
            .get<std::string>();
  }

  std::string folder_;
  std::unique_ptr<CoreSession> session_;
  std::string scene_;
  std::string note_;
  int lastId_ = 0;
};

TEST_F(ReadingMethodsTest, TheSummaryListsLengthContentsAndWhatRecurs) {
  writeAnnaTwice();
  Json summary = call("reading.summary");
  EXPECT_EQ(summary["length"], (Json{{"words", 10}, {"minutes", 1}, {"singleBlock", false}}));
  EXPECT_EQ(summary["contents"],
            (Json::array({{{"id", scene_},
                           {"title", "Scene 1"},
                           {"cardLine", "The rain fell on the roofs when Anna came home."},
                           {"inInbox", false}},
                          {{"id", note_},
                           {"title", ""},
                           {"cardLine", "Later that week the river rose and Anna left."},
                           {"inInbox", true}}})));
  EXPECT_EQ(summary["recurs"], (Json::array({{{"name", "Anna"}, {"scenes", 2}}})));
  EXPECT_EQ(summary["dismissed"], Json::array());
}

TEST_F(ReadingMethodsTest, ADismissedNameStaysDismissedUntilRestored) {
  writeAnnaTwice();
  EXPECT_EQ(call("recurs.dismiss", {{"name", "Anna"}}), Json::object());
  open();  // the box is saved with it
  Json summary = call("reading.summary");
  EXPECT_EQ(summary["recurs"], Json::array());
  EXPECT_EQ(summary["dismissed"], Json::array({"Anna"}));
  EXPECT_EQ(call("recurs.restore", {{"name", "Anna"}}), Json::object());
  summary = call("reading.summary");
  EXPECT_EQ(summary["recurs"], (Json::array({{{"name", "Anna"}, {"scenes", 2}}})));
  EXPECT_EQ(summary["dismissed"], Json::array());
}

TEST_F(ReadingMethodsTest, ANameMustBeGiven) {
  for (const Json& params : {Json::object(), Json{{"name", "  "}}, Json{{"name", 3}}}) {
    EXPECT_EQ(call("recurs.dismiss", params)["error"]["code"], "InvalidArgument") << params;
    EXPECT_EQ(call("recurs.restore", params)["error"]["code"], "InvalidArgument") << params;
  }
}

// The Busy answer needs a past version shown: built here on a loop of its own.
TEST(ReadingMethodsDetached, DismissAndRestoreAreBusyWhileAPastVersionIsShown) {
  std::string folder = newFolder();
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
      addReadingMethods(dispatcher, open->get());
      model::ProjectModel& model = (*open)->box().lp();
      ASSERT_TRUE(model.checkout(model.version()).isOk());
      (*open)->box().bump();
      for (const char* request : {R"({"id": 1, "m": "recurs.dismiss", "p": {"name": "Anna"}})",
                                  R"({"id": 2, "m": "recurs.restore", "p": {"name": "Anna"}})",
                                  R"({"id": 3, "m": "reading.summary"})"}) {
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
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0]["e"]["code"], "Busy") << answers[0].dump();
  EXPECT_EQ(answers[1]["e"]["code"], "Busy") << answers[1].dump();
  EXPECT_TRUE(answers[2].contains("r")) << answers[2].dump();  // reading is still allowed
}

}  // namespace
}  // namespace velisk::host
