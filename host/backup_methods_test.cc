// The open box's backups through their methods: today's at start, the
// rewrite on leaving only after a change, the folder copy, the review.
#include "host/backup_methods.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "session_test_util.h"

namespace velisk::host {
namespace {

// Drives a BoxBackups of its own over the session's open box, with fake writers and a clock the
// tests can move. SetUp registers its methods in methods_, which ask calls, while direct calls run
// through onCore. archives_ counts the archives the fake writer made, which tells a rewrite from a
// kept backup. TearDown drops backups_ before the session, since it points into it.
class BackupMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    onCore([&] {
      BackupWriters writers;
      writers.archive = [this](const model::Project& project, store::Day day) {
        ++archives_;
        const model::Node* root = project.node(project.rootId);
        return Result<std::string>("# " + (root ? root->title : "") + " \u2014 backup " +
                                   store::dayText(day) + "\n");
      };
      // The fake archive is nothing but a README's first line, so reading the README back returns
      // the bytes as they are.
      writers.readme = [](std::string_view archive) {
        return Result<std::string>(std::string(archive));
      };
      writers.downloadName = [](std::string_view title, std::string_view date) {
        return std::string(title.empty() ? "untitled" : title) + "-" + std::string(date) + ".zip";
      };
      writers.deliver = [this](const std::string& name, std::string_view bytes) {
        delivered_[name] = bytes;
        return Result<std::string>("downloads/" + name);
      };
      backups_ = std::make_unique<BoxBackups>(
          session_->openBox(), &session_->fileSystem(), &session_->preferences(),
          session_->dataFolder(), writers, [this] { return now_; }, &log_);
      // listing asks this callback; a false answer would make folderState "indisponible" whatever
      // folder is set.
      backups_->offerFolderPicking([] { return true; });
      addBackupMethods(methods_, backups_.get());
    });
  }
  void TearDown() override {
    onCore([&] { backups_.reset(); });
    SessionTest::TearDown();
  }
  Json ask(const std::string& method, const Json& params = Json::object()) {
    return call(method, params, kNoPeer, &methods_);
  }

  // The clock lambda reads this member on each call, so moving it changes the time for the
  // BoxBackups already built.
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
  std::unique_ptr<BoxBackups> backups_;
  Dispatcher methods_;
  std::ostringstream log_;
  int archives_ = 0;
  std::map<std::string, std::string> delivered_;
};

TEST_F(BackupMethodsTest, TodaysBackupAtStartThenOnLeavingOnlyAfterAChange) {
  // The session wrote today's backup as it opened the box, with the real writer.
  Json list = ask("backups.list");
  ASSERT_EQ(list["backups"].size(), 1u) << list.dump();
  EXPECT_EQ(list["folderState"], "aucun");
  std::string name = list["backups"][0]["name"];
  onCore([&] {
    auto bytes = session_->fileSystem().readFile(session_->dataFolder() + "/backups/" + name);
    ASSERT_TRUE(bytes.isOk());
    // ZIP files start with "PK" while the fake writer's text starts with "# ", so this proves
    // which writer made the file.
    EXPECT_EQ(bytes->substr(0, 2), "PK");
  });
  // atStart finds today's file and keeps it, and onLeave then sees the version atStart noted, so
  // neither reaches the fake writer.
  onCore([&] { backups_->atStart(); });
  onCore([&] { backups_->onLeave(); });
  EXPECT_EQ(archives_, 0) << "written once a day; nothing changed, nothing rewritten";
  onCore([&] {
    auto& box = session_->openBox()->box();
    ASSERT_TRUE(box.lp().setTitle(box.project()->rootId, "Le Rouge").isOk());
    box.bump();
  });
  // The version now differs from the noted one and no other box has stamped today, so the forced
  // run replaces the session's file.
  onCore([&] { backups_->onLeave(); });
  EXPECT_EQ(archives_, 1);
  Json got = ask("backups.download", {{"name", list["backups"][0]["name"]}});
  ASSERT_TRUE(got.contains("name")) << got.dump();
  // The title has travelled from setTitle into the archive's first line, back out through
  // readmeTitle and into the download's name.
  EXPECT_EQ(got["name"].get<std::string>().rfind("Le Rouge-", 0), 0u) << got.dump();
}

TEST_F(BackupMethodsTest, AFolderCopyCountsAsACopyOutsideAndAGoneFolderIsNotKept) {
  // The folder does not exist, so the trial copy fails and chooseFolder goes back to the earlier
  // choice, which was none.
  Json gone = ask("backups.folder", {{"path", folder_ + "/nowhere"}});
  EXPECT_EQ(gone["copied"], false);
  EXPECT_EQ(gone["failure"], "missing");
  EXPECT_EQ(ask("backups.list")["folder"], nullptr);
  std::filesystem::create_directories(folder_ + "/cloud");
  Json copied = ask("backups.folder", {{"path", folder_ + "/cloud"}});
  ASSERT_EQ(copied["copied"], true) << copied.dump();
  EXPECT_EQ(copied["listing"]["folderState"], "accorde");
  EXPECT_FALSE(std::filesystem::is_empty(folder_ + "/cloud"));
  // Arms the review directly. Unarmed, it answers an empty list whatever is missing, and the next
  // check would prove nothing.
  onCore([&] { (void)session_->preferences().set("tavlo.bilanarme", "1"); });
  EXPECT_EQ(ask("review.state")["missing"], Json::array()) << "the copy is under a day old";
  // 25 hours makes the copy just over a day old, so it no longer counts.
  now_ += std::chrono::hours(25);
  EXPECT_EQ(ask("review.state")["missing"], Json::array({"copie"}));
}

}  // namespace
}  // namespace velisk::host
