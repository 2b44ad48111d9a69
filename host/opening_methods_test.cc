// What the page learns of the box's opening: a file kept aside under its new
// name, a box that could not be read (and the retry), a box held read-only.
#include <fstream>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class OpeningMethods : public SessionTest {
 protected:
  std::string tavlo() { return folder_ + "/tavlo"; }
  void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

TEST_F(OpeningMethods, AnUnreadableBoxFileIsNamedWhereItWasKept) {
  session_.reset();
  std::filesystem::create_directories(tavlo());
  write(tavlo() + "/project.tavlo", "VCRD and then nothing a box holds");
  reopen();
  Json full = call("project.full");
  ASSERT_TRUE(full.contains("opening")) << full.dump();
  const Json& opening = full["opening"];
  EXPECT_EQ(opening["outcome"], "movedAside");
  ASSERT_EQ(opening["keptAs"].size(), 2u);  // the box file, then its journal
  const std::string kept = opening["keptAs"][0];
  EXPECT_EQ(kept.rfind(tavlo() + "/project.unreadable-", 0), 0u) << kept;
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_TRUE(opening["hold"].is_null());
  EXPECT_EQ(full["readOnly"], false);
  EXPECT_EQ(call("box.state"), (Json{{"open", true}}));
}

TEST_F(OpeningMethods, ABoxThatCannotBeReadNowIsReportedAndOpensOnRetry) {
  session_.reset();
  std::filesystem::remove_all(tavlo());
  write(tavlo(), "a file where the box folder goes");
  reopen();
  Json state = call("box.state");
  EXPECT_EQ(state["open"], false);
  EXPECT_EQ(state["failure"]["kind"], "io");
  EXPECT_NE(state["failure"]["message"].get<std::string>().find(tavlo()), std::string::npos);
  EXPECT_TRUE(call("project.full").contains("error"));
  EXPECT_TRUE(std::filesystem::is_regular_file(tavlo()));  // nothing moved or written

  std::filesystem::remove(tavlo());
  EXPECT_EQ(call("box.retry"), Json::object());
  EXPECT_EQ(call("box.state"), (Json{{"open", true}}));
  Json full = call("project.full");
  EXPECT_EQ(full["opening"]["outcome"], "new");
  EXPECT_TRUE(std::filesystem::exists(tavlo() + "/project.tavlo"));
}

}  // namespace
}  // namespace velisk::host
