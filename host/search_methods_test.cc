/*
 * Runs the search requests through a live session against one scene whose text is fixed: “chat”
 * twice as a whole word, once as the start of “chaton” and once inside a %% note. The tests check
 * which of these places each request counts, lists or replaces. The fixture writes the text before
 * each test, so counts and offsets can be plain numbers. Tests that expect events listen for their
 * page first, then query, then collect what it heard.
 */
#include "host/search_methods.h"

#include <gtest/gtest.h>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class SearchMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // A copy of its own, which must outlive root and chapter: both are references into it.
    Json project = call("project.full")["project"];
    const Json& root = project["nodes"][project["rootId"].get<std::string>()];
    const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
    scene_ = chapter["children"][0].get<std::string>();
    call("project.setContent",
         {{"id", scene_}, {"content", "Chat. Le chat dort près du chaton. %%un chat%%"}});
  }

  std::string text(const std::string& id) { return call("text.get", {{"doc", id}})["content"]; }

  // The events `name` the page `peer` heard, once the core ran what it queued.
  std::vector<Json> events(PeerId peer, const std::string& name) {
    // The empty task is a barrier: heard_ is read only after the tasks queued before it.
    onCore([] {});
    std::vector<Json> out;
    for (const Json& message : heard_[peer]) {
      if (message.value("ev", "") == name) out.push_back(message["p"]);
    }
    return out;
  }

  std::string scene_;
};

TEST_F(SearchMethodsTest, OnlyTheLatestQueryOfAPageIsAnswered) {
  constexpr PeerId kPage = 7;
  listen(kPage);
  std::vector<Json> answers;
  // All three requests are handled within one core task, so work queued by the first cannot run
  // before the third is in. Sent one by one, each could get its own event.
  onCore([&] {
    for (int gen = 1; gen <= 3; ++gen) {
      std::string query = gen == 3 ? "chat" : "ch";
      Json request{{"id", gen}, {"m", "search.hits"}, {"p", {{"gen", gen}, {"query", query}}}};
      answers.push_back(Json::parse(session_->dispatcher().handle(request.dump(), kPage)));
    }
  });
  for (const Json& answer : answers) EXPECT_EQ(answer["r"], Json::object());
  std::vector<Json> heard = events(kPage, "search.hits");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["gen"], 3);
  ASSERT_EQ(heard[0]["hits"].size(), 1u);
  const Json& hit = heard[0]["hits"][0];
  EXPECT_EQ(hit["id"], scene_);
  EXPECT_EQ(hit["where"], "text");
  EXPECT_EQ(hit["range"], Json::array({0, 4}));
  // The scene is one hit, but the total counts its matches: “Chat” at 0 to 4 and “chat” at 9 to
  // 13.
  EXPECT_EQ(heard[0]["plan"]["total"], 2);
}

TEST_F(SearchMethodsTest, ReplaceAllTakesACheckpointAndOneUndoTakesItBack) {
  call("kv.set", {{"key", "zv:velisk:lang"}, {"value", "en"}});
  // The blanks round the query do not count: “Chat” opens the text with none before it, yet is
  // replaced and passes its capital on to “Chien”.
  Json done =
      call("search.replaceAll", {{"query", " chat "}, {"replacement", "chien"}, {"scope", "book"}});
  EXPECT_EQ(done["total"], 2);
  EXPECT_EQ(done["scenes"], 1);
  EXPECT_EQ(done["message"]["key"], "st_replaced_one_scene");
  EXPECT_EQ(text(scene_), "Chien. Le chien dort près du chaton. %%un chat%%");
  Json versions = call("versions.list")["versions"];
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(versions[0]["label"], "before replacing “chat” with “chien”");
  EXPECT_EQ(versions[0]["id"], done["checkpoint"]);
  EXPECT_TRUE(call("edit.undo", {{"open", {scene_}}})["done"].get<bool>());
  EXPECT_EQ(text(scene_), "Chat. Le chat dort près du chaton. %%un chat%%");
  EXPECT_TRUE(
      call("search.replaceAll", {{"query", "chat"}, {"replacement", "x"}, {"scope", "library"}})
          .contains("error"));
}

TEST_F(SearchMethodsTest, OccurrencesAndReplacingOneOnlyWhereTheMatchStillStands) {
  Json found = call("search.occurrences", {{"query", "chat"}, {"scope", "book"}})["occurrences"];
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1]["excerpt"]["before"], "Chat. Le ");
  Json second = found[1];
  // The request names the place and the text expected there. After the first call “chien” stands
  // at offset 9, so the same request changes nothing.
  Json one{{"id", scene_},
           {"start", second["start"]},
           {"match", second["match"]},
           {"replacement", "chien"}};
  EXPECT_EQ(call("search.replaceOne", one)["replaced"], true);
  EXPECT_EQ(text(scene_), "Chat. Le chien dort près du chaton. %%un chat%%");
  EXPECT_EQ(call("search.replaceOne", one)["replaced"], false);  // no longer there
}

TEST_F(SearchMethodsTest, FindStepsThroughPartsOfWordsAndQuickOpenRanks) {
  constexpr PeerId kPage = 9;
  listen(kPage);
  call("search.find", {{"gen", 1}, {"query", "chat"}}, kPage);
  std::vector<Json> heard = events(kPage, "search.find");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["places"].size(), 3u);  // chat, chat, chaton; not the note's
  Json entries = call("search.quickOpen", {{"query", "sc1"}, {"recent", Json::array()}})["entries"];
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["id"], scene_);
  EXPECT_EQ(entries[0]["context"], "Chapter 1");
}

}  // namespace
}  // namespace velisk::host
