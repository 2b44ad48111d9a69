/*
 * Drives node.setMeta, node.setGoal and node.confirmSynopsis through the session's request
 * interface and reads the outcome back from project.full, so the tests see what a page would see.
 * An accepted write answers an empty object; a refused one carries an error, and the tests then
 * check that the node stayed as it was. The synopsis tests also follow the seal, a value worked
 * out from the scene's text when the synopsis is written or confirmed. One test leaves the
 * protocol and posts to the core thread to write a mark straight into the model.
 */
#include "host/meta_methods.h"

#include <gtest/gtest.h>

#include "model/markup.h"
#include "model/synopsis.h"
#include "session_test_util.h"

namespace velisk::host {
namespace {

class MetaMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The base SetUp has to come first, since project() already calls into the session. The ids
    // are then found by walking the seeded tree: root, its first chapter, that chapter's first
    // scene.
    Json p = project();
    root_ = p["rootId"];
    std::string chapter = p["nodes"][root_]["children"][0];
    scene_ = p["nodes"][chapter]["children"][0];
  }

  Json project() { return call("project.full")["project"]; }
  // A node without metadata has no "meta" key at all, so this turns absence into an empty object
  // and tests can compare both cases with Json::object().
  Json meta(const std::string& id) {
    Json node = project()["nodes"][id];
    return node.contains("meta") ? node["meta"] : Json::object();
  }
  Json setMeta(const std::string& id, const Json& meta) {
    return call("node.setMeta", {{"id", id}, {"meta", meta}});
  }

  std::string root_, scene_;
};

TEST_F(MetaMethodsTest, FieldsAreSetLeftAloneAndDeleted) {
  struct Case {
    const char* what;
    Json patch;
    Json expected;  // the node's meta after the patch
  };
  // The rows run in order on one scene and build on each other: the status of the first row is
  // still there in the second, and the third deletes it but keeps the label. Moving a row changes
  // what the later ones must expect.
  const Case cases[] = {
      {"a status", {{"status", "first draft"}}, {{"status", "first draft"}}},
      {"a tone beside it", {{"label", "sauge"}}, {{"status", "first draft"}, {"label", "sauge"}}},
      {"null deletes", {{"status", nullptr}}, {{"label", "sauge"}}},
      {"blank deletes", {{"label", "  "}}, Json::object()},
      {"excluded from exports", {{"includeInCompile", false}}, {{"includeInCompile", false}}},
      {"included again stores nothing", {{"includeInCompile", true}}, Json::object()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setMeta(scene_, c.patch), Json::object()) << c.what;
    EXPECT_EQ(meta(scene_), c.expected) << c.what;
  }
}

TEST_F(MetaMethodsTest, TheBookKeepsItsAuthorLanguageModeAndDisplay) {
  EXPECT_EQ(setMeta(root_, {{"author", "Ada Marsh"},
                            {"language", "fr"},
                            {"mode", "script"},
                            {"display", {{"sceneBreak", "asterism"}, {"font", " serif "}}}}),
            Json::object());
  // The display patch is merged key by key: null removes font, chapterBreak is added and
  // sceneBreak stays from the first call. Author, language and mode are not named here, so they
  // must survive.
  EXPECT_EQ(setMeta(root_, {{"display", {{"font", nullptr}, {"chapterBreak", "blank"}}}}),
            Json::object());
  Json m = meta(root_);
  EXPECT_EQ(m["author"], "Ada Marsh");
  EXPECT_EQ(m["language"], "fr");
  EXPECT_EQ(m["mode"], "script");
  EXPECT_EQ(m["display"], (Json{{"sceneBreak", "asterism"}, {"chapterBreak", "blank"}}));
}

TEST_F(MetaMethodsTest, ToneNamesAreMergedTrimmedAndRemoved) {
  EXPECT_EQ(setMeta(root_, {{"labelNames", {{"sauge", " Anna "}, {"prune", "Marc"}}}}),
            Json::object());
  // An empty name removes its entry: prune goes, ocre comes in, and sauge stays because the patch
  // does not mention it.
  EXPECT_EQ(setMeta(root_, {{"labelNames", {{"prune", ""}, {"ocre", "Lou"}}}}), Json::object());
  EXPECT_EQ(meta(root_)["labelNames"], (Json{{"ocre", "Lou"}, {"sauge", "Anna"}}));
  EXPECT_EQ(setMeta(root_, {{"labelNames", {{"nope", "X"}}}})["error"]["code"], "InvalidArgument");
  EXPECT_EQ(setMeta(root_, {{"labelNames", {{"ocre", nullptr}, {"sauge", "  "}}}}), Json::object());
  // Once its last name is gone, the labelNames key goes too instead of staying as an empty object.
  EXPECT_FALSE(meta(root_).contains("labelNames")) << meta(root_).dump();
}

TEST_F(MetaMethodsTest, ASynopsisIsSealedAndClearingItTakesItsSealAndMark) {
  ASSERT_EQ(call("project.setContent", {{"id", scene_}, {"content", "Rain on the pier."}}),
            Json::object());
  EXPECT_EQ(setMeta(scene_, {{"synopsis", "She waits."}}), Json::object());
  Json m = meta(scene_);
  EXPECT_EQ(m["synopsis"], "She waits.");
  // The seal is computed from the scene's text, not from the synopsis.
  EXPECT_EQ(m["synopsisSeal"], model::synopsisSeal(u"Rain on the pier."));

  // The story-map assistant's provenance mark, as the model writes it.
  std::promise<Status> marked;
  session_->core().post([&] {
    model::MetaPatch patch;
    patch.synopsisIA = std::optional<std::string>(R"({"by":"map"})");
    store::ActiveBox& box = session_->openBox()->box();
    marked.set_value(box.lp().setMeta(scene_, patch));
    box.bump();
  });
  // Waiting on the future makes sure the mark is written before meta() looks for it.
  ASSERT_TRUE(marked.get_future().get().isOk());
  ASSERT_TRUE(meta(scene_).contains("synopsisIA"));

  // Null and blank must clear alike. The first round removes the mark written above; the second
  // starts from empty metadata and writes a new synopsis to clear.
  for (Json cleared : {Json(nullptr), Json("   ")}) {
    EXPECT_EQ(setMeta(scene_, {{"synopsis", "again"}}), Json::object());
    EXPECT_EQ(setMeta(scene_, {{"synopsis", cleared}}), Json::object());
    EXPECT_EQ(meta(scene_), Json::object()) << cleared.dump();
  }
}

TEST_F(MetaMethodsTest, StillTrueSealsTheSynopsisWithTheNewTextInOneUndoableStep) {
  auto confirm = [&](const std::string& id) { return call("node.confirmSynopsis", {{"id", id}}); };
  // Without a synopsis, nothing is written: the step undone is the text's.
  ASSERT_EQ(call("project.setContent", {{"id", scene_}, {"content", "Rain."}}), Json::object());
  EXPECT_EQ(confirm(scene_), Json::object());
  EXPECT_EQ(meta(scene_), Json::object());

  EXPECT_EQ(setMeta(scene_, {{"synopsis", "She waits."}}), Json::object());
  ASSERT_EQ(call("project.setContent", {{"id", scene_}, {"content", "Sun."}}), Json::object());
  EXPECT_EQ(confirm(scene_), Json::object());
  // The text went from "Rain." to "Sun." after the synopsis was written, so confirming replaces
  // the seal with that of "Sun." and leaves the synopsis alone.
  EXPECT_EQ(meta(scene_),
            (Json{{"synopsis", "She waits."}, {"synopsisSeal", model::synopsisSeal(u"Sun.")}}));
  // One undo takes back the seal only: it matches "Rain." again while the text stays "Sun.".
  EXPECT_EQ(call("edit.undo")["done"], true);
  EXPECT_EQ(meta(scene_)["synopsisSeal"], model::synopsisSeal(u"Rain."));
  EXPECT_EQ(project()["nodes"][scene_]["content"], "Sun.");

  EXPECT_EQ(confirm("99@99")["error"]["text"], "unknown node: 99@99");
  std::string version = call("versions.mark", {{"label", "before"}})["id"];
  ASSERT_EQ(call("versions.view", {{"id", version}}), (Json{{"viewing", version}}));
  EXPECT_EQ(confirm(scene_)["error"]["code"], "Busy");
}

// A folder carries children and no text of its own, so its synopsis is stored without a seal.
TEST_F(MetaMethodsTest, AFolderSynopsisHasNoSeal) {
  std::string chapter = project()["nodes"][scene_]["parent"];
  EXPECT_EQ(setMeta(chapter, {{"synopsis", "Part one."}}), Json::object());
  EXPECT_EQ(meta(chapter), (Json{{"synopsis", "Part one."}}));
}

TEST_F(MetaMethodsTest, GoalsAreSetAndDeleted) {
  EXPECT_EQ(call("node.setGoal", {{"id", root_}, {"goal", 50000}}), Json::object());
  EXPECT_EQ(project()["nodes"][root_]["goal"], 50000);
  EXPECT_EQ(call("node.setGoal", {{"id", root_}, {"goal", nullptr}}), Json::object());
  EXPECT_FALSE(project()["nodes"][root_].contains("goal"));
}

TEST_F(MetaMethodsTest, WrongParamsChangeNothing) {
  const std::pair<const char*, Json> wrong[] = {
      {"node.setMeta", {{"id", "99@99"}, {"meta", {{"status", "x"}}}}},
      {"node.setMeta", {{"id", "SCENE"}, {"meta", {{"label", "purple"}}}}},
      {"node.setMeta", {{"id", "SCENE"}, {"meta", {{"mode", "poem"}}}}},
      {"node.setMeta", {{"id", "SCENE"}, {"meta", {{"language", "nl"}}}}},
      {"node.setMeta", {{"id", "SCENE"}, {"meta", {{"status", "x"}, {"colour", "red"}}}}},
      {"node.setMeta", {{"id", "SCENE"}, {"meta", {{"display", {{"margin", "wide"}}}}}}},
      {"node.setMeta", {{"id", "SCENE"}, {"meta", "status"}}},
      {"node.setGoal", {{"id", "SCENE"}, {"goal", -3}}},
      {"node.setGoal", {{"id", "SCENE"}}},
  };
  // Each row is copied, so the real scene id can replace the SCENE placeholder while the table
  // stays const; the id is known only at run time.
  for (auto [method, params] : wrong) {
    if (params["id"] == "SCENE") params["id"] = scene_;
    EXPECT_TRUE(call(method, params).contains("error")) << method << " " << params.dump();
  }
  // Also proves that a patch is refused whole: the row pairing a valid status with an unknown key
  // must not leave the status behind.
  EXPECT_EQ(meta(scene_), Json::object());
  EXPECT_FALSE(project()["nodes"][scene_].contains("goal"));
}

TEST_F(MetaMethodsTest, NothingChangesWhileAPastVersionIsShown) {
  std::string version = call("versions.mark", {{"label", "before"}})["id"];
  ASSERT_EQ(call("versions.view", {{"id", version}}), (Json{{"viewing", version}}));
  EXPECT_EQ(setMeta(scene_, {{"status", "done"}})["error"]["code"], "Busy");
  EXPECT_EQ(call("node.setGoal", {{"id", scene_}, {"goal", 10}})["error"]["code"], "Busy");
  ASSERT_EQ(call("versions.present"), Json::object());
  // Back in the present the metadata is still empty, so the refused write was not kept to be
  // applied later.
  EXPECT_EQ(meta(scene_), Json::object());
}

}  // namespace
}  // namespace velisk::host
