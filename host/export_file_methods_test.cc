// export.*: the panel's writers on the open box of a session, delivered into
// a download folder of the test's own.
#include "host/export_file_methods.h"

#include "export/export_job.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "session_test_util.h"

namespace velisk::host {
namespace {

namespace fs = std::filesystem;

class ExportFileMethodsTest : public SessionTest {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velisk-downloads-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    downloads_ = pattern;
    const char* old = ::getenv("XDG_DOWNLOAD_DIR");
    if (old) saved_ = old;
    ::setenv("XDG_DOWNLOAD_DIR", downloads_.c_str(), 1);
    SessionTest::SetUp();
  }
  void TearDown() override {
    SessionTest::TearDown();
    if (saved_)
      ::setenv("XDG_DOWNLOAD_DIR", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_DOWNLOAD_DIR");
    fs::remove_all(downloads_);
  }
  std::string downloads_;
  std::optional<std::string> saved_;
};

TEST_F(ExportFileMethodsTest, DeliversEachKindWithoutReplacing) {
  Json writers = call("export.writers");
  ASSERT_TRUE(writers.contains("kinds")) << writers.dump();
  EXPECT_EQ(writers["kinds"].size(), exporter::exportKinds().size());
  Json project = call("project.full")["project"];
  const std::string root = project["rootId"];
  Json renamed = call("cmd.rename", {{"id", root}, {"title", "My Novel"}});
  ASSERT_FALSE(renamed.contains("error")) << renamed.dump();
  for (const char* kind : {"manuscript-md", "web-html", "archive"}) {
    Json first = call("export.deliver", {{"kind", kind}});
    ASSERT_FALSE(first.contains("error")) << kind << ": " << first.dump();
    EXPECT_EQ(first["folder"], downloads_);
    EXPECT_TRUE(fs::exists(first["path"].get<std::string>()));
  }
  Json again = call("export.deliver", {{"kind", "manuscript-md"}});
  EXPECT_EQ(again["name"], "my-novel (1).md");
  Json locked = call("export.deliver", {{"kind", "protected"}, {"password", "a long password!"}});
  ASSERT_FALSE(locked.contains("error")) << locked.dump();
  EXPECT_EQ(locked["type"], "application/octet-stream");
  EXPECT_TRUE(std::string(locked["name"]).ends_with(".md.enc"));
}

TEST_F(ExportFileMethodsTest, AVersionGoesOutAsItWasUnderItsOwnName) {
  Json marked = call("versions.mark", {{"label", "First draft"}});
  ASSERT_TRUE(marked.contains("id")) << marked.dump();
  Json file = call("export.deliver", {{"kind", "manuscript-md"}, {"checkpoint", marked["id"]}});
  ASSERT_FALSE(file.contains("error")) << file.dump();
  const std::string name = file["name"];
  EXPECT_TRUE(name.starts_with("untitled-20") && name.ends_with("-first-draft.md")) << name;
  EXPECT_EQ(call("export.deliver",
                 {{"kind", "manuscript-md"}, {"checkpoint", "cp-none"}})["error"]["code"],
            "NotFound");
  EXPECT_EQ(
      call("export.deliver", {{"kind", "archive"}, {"checkpoint", marked["id"]}})["error"]["code"],
      "InvalidArgument");
}

TEST_F(ExportFileMethodsTest, RefusalsAndPasswordCheck) {
  Json unknown = call("export.deliver", {{"kind", "nonsense"}});
  EXPECT_EQ(unknown["error"]["code"], "NotFound");
  Json noPassword = call("export.deliver", {{"kind", "protected"}});
  EXPECT_EQ(noPassword["error"]["code"], "InvalidArgument");
  EXPECT_EQ(call("export.passwordCheck", {{"password", "hunter2"}})["weakness"], "short");
  EXPECT_EQ(call("export.passwordCheck", {{"password", "password1234"}})["weakness"], "common");
  EXPECT_EQ(call("export.passwordCheck", {{"password", "ink and winter light"}})["weakness"],
            "strong");
}

}  // namespace
}  // namespace velisk::host
