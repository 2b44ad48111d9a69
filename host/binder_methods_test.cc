#include "host/binder_methods.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "session_test_util.h"

namespace velisk::host {
namespace {

constexpr PeerId kPage = 11;

class BinderMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    listen(kPage);
  }
  // The whole answer to a request from the page.
  Json call(const std::string& m, const Json& p = Json::object()) { return answer(m, p, kPage); }
  // The binder.rows events heard since the last call.
  std::vector<Json> rowsEvents() {
    std::vector<Json> rows;
    for (const Json& e : heard_[kPage]) {
      if (e["ev"] == "binder.rows") rows.push_back(e["p"]);
    }
    heard_[kPage].clear();
    return rows;
  }
};

TEST_F(BinderMethodsTest, FollowingGivesRowsWithMarkersThenOnlyWhatChanges) {
  Json first = call("binder.follow")["r"];
  ASSERT_EQ(first["manuscript"].size(), 2u) << first.dump();
  std::string chapter = first["manuscript"][0]["id"], scene = first["manuscript"][1]["id"];
  EXPECT_EQ(first["manuscript"][0]["title"], "Chapter 1");
  EXPECT_EQ(first["manuscript"][1]["level"], 2);

  call("binder.view", {{"selected", scene}});
  call("save.status");  // any request publishes
  std::vector<Json> events = rowsEvents();
  ASSERT_FALSE(events.empty());
  Json changed = events.back()["changed"];
  ASSERT_TRUE(changed.is_array()) << events.back().dump();
  bool sceneOpen = false;
  for (const Json& row : changed) {
    if (row["id"] == scene) sceneOpen = row["marks"].dump().find("ouvert") != std::string::npos;
  }
  EXPECT_TRUE(sceneOpen) << changed.dump();

  // Collapsing the chapter that holds the open scene: stored, laid out again,
  // and the chapter row says it contains what is open.
  EXPECT_TRUE(first["collapsed"].empty());
  EXPECT_EQ(call("binder.toggle", {{"id", chapter}})["r"]["collapsed"], Json::array({chapter}));
  events = rowsEvents();
  ASSERT_FALSE(events.empty());
  const Json& full = events.back()["full"];
  EXPECT_EQ(full["collapsed"], Json::array({chapter}));
  ASSERT_EQ(full["manuscript"].size(), 1u) << events.back().dump();
  EXPECT_NE(full["manuscript"][0]["marks"].dump().find("contient-ouvert"), std::string::npos);
  EXPECT_EQ(call("kv.get", {{"key", "tavlo.collapsed"}})["r"]["value"],
            Json(Json::array({chapter}).dump()));

  // Revealing the scene unfolds the chapter again and scrolls to the scene.
  EXPECT_EQ(call("binder.reveal", {{"id", scene}, {"unfold", true}})["r"]["scrollTo"], scene);
  EXPECT_TRUE(call("kv.get", {{"key", "tavlo.collapsed"}})["r"]["value"].is_null());
}

// A text edit reaches the pages at the flush that counts its words: the
// scene's row then comes with the new words and the title from its first line.
TEST_F(BinderMethodsTest, ATextEditSendsTheScenesRowWithItsNewWords) {
  Json first = call("binder.follow")["r"];
  std::string scene = first["manuscript"][1]["id"];
  call("cmd.rename", {{"id", scene}, {"title", ""}});
  rowsEvents();
  call("project.setContent", {{"id", scene}, {"content", "Rain at dawn\nand more rain"}});
  Json row;
  for (int tries = 0; tries < 100 && row.is_null(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    onCore([] {});
    for (const Json& event : rowsEvents()) {
      for (const Json& changed : event.value("changed", Json::array())) {
        if (changed["id"] == scene && changed.value("words", 0) > 0) row = changed;
      }
    }
  }
  ASSERT_FALSE(row.is_null()) << "no row with the new words";
  EXPECT_EQ(row["words"], 6);
  EXPECT_EQ(row["title"], "Rain at dawn");
  EXPECT_EQ(row["section"], "manuscript");
}

TEST_F(BinderMethodsTest, RowMenuAndSelectionFollowTheBox) {
  Json rows = call("binder.follow")["r"]["manuscript"];
  std::string chapter = rows[0]["id"], scene = rows[1]["id"];
  Json menu = call("binder.menu", {{"id", scene}})["r"];
  ASSERT_TRUE(menu.is_array()) << menu.dump();
  EXPECT_EQ(menu.back()["action"], "trash");
  EXPECT_EQ(call("binder.menu", {{"id", chapter}})["r"][0]["action"], "nest");

  call("binder.view", {{"selected", scene}});
  // Shift-click upwards: from the primary outwards, so in reverse.
  Json range = call("binder.select", {{"clicked", chapter}, {"range", true}})["r"]["multi"];
  EXPECT_EQ(range["ids"], Json::array({scene, chapter})) << range.dump();
  // ⌘-click on the only selected row leaves it selected.
  Json toggled = call("binder.select", {{"clicked", scene}})["r"]["multi"];
  EXPECT_EQ(toggled["ids"], Json::array({scene}));
}

TEST_F(BinderMethodsTest, AFilterListsTheDocsItKeepsAndIsKeptOnTheDevice) {
  Json rows = call("binder.follow")["r"]["manuscript"];
  std::string scene = rows[1]["id"];
  EXPECT_TRUE(call("binder.follow")["r"]["filter"]["filter"].is_null());
  call("project.setContent", {{"id", scene}, {"content", "The harbour at dawn. #sea"}});
  ASSERT_TRUE(call("binder.filter", {{"filter", {{"kind", "tag"}, {"tag", "sea"}}}}).contains("r"));
  std::vector<Json> heard;
  for (const Json& e : heard_[kPage]) {
    if (e["ev"] == "binder.filter") heard.push_back(e["p"]);
  }
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back()["filter"], (Json{{"kind", "tag"}, {"tag", "sea"}}));
  ASSERT_EQ(heard.back()["rows"].size(), 1u) << heard.back().dump();
  EXPECT_EQ(heard.back()["rows"][0]["id"], scene);
  EXPECT_EQ(call("kv.get", {{"key", "tavlo.filter"}})["r"]["value"],
            R"({"kind":"tag","tag":"sea"})");

  EXPECT_EQ(call("binder.filter", {{"filter", {{"kind", "colour"}}}})["e"]["code"],
            "InvalidArgument");
  ASSERT_TRUE(call("binder.filter", {{"filter", nullptr}}).contains("r"));
  EXPECT_TRUE(call("kv.get", {{"key", "tavlo.filter"}})["r"]["value"].is_null());
}

}  // namespace
}  // namespace velisk::host
