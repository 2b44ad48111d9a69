#include "host/passage_methods.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <sstream>

#include "host/core_session.h"

namespace velisk::host {
namespace {

std::string newFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velisk-passage-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

class PassageMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = newFolder();
    std::ostringstream warnings;
    auto session = CoreSession::open(folder_, warnings);
    ASSERT_TRUE(session.isOk()) << session.status().toString();
    session_ = std::move(*session);
    Json project = call("project.full")["project"];
    const Json& root = project["nodes"][project["rootId"].get<std::string>()];
    const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
    scene_ = chapter["children"][0].get<std::string>();
    call("project.setContent", {{"id", scene_}, {"content", "The rain fell. Anna came home."}});
  }
  void TearDown() override {
    session_.reset();
    std::filesystem::remove_all(folder_);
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

  std::string folder_;
  std::unique_ptr<CoreSession> session_;
  std::string scene_;
  int lastId_ = 0;
};

TEST_F(PassageMethodsTest, ALabelledPassageNamesItsLabel) {
  EXPECT_EQ(call("passage.names"), (Json{{"names", Json::array()}}));
  EXPECT_EQ(
      call("passage.label", {{"doc", scene_}, {"start", 15}, {"end", 29}, {"name", " return "}}),
      Json::object());
  EXPECT_EQ(call("passage.names"), (Json{{"names", {"return"}}}));
}

TEST_F(PassageMethodsTest, WhatCannotBeLabelledIsRefused) {
  const struct {
    Json params;
    const char* code;
  } cases[] = {
      {{{"doc", scene_}, {"start", 0}, {"end", 3}, {"name", "  "}}, "InvalidArgument"},
      {{{"doc", scene_}, {"start", 20}, {"end", 99}, {"name", "x"}}, "InvalidArgument"},
      {{{"doc", scene_}, {"name", "x"}}, "InvalidArgument"},
      {{{"doc", "n404"}, {"start", 0}, {"end", 3}, {"name", "x"}}, "NotFound"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("passage.label", c.params)["error"]["code"], c.code) << c.params;
  }
  EXPECT_EQ(call("passage.names"), (Json{{"names", Json::array()}}));
}

}  // namespace
}  // namespace velisk::host
