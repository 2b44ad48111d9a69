/*
 * Drives the version and snapshot methods through protocol calls on a seeded session and checks
 * the JSON answers, the events a peer hears and the resulting text. The fixture finds one scene,
 * and small helpers write it, read it and mark versions. Most tests use the session's own
 * dispatcher; the one about automatic checkpoints uses a second dispatcher on the same box, with a
 * clock it moves by hand. That dispatcher, like the list of heard events, is filled on the core
 * thread, and it must be dropped there before the session goes.
 */
#include "host/version_methods.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class VersionMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    scene_ = seededScene();
  }
  void TearDown() override {
    // The handlers point to the session's box and to this fixture's clock, so they go first, and
    // on the thread that made them.
    onCore([this] { clocked_.reset(); });
    SessionTest::TearDown();
  }

  // The seeded tree is Manuscript, chapter, scene; this takes the first child at each level.
  std::string seededScene() {
    Json p = call("project.full")["project"];
    std::string chapter = p["nodes"][p["rootId"].get<std::string>()]["children"][0];
    return p["nodes"][chapter]["children"][0];
  }
  // A failed ASSERT leaves only this helper; the calling test goes on.
  void write(const std::string& text) {
    ASSERT_EQ(call("project.setContent", {{"id", scene_}, {"content", text}}), Json::object());
  }
  std::string text() { return call("text.get", {{"doc", scene_}})["content"]; }
  std::string mark(const std::string& label) {
    return call("versions.mark", {{"label", label}})["id"];
  }

  // The version methods again on a dispatcher of their own, on a clock the
  // test moves.
  const Dispatcher& clocked() {
    // Built at first use, so only a test that asks for it has a second set of handlers on the box.
    if (!clocked_) {
      onCore([this] {
        clocked_ = std::make_unique<Dispatcher>();
        // No topics are passed, so "versions" is not defined a second time. The clock lambda reads
        // the member at each call, so moving it takes effect at once.
        addVersionMethods(*clocked_, session_->openBox(), nullptr, [this] { return nowMs_; });
      });
    }
    return *clocked_;
  }

  std::unique_ptr<Dispatcher> clocked_;  // core thread only
  // Milliseconds. The baseline's time comes from this clock too, so what counts is how far a test
  // moves it.
  double nowMs_ = 1'700'000'000'000;
  std::string scene_;
};

TEST_F(VersionMethodsTest, MarkedVersionsAreListedNewestFirstFiftyAtATime) {
  for (int i = 0; i < 51; ++i) mark("draft " + std::to_string(i));
  // Blanks are trimmed to an empty name, which is still accepted; this is the 52nd version.
  EXPECT_EQ(call("versions.mark", {{"label", "   "}})["id"].is_string(), true);
  Json first = call("versions.list");
  EXPECT_EQ(first["total"], 52);
  ASSERT_EQ(first["versions"].size(), 50u);
  EXPECT_EQ(first["versions"][0]["label"], "sans nom");  // an empty name
  EXPECT_EQ(first["versions"][1]["label"], "draft 50");
  EXPECT_EQ(first["versions"][1]["automatic"], false);
  EXPECT_GT(first["versions"][1]["at"].get<double>(), 0);
  // Offset 50 of 52 leaves the two oldest, "draft 1" then "draft 0".
  Json rest = call("versions.list", {{"offset", 50}});
  ASSERT_EQ(rest["versions"].size(), 2u);
  EXPECT_EQ(rest["versions"][1]["label"], "draft 0");
  EXPECT_EQ(call("versions.count")["count"], 52);
  EXPECT_EQ(call("versions.list", {{"offset", -1}})["error"]["code"], "InvalidArgument");
}

TEST_F(VersionMethodsTest, APastVersionIsShownReadOnlyUntilThePresentReturns) {
  write("The morning was grey.");
  std::string version = mark("first light");
  write("The morning was bright.");
  // Made after the mark, so the past tree lacks it: viewing must report it removed, and returning
  // must bring it back.
  std::string later = call("cmd.newScene", {{"selection", scene_}})["select"];
  std::vector<Json> heard;  // core thread only, read after the calls returned
  // The peer is added and subscribed before the view, so that the view's events reach it.
  onCore([&] {
    session_->peers().add(7,
                          [&](const std::string& event) { heard.push_back(Json::parse(event)); });
    session_->dispatcher().handle(R"({"id":0,"m":"topic.subscribe","p":{"name":"versions"}})", 7);
  });
  EXPECT_EQ(call("versions.view", {{"id", version}}), (Json{{"viewing", version}}));
  EXPECT_EQ(text(), "The morning was grey.");
  EXPECT_EQ(call("project.full")["readOnly"], true);
  // The pages receive the past text as splices and the past tree as a patch.
  auto heardOf = [&](const char* name, const std::function<bool(const Json&)>& what) {
    return std::any_of(heard.begin(), heard.end(),
                       [&](const Json& e) { return e["ev"] == name && what(e["p"]); });
  };
  EXPECT_TRUE(heardOf("text.splices", [&](const Json& p) { return p["doc"] == scene_; }));
  EXPECT_TRUE(heardOf("project.patch", [&](const Json& p) { return p["removed"] == Json{later}; }));
  EXPECT_TRUE(heardOf("topic.versions", [&](const Json& p) { return p["viewing"] == version; }));

  // The current revision is used so that the splice below can be refused only for the past being
  // shown, not for an outdated revision.
  std::string rev = std::to_string(call("text.get", {{"doc", scene_}})["rev"].get<int>());
  // The snapshot id need not exist: the live check runs before the id is even read, so the answer
  // is Busy and not NotFound.
  const std::pair<const char*, Json> changing[] = {
      {"project.setContent", {{"id", scene_}, {"content", "x"}}},
      {"text.splice", Json::parse(R"({"doc":")" + scene_ + R"(","rev":)" + rev +
                                  R"(,"splices":[{"at":0,"del":0,"ins":"x"}]})")},
      {"cmd.rename", {{"id", scene_}, {"title", "Dawn"}}},
      {"cmd.newScene", {{"selection", scene_}}},
      {"cmd.trash", {{"id", scene_}}},
      {"edit.undo", Json::object()},
      {"versions.mark", {{"label", "late"}}},
      {"snapshots.freeze", {{"doc", scene_}}},
      {"snapshots.restore", {{"id", "ds-1"}}},
  };
  for (const auto& [method, params] : changing) {
    EXPECT_EQ(call(method, params)["error"]["code"], "Busy") << method;
  }
  // The refused calls left the shown text as it was.
  EXPECT_EQ(text(), "The morning was grey.");

  // Emptied so that the matches below can come only from the return to the present.
  heard.clear();
  EXPECT_EQ(call("versions.present"), Json::object());
  EXPECT_TRUE(
      heardOf("project.patch", [&](const Json& p) { return p["changed"].contains(later); }));
  EXPECT_TRUE(heardOf("topic.versions", [&](const Json& p) { return p["viewing"].is_null(); }));
  EXPECT_EQ(call("project.full")["readOnly"], false);
  EXPECT_EQ(text(), "The morning was bright.");
  // Writing works again, so the box is no longer detached.
  write("The morning was white.");
  EXPECT_EQ(text(), "The morning was white.");
  EXPECT_EQ(call("versions.view", {{"id", "cp-0"}})["error"]["code"], "NotFound");
}

TEST_F(VersionMethodsTest, CompareGivesTheWordsAddedAndRemoved) {
  write("the cat sat");
  std::string version = mark("cat");
  // Marking a version is not itself a change to the scenes.
  EXPECT_EQ(call("versions.compare", {{"id", version}})["changes"], Json::array());
  write("the dog sat");
  Json compared = call("versions.compare", {{"id", version}});
  EXPECT_EQ(compared["changes"],
            (Json{{{"id", scene_}, {"title", "Scene 1"}, {"change", "modified"}}}));
  EXPECT_EQ(compared["doc"], scene_);
  Json runs = Json::parse(R"([{"kind":"same","text":"the "},{"kind":"removed","text":"cat"},
                              {"kind":"added","text":"dog"},{"kind":"same","text":" sat"}])");
  EXPECT_EQ(compared["runs"], runs);
  std::string root = call("project.full")["project"]["rootId"];
  // The Manuscript's id compares all texts joined. The runs equal the scene's own because nothing
  // else adds text or a separator.
  EXPECT_EQ(call("versions.compare", {{"id", version}, {"doc", root}})["runs"], runs);
  EXPECT_EQ(call("versions.compare", {{"id", "cp-x"}})["error"]["code"], "NotFound");
}

TEST_F(VersionMethodsTest, CompareNamesARenamedSceneBothWaysAndKeepsLineBreaks) {
  write("First line.\nSecond line.");
  std::string version = mark("before");
  call("cmd.rename", {{"id", scene_}, {"title", "Dawn"}});
  write("First line.\nSecond one.");
  Json compared = call("versions.compare", {{"id", version}});
  EXPECT_EQ(
      compared["changes"],
      (Json{
          {{"id", scene_}, {"title", "Dawn"}, {"change", "modified"}, {"pastTitle", "Scene 1"}}}));
  std::string shown;
  // Same and added runs, joined in order, must rebuild the present text exactly, line break
  // included.
  for (const Json& run : compared["runs"]) {
    if (run["kind"] != "removed") shown += run["text"].get<std::string>();
  }
  EXPECT_EQ(shown, "First line.\nSecond one.");
}

TEST_F(VersionMethodsTest, CompareListsScenesAddedThenRemoved) {
  Json created = call("cmd.newScene", {{"selection", scene_}});
  std::string gone = created["select"];
  // Gives the scene text, so that its removal shows up as a run at the end.
  call("project.setContent", {{"id", gone}, {"content", "A scene cut later."}});
  std::string version = mark("two scenes");
  std::string added = call("cmd.newScene", {{"selection", scene_}})["select"];
  call("cmd.trash", {{"id", gone}});
  write("changed");
  Json changes = call("versions.compare", {{"id", version}})["changes"];
  // The kept scene and the new one come first, in present order; the trashed one follows, though
  // the past had it too.
  ASSERT_EQ(changes.size(), 3u) << changes.dump();
  EXPECT_EQ(changes[0]["id"], scene_);
  EXPECT_EQ(changes[0]["change"], "modified");
  EXPECT_EQ(changes[1]["id"], added);
  EXPECT_EQ(changes[1]["change"], "added");
  EXPECT_EQ(changes[2]["id"], gone);
  EXPECT_EQ(changes[2]["change"], "removed");
  // The scene still exists in the Trash, but its present text counts as empty, so the whole past
  // text is one removed run.
  EXPECT_EQ(call("versions.compare", {{"id", version}, {"doc", gone}})["runs"],
            Json::parse(R"([{"kind":"removed","text":"A scene cut later."}])"));
}

TEST_F(VersionMethodsTest, RestoringTheTextIsOneUndoableChange) {
  write("first draft");
  std::string version = mark("first");
  write("second draft");
  EXPECT_EQ(call("versions.restoreText", {{"id", version}}), Json::object());
  EXPECT_EQ(text(), "first draft");
  // The restore itself left a checkpoint of the state it replaced, and that one is now the newest.
  std::string newest = call("versions.list")["versions"][0]["label"];
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(newest.rfind("before-restore:", 0), 0u) << newest;
  // One undo takes back the whole restore.
  EXPECT_EQ(call("edit.undo")["done"], true);
  EXPECT_EQ(text(), "second draft");
}

TEST_F(VersionMethodsTest, RestoringEverythingSendsThePresentToTheTrash) {
  std::string version = mark("one chapter");
  call("cmd.newChapter");
  Json before = call("project.full")["project"];
  ASSERT_EQ(before["nodes"][before["rootId"].get<std::string>()]["children"].size(), 2u);
  EXPECT_EQ(call("versions.restoreAll", {{"id", version}}), Json::object());
  Json after = call("project.full")["project"];
  Json chapters = after["nodes"][after["rootId"].get<std::string>()]["children"];
  ASSERT_EQ(chapters.size(), 1u);
  EXPECT_EQ(after["nodes"][chapters[0].get<std::string>()]["title"], "Chapter 1");
  // Two entries, as many as the chapters the present had; the restored "Chapter 1" stands under
  // the Manuscript beside them.
  EXPECT_EQ(after["nodes"][after["trashId"].get<std::string>()]["children"].size(), 2u);
}

TEST_F(VersionMethodsTest, AFrozenSceneComesBack) {
  write("as it was");
  std::string snapshot = call("snapshots.freeze", {{"doc", scene_}, {"label", " kept "}})["id"];
  write("as it is");
  Json list = call("snapshots.list", {{"doc", scene_}})["snapshots"];
  ASSERT_EQ(list.size(), 1u);
  // The label was given as " kept " and comes back trimmed.
  EXPECT_EQ(list[0]["label"], "kept");
  EXPECT_EQ(call("snapshots.frozen")["docs"], Json{scene_});
  EXPECT_EQ(call("snapshots.restore", {{"id", snapshot}}), Json::object());
  EXPECT_EQ(text(), "as it was");
  EXPECT_EQ(call("snapshots.freeze", {{"doc", "nope"}})["error"]["code"], "NotFound");
}

TEST_F(VersionMethodsTest, SwitchingScenesTakesACheckpointAMinuteAfterAChange) {
  const Dispatcher& versions = clocked();
  auto switched = [&] {
    return call("versions.selectionChanged", Json::object(), kNoPeer, &versions);
  };
  // With no baseline there is nothing to compare with, so no checkpoint can be due.
  EXPECT_EQ(switched()["checkpoint"], nullptr);  // the first trigger records the baseline
  write("a few words");
  nowMs_ += 30'000;
  EXPECT_EQ(switched()["checkpoint"], nullptr);
  // 30 s and 31 s make 61 s since the baseline; at 30 s the same change was still too recent.
  nowMs_ += 31'000;
  Json taken = switched();
  ASSERT_TRUE(taken["checkpoint"].is_string()) << taken.dump();
  // Asked through the session's own dispatcher: both work on the same box, so the checkpoint is
  // visible there.
  Json newest = call("versions.list")["versions"][0];
  EXPECT_EQ(newest["id"], taken["checkpoint"]);
  EXPECT_EQ(newest["automatic"], true);
  nowMs_ += 120'000;  // nothing changed since, but for a named version
  // Must go through the clocked dispatcher, whose baseline the mark moves forward; otherwise the
  // named version would count as a change in the next switch.
  EXPECT_TRUE(call("versions.mark", {{"label", "named"}}, kNoPeer, &versions)["id"].is_string());
  EXPECT_EQ(switched()["checkpoint"], nullptr);
  write("a few more words");
  // The last baseline is 181 s old by now (120 and 61), as the named version did not renew its
  // time. Saving is a trigger too.
  nowMs_ += 61'000;
  EXPECT_TRUE(call("versions.save", Json::object(), kNoPeer, &versions)["checkpoint"].is_string());
}

}  // namespace
}  // namespace velisk::host
