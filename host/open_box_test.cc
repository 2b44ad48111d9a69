#include "host/open_box.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <sstream>

#include "host/core_session.h"

namespace velisk::host {
namespace {

class OpenBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velisk-box-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<CoreSession> openSession() {
    std::ostringstream warnings;
    auto session = CoreSession::open(folder_, warnings);
    EXPECT_TRUE(session.isOk()) << session.status().toString();
    return session ? std::move(*session) : nullptr;
  }

  // Sends one request through the core loop, as a transport does.
  static Json call(CoreSession& session, const Json& request, PeerId from = kNoPeer) {
    std::promise<std::string> answer;
    session.core().post(
        [&] { answer.set_value(session.dispatcher().handle(request.dump(), from)); });
    return Json::parse(answer.get_future().get());
  }

  std::string folder_;
};

TEST_F(OpenBoxTest, ANewDataFolderOpensTheSeededBox) {
  auto session = openSession();
  Json full = call(*session, {{"id", 1}, {"m", "project.full"}});
  ASSERT_TRUE(full.contains("r")) << full.dump();
  const Json& project = full["r"]["project"];
  const Json& root = project["nodes"][project["rootId"].get<std::string>()];
  ASSERT_EQ(root["children"].size(), 1u);
  const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
  EXPECT_EQ(chapter["title"], "Chapter 1");
  EXPECT_EQ(project["nodes"][chapter["children"][0].get<std::string>()]["title"], "Scene 1");
  EXPECT_EQ(full["r"]["save"]["state"], "saved");
  EXPECT_TRUE(full["r"]["save"]["at"].is_number()) << full.dump();
}

TEST_F(OpenBoxTest, AnEditMadeJustBeforeQuittingIsOnDisk) {
  std::string scene;
  {
    auto session = openSession();
    Json project = call(*session, {{"id", 1}, {"m", "project.full"}})["r"]["project"];
    const Json& root = project["nodes"][project["rootId"].get<std::string>()];
    const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
    scene = chapter["children"][0].get<std::string>();
    Json set = call(*session, {{"id", 2},
                               {"m", "project.setContent"},
                               {"p", {{"id", scene}, {"content", "Il était une fois."}}}});
    ASSERT_TRUE(set.contains("r")) << set.dump();
  }  // quits at once: the 80 ms flush has not run; closing must save it
  auto reopened = openSession();
  Json project = call(*reopened, {{"id", 3}, {"m", "project.full"}})["r"]["project"];
  EXPECT_EQ(project["nodes"][scene]["content"], "Il était une fois.");
}

// The first scene of the seeded box.
std::string firstScene(const Json& project) {
  const Json& root = project["nodes"][project["rootId"].get<std::string>()];
  const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
  return chapter["children"][0].get<std::string>();
}

TEST_F(OpenBoxTest, PagesHearTextSplicesPatchesAndTopics) {
  auto session = openSession();
  std::vector<Json> heard;  // core thread only, read after the calls returned
  session->core().post([&] {
    session->peers().add(7,
                         [&heard](const std::string& text) { heard.push_back(Json::parse(text)); });
  });
  Json full = call(*session, {{"id", 1}, {"m", "project.full"}});
  std::string scene = firstScene(full["r"]["project"]);
  EXPECT_EQ(full["r"]["revs"], Json::object());

  Json spliced = call(*session, {{"id", 2},
                                 {"m", "text.splice"},
                                 {"p",
                                  {{"doc", scene},
                                   {"rev", 0},
                                   {"client", "page-a"},
                                   {"splices", {{{"at", 0}, {"ins", "Once"}}}}}}});
  ASSERT_EQ(spliced["r"]["rev"], 1) << spliced.dump();
  ASSERT_EQ(heard.size(), 1u);  // a text change is no patch: only its splices
  EXPECT_EQ(heard[0]["ev"], "text.splices");
  EXPECT_EQ(heard[0]["p"]["client"], "page-a");
  EXPECT_EQ(heard[0]["p"]["rev"], 1);

  // A late edit made on revision 0 lands after the first one.
  call(*session, {{"id", 3},
                  {"m", "text.splice"},
                  {"p",
                   {{"doc", scene},
                    {"rev", 0},
                    {"client", "page-b"},
                    {"splices", {{{"at", 0}, {"ins", "!"}}}}}}});
  Json text = call(*session, {{"id", 4}, {"m", "text.get"}, {"p", {{"doc", scene}}}});
  EXPECT_EQ(text["r"], (Json{{"content", "Once!"}, {"rev", 2}}));

  // A structural change: the new doc comes whole, its parent without texts.
  heard.clear();
  std::promise<std::string> added;
  session->core().post([&] {
    store::ActiveBox& box = session->openBox()->box();
    std::string parent = box.project()->rootId;
    added.set_value(*box.lp().addDoc(parent, "Notes", u"Hi"));
    box.bump();
  });
  std::string doc = added.get_future().get();
  call(*session, {{"id", 7}, {"m", "save.status"}});  // after the bump's events
  ASSERT_FALSE(heard.empty());
  const Json& patch = heard.back();
  ASSERT_EQ(patch["ev"], "project.patch") << patch.dump();
  EXPECT_EQ(patch["p"]["changed"][doc]["content"], "Hi");
  EXPECT_EQ(patch["p"]["changed"][doc]["rev"], 1);
  const Json& root = patch["p"]["changed"][full["r"]["project"]["rootId"].get<std::string>()];
  EXPECT_EQ(root["children"].back(), doc);
  EXPECT_EQ(patch["p"]["removed"], Json::array());

  heard.clear();
  call(*session, {{"id", 5}, {"m", "topic.subscribe"}, {"p", {{"name", "words"}}}}, 7);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["ev"], "topic.words");
  Json unknown = call(*session, {{"id", 6}, {"m", "topic.subscribe"}, {"p", {{"name", "nope"}}}});
  EXPECT_EQ(unknown["e"]["code"], "NotFound");
}

TEST_F(OpenBoxTest, BadParamsAreRefused) {
  auto session = openSession();
  Json answer = call(*session, {{"id", 4}, {"m", "project.setContent"}, {"p", {{"id", 3}}}});
  ASSERT_TRUE(answer.contains("e"));
  EXPECT_EQ(answer["e"]["code"], "InvalidArgument");
}

}  // namespace
}  // namespace velisk::host
