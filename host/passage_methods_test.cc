/*
 * Labels passages of the seeded scene through the protocol and reads the label names back. SetUp
 * finds the scene and gives it a known text, so the tests can use fixed offsets. Refused requests
 * are checked for their code and for leaving no name behind.
 */
#include "host/passage_methods.h"

#include <gtest/gtest.h>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class PassageMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because call() needs its session.
    SessionTest::SetUp();
    Json project = call("project.full")["project"];
    const Json& root = project["nodes"][project["rootId"].get<std::string>()];
    const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
    scene_ = chapter["children"][0].get<std::string>();
    call("project.setContent", {{"id", scene_}, {"content", "The rain fell. Anna came home."}});
  }

  std::string scene_;
};

TEST_F(PassageMethodsTest, ALabelledPassageNamesItsLabel) {
  EXPECT_EQ(call("passage.names"), (Json{{"names", Json::array()}}));
  // Offset 15 is the A of "Anna" and 29 is the closing full stop. The name is sent with spaces
  // around it and is expected back without them.
  EXPECT_EQ(
      call("passage.label", {{"doc", scene_}, {"start", 15}, {"end", 29}, {"name", " return "}}),
      Json::object());
  EXPECT_EQ(call("passage.names"), (Json{{"names", {"return"}}}));
}

TEST_F(PassageMethodsTest, WhatCannotBeLabelledIsRefused) {
  // In order: a blank name, an end past the 30 characters of text, both offsets missing, and an
  // unknown doc.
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
  // Checked after all the cases, so a name stored by any of them would show.
  EXPECT_EQ(call("passage.names"), (Json{{"names", Json::array()}}));
}

}  // namespace
}  // namespace velisk::host
