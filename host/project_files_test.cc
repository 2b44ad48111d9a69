/*
 * Checks saving and opening project files through a dialog router whose dialogs the test closes
 * itself. pick sends a request on the core thread, makes sure it is still unanswered, then hands
 * the waiting dialog a path or a cancel and returns the answer. The tests look at the results from
 * outside: the saved file is decoded again, the opened one is read through the session's own
 * methods and after a reopen. Refused files must leave the open box alone.
 */
#include "host/project_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scripted_presenter_test_util.h"
#include "session_test_util.h"

namespace velisk::host {
namespace {

class ProjectFilesTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The router takes the session's dispatcher and file access, so the base set-up must have run
    // before this.
    router_ = std::make_unique<DialogRouter>(&session_->dispatcher(), &presenter_,
                                             &session_->fileAccess());
    CoreSession* core = session_.get();
    addProjectFileMethods(
        *router_, {[core] { return core->openBox(); }, [core] { return core->boxPublisher(); }},
        &core->fileSystem());
    // What listener 9 is sent gathers in heard_[9], where the opening test looks for the reload
    // event.
    listen(9);
  }

  // Sends `method` through the router, then closes its dialog with `path`
  // (nothing: cancelled); the answer.
  Json pick(const std::string& method, std::optional<std::string> path) {
    // A null answer means none has come yet. Use this only for requests that do put up a dialog,
    // since back() below needs a waiting entry.
    Json answer;
    onCore([&] {
      router_->handle(Json{{"id", 1}, {"m", method}}.dump(),
                      [&answer](std::string reply) { answer = Json::parse(reply); });
    });
    EXPECT_TRUE(answer.is_null()) << "answered before the dialog closed";
    onCore([&] {
      // The callback is moved out and its entry removed before it runs, so the pending list is
      // already settled when the answer is made.
      auto done = std::move(presenter_.pending.back());
      presenter_.pending.pop_back();
      done(path);
    });
    return answer;
  }
  // Looks the scene up from the root each time, since opening another file brings in nodes with
  // other ids.
  std::string sceneTitle() {
    Json p = call("project.full")["project"];
    std::string chapter = p["nodes"][p["rootId"].get<std::string>()]["children"][0];
    std::string scene = p["nodes"][chapter]["children"][0];
    return p["nodes"][scene]["title"];
  }
  // Renames the first scene of the first chapter and returns its id, which the opening test needs
  // for its text calls.
  std::string rename(const std::string& title) {
    Json p = call("project.full")["project"];
    std::string chapter = p["nodes"][p["rootId"].get<std::string>()]["children"][0];
    std::string scene = p["nodes"][chapter]["children"][0];
    EXPECT_FALSE(call("cmd.rename", {{"id", scene}, {"title", title}}).contains("error"));
    return scene;
  }

  // Declared before the router, which keeps its address: members are destroyed in reverse order,
  // so the router goes first.
  ScriptedPresenter presenter_;
  std::unique_ptr<DialogRouter> router_;  // core thread only
};

TEST_F(ProjectFilesTest, SaveAsWritesTheWholeBoxWhereTheWriterChose) {
  rename("The harbour");
  std::string file = folder_ + "/book.tavlo";
  EXPECT_EQ(pick("file.saveAs", file)["r"], (Json{{"path", file}}));
  ASSERT_EQ(presenter_.requests.size(), 1u);
  EXPECT_TRUE(presenter_.requests[0].save);
  EXPECT_EQ(presenter_.requests[0].filters[0].extensions, std::vector<std::string>{"tavlo"});
  Result<std::string> bytes = session_->fileSystem().readFile(file);
  ASSERT_TRUE(bytes.isOk());
  // The file is decoded as a model of its own, apart from the session, so the title found below
  // must come from the written bytes.
  auto saved = model::ProjectModel::fromSnapshot(crdt::Bytes(bytes->begin(), bytes->end()));
  ASSERT_TRUE(saved.isOk()) << saved.status().toString();
  // Walks all nodes and remembers a match with |=, so a later node with another title can't clear
  // it.
  bool found = false;
  (*saved)->toProject()->nodes.forEach(
      [&](const model::NodePtr& node) { found |= node->title == "The harbour"; });
  EXPECT_TRUE(found);
}

TEST_F(ProjectFilesTest, AnOpenedFileBecomesTheBox) {
  // A box made elsewhere (no history shared with the open one).
  auto other = model::ProjectModel::create();
  std::string chapter = *other->addFolder(other->rootId(), "Part one");
  ASSERT_TRUE(other->addDoc(chapter, "The harbour", u"Gulls.").isOk());
  crdt::Bytes bytes = other->snapshot();
  std::string file = folder_ + "/other.tavlo";
  ASSERT_TRUE(
      session_->fileSystem().writeFileAtomic(file, std::string(bytes.begin(), bytes.end())).isOk());
  // Earlier events are dropped so that the last one heard belongs to this opening.
  heard_[9].clear();
  EXPECT_EQ(pick("file.open", file)["r"], (Json{{"opened", file}}));
  EXPECT_EQ(sceneTitle(), "The harbour");
  ASSERT_FALSE(heard_[9].empty());
  EXPECT_EQ(heard_[9].back()["ev"], "project.reload");
  // Its texts still take the page's splices, and it is the box from now on.
  std::string scene = rename("The harbour at night");
  EXPECT_EQ(call("text.splice", {{"doc", scene},
                                 {"rev", 0},
                                 {"client", "p"},
                                 {"splices", {{{"at", 0}, {"ins", "Grey "}}}}})["rev"],
            1);
  // After reopening, both the new title and the spliced text must be there: "Grey " put in at 0
  // before "Gulls." gives "Grey Gulls."
  reopen();
  EXPECT_EQ(sceneTitle(), "The harbour at night");
  EXPECT_EQ(call("text.get", {{"doc", scene}})["content"], "Grey Gulls.");
}

// Tries a cancel, a file that is no box and a box of a newer format. The scene is renamed first,
// so a title of "Kept" afterwards shows that the open box was not replaced.
TEST_F(ProjectFilesTest, ACancelOrADamagedFileChangesNothing) {
  rename("Kept");
  EXPECT_TRUE(pick("file.open", std::nullopt)["r"].is_null());
  std::string junk = folder_ + "/junk.tavlo";
  ASSERT_TRUE(session_->fileSystem().writeFileAtomic(junk, "not a box").isOk());
  EXPECT_TRUE(pick("file.open", junk).contains("e"));
  EXPECT_EQ(sceneTitle(), "Kept");
  // A box of a newer format is refused, and left as it is.
  auto newer = model::ProjectModel::create();
  // Builds the newer box by raising the version in an otherwise ordinary model; it is committed
  // before the snapshot is taken, so that the bytes carry it.
  ASSERT_TRUE(newer->doc().map("schema").set("version", 2.0).isOk());
  newer->doc().commit("schema");
  crdt::Bytes bytes = newer->snapshot();
  std::string file = folder_ + "/newer.tavlo";
  ASSERT_TRUE(
      session_->fileSystem().writeFileAtomic(file, std::string(bytes.begin(), bytes.end())).isOk());
  Json refused = pick("file.open", file);
  ASSERT_TRUE(refused.contains("e")) << refused.dump();
  // The code is searched for in the printed answer, so the check does not depend on where in the
  // error it stands.
  EXPECT_NE(refused.dump().find("UnsupportedVersion"), std::string::npos) << refused.dump();
  EXPECT_EQ(sceneTitle(), "Kept");
  // Compares the file byte for byte, so a refusal that rewrote or upgraded it would fail here.
  EXPECT_EQ(*session_->fileSystem().readFile(file), std::string(bytes.begin(), bytes.end()));
}

}  // namespace
}  // namespace velisk::host
