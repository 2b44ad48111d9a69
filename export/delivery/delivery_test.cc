// Delivery into a folder: numbered names, nothing replaced, nothing half
// written left behind; and the failure classes.
#include "export/delivery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velisk::exporter {
namespace {

namespace fs = std::filesystem;

// Checks how finished text is written into a folder, how names already taken are numbered, and how
// errors are sorted into failure classes. The fixture gives its tests a folder of their own under
// the system's temporary directory, emptied before a test and removed after it. Its helpers read
// that folder directly, so the tests judge what is on disk as well as the returned name. The two
// table tests at the end need no folder and call the pure functions alone.
class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep apart test runs that share the temporary
    // directory at the same time.
    dir_ = fs::temp_directory_path() /
           ("velisk-delivery-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died early may have left files under a reused process id, and the tests count on
    // an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // RefusalIsAPermissionFailure takes away write permission, without which the folder's entries
    // could not be removed.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  std::string read(const std::string& name) const {
    // A missing file reads as an empty string, so comparing with non-empty text also proves that
    // the file exists.
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the list is sorted before it is compared. A space
    // sorts before a dot, which puts "a (1).md.enc" ahead of "a.md.enc".
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST_F(DeliveryTest, NeverReplacesAndNumbersBeforeTheExtension) {
  EXPECT_EQ(*deliverToFolder(dir_.string(), "my-novel.docx", "first"), "my-novel.docx");
  EXPECT_EQ(*deliverToFolder(dir_.string(), "my-novel.docx", "second"), "my-novel (1).docx");
  // The trailing slash must still lead to the same folder, where two names are taken, so this one
  // gets number 2.
  EXPECT_EQ(*deliverToFolder(dir_.string() + "/", "my-novel.docx", "third"), "my-novel (2).docx");
  EXPECT_EQ(*deliverToFolder(dir_.string(), "a.md.enc", "x"), "a.md.enc");
  EXPECT_EQ(*deliverToFolder(dir_.string(), "a.md.enc", "y"), "a (1).md.enc");
  EXPECT_EQ(read("my-novel.docx"), "first");
  EXPECT_EQ(read("my-novel (1).docx"), "second");
  EXPECT_EQ(read("my-novel (2).docx"), "third");
  // No temporary file is left behind.
  EXPECT_EQ(names(), (std::vector<std::string>{"a (1).md.enc", "a.md.enc", "my-novel (1).docx",
                                               "my-novel (2).docx", "my-novel.docx"}));
}

TEST_F(DeliveryTest, MakesAMissingDownloadFolder) {
  Result<std::string> name = deliverToFolder((dir_ / "Downloads").string(), "x.md", "text");
  ASSERT_TRUE(name.isOk()) << name.status().message();
  EXPECT_EQ(read("Downloads/x.md"), "text");
}

TEST_F(DeliveryTest, GivesUpAfterAHundredNames) {
  // Takes the plain name and then every number up to the limit, which leaves no candidate free.
  for (int n = 0; n <= kMaxDeliveryNumbers; ++n)
    std::ofstream(dir_ / numberedName("r.md", n)) << "old";
  Result<std::string> name = deliverToFolder(dir_.string(), "r.md", "new");
  ASSERT_FALSE(name.isOk());
  EXPECT_NE(name.status().message().find("100 names"), std::string::npos);
  EXPECT_EQ(names().size(), 100u);  // nothing added, the temporary file removed
}

TEST_F(DeliveryTest, RefusalIsAPermissionFailure) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: folder permissions are not enforced";
  // Read and execute let the folder be listed and entered, but creating a file in it needs write
  // permission.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  Result<std::string> name = deliverToFolder(dir_.string(), "x.md", "text");
  ASSERT_FALSE(name.isOk());
  EXPECT_EQ(failureClass(name.status()), FailureClass::kPermission);
}

TEST_F(DeliveryTest, RefusesNamesThatAreNotOneFileName) {
  // The explicit length 3 keeps the zero byte inside the name; built from the bare literal, the
  // string would stop at "a".
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "a/b.md", std::string("a\0b", 3)})
    EXPECT_EQ(deliverToFolder(dir_.string(), name, "x").status().code(),
              StatusCode::kInvalidArgument)
        << name;
  EXPECT_TRUE(names().empty());
}

TEST(NumberedNameTest, Table) {
  struct Case {
    std::string name;
    int n;
    std::string expected;
  };
  // The number goes before the first dot, so a double extension stays whole, but a leading dot
  // starts no extension: ".hidden" gets its number at the end. Number 0 leaves the name as it is.
  const Case cases[] = {
      {"report.docx", 0, "report.docx"},
      {"report.docx", 1, "report (1).docx"},
      {"archive.md.enc", 1, "archive (1).md.enc"},
      {".hidden", 1, ".hidden (1)"},
      {"plain", 12, "plain (12)"},
      {"my-novel — plan.md", 2, "my-novel — plan (2).md"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberedName(c.name, c.n), c.expected);
}

TEST(FailureClassTest, Table) {
  struct Case {
    Status error;
    FailureClass expected;
    std::string key;
  };
  // The classes are recognised from words anywhere in the message, as "a SecurityError happened"
  // shows. A message with no known word, and even an ok status, falls to kUnknown.
  const Case cases[] = {
      {Status::ioError("QuotaExceededError: write: No space left on device"), FailureClass::kQuota,
       "st_export_failed_quota"},
      {Status::ioError("NS_ERROR_DOM_QUOTA_REACHED"), FailureClass::kQuota,
       "st_export_failed_quota"},
      {Status::ioError("NotAllowedError: Permission denied"), FailureClass::kPermission,
       "st_export_failed_permission"},
      {Status::ioError("a SecurityError happened"), FailureClass::kPermission,
       "st_export_failed_permission"},
      {Status::ioError("NotReadableError"), FailureClass::kPermission,
       "st_export_failed_permission"},
      {Status::ioError("No such file or directory"), FailureClass::kUnknown, "st_export_failed"},
      {Status::ok(), FailureClass::kUnknown, "st_export_failed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureClass(c.error), c.expected) << c.error.message();
    EXPECT_EQ(failureMessageKey(failureClass(c.error)), c.key);
  }
}

}  // namespace
}  // namespace velisk::exporter
