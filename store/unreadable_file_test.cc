// Moving an unreadable file aside: the dated names and never overwriting one.
#include "store/unreadable_file.h"

#include <gtest/gtest.h>

#include "store/fault_file_system.h"

namespace velisk::store {
namespace {

// 2026-12-20 22:30:00 UTC.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1797805800));

// Only the last dot of the base name splits off an extension: "project.tavlo.journal" keeps
// ".journal" at the end, while the dot in the folder "a.b" plays no part. The number appears from
// attempt 2 on.
TEST(UnreadableFile, NamesSayUnreadableAndKeepTheExtension) {
  struct Case {
    const char* path;
    int attempt;
    const char* name;
  };
  const Case cases[] = {
      {"tavlo/project.tavlo", 1, "tavlo/project.unreadable-2026-12-20.tavlo"},
      {"tavlo/project.tavlo", 3, "tavlo/project.unreadable-2026-12-20-3.tavlo"},
      {"/d/project.tavlo.journal", 1, "/d/project.tavlo.unreadable-2026-12-20.journal"},
      {"a.b/notes", 1, "a.b/notes.unreadable-2026-12-20"},
      {".hidden", 2, ".hidden.unreadable-2026-12-20-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(unreadableName(c.path, "2026-12-20", c.attempt), c.name);
}

TEST(UnreadableFile, MovingAsideNeverReplacesAnEarlierOne) {
  auto fs = newMemoryFileSystem();
  ASSERT_TRUE(fs->makeFolders("/d/tavlo").isOk());
  std::vector<std::string> aside;
  // Both rounds use the same path and the same time, so the second finds the plain dated name
  // taken and falls to "-2". The file has to be written again each round because the move took it
  // away.
  for (const char* content : {"first bad", "second bad"}) {
    ASSERT_TRUE(fs->writeFileAtomic("/d/tavlo/project.tavlo", content).isOk());
    Result<std::string> moved = moveAsideUnreadable(*fs, "/d/tavlo/project.tavlo", kNow);
    ASSERT_TRUE(moved.isOk()) << moved.status().toString();
    aside.push_back(*moved);
  }
  EXPECT_EQ(aside, (std::vector<std::string>{"/d/tavlo/project.unreadable-2026-12-20.tavlo",
                                             "/d/tavlo/project.unreadable-2026-12-20-2.tavlo"}));
  EXPECT_EQ(*fs->readFile(aside[0]), "first bad");
  EXPECT_EQ(*fs->readFile(aside[1]), "second bad");
  EXPECT_FALSE(*fs->exists("/d/tavlo/project.tavlo"));
}

TEST(UnreadableFile, FailuresLeaveTheFileWhereItWas) {
  auto base = newMemoryFileSystem();
  FaultInjectingFileSystem fs(base.get());
  EXPECT_EQ(moveAsideUnreadable(fs, "/project.tavlo", kNow).status().code(), StatusCode::kNotFound);
  ASSERT_TRUE(fs.writeFileAtomic("/project.tavlo", "bad").isOk());
  // The fault is set after the file is written, so it strikes the move and not the setup. The
  // first change the move makes is the rename, so its failure leaves the content under the old
  // path, and the error must come back with its kind intact.
  fs.failNthWrite(1, IoFailure::kPermission);
  Result<std::string> moved = moveAsideUnreadable(fs, "/project.tavlo", kNow);
  EXPECT_EQ(classifyIoFailure(moved.status()), IoFailure::kPermission);
  EXPECT_EQ(*fs.readFile("/project.tavlo"), "bad");
}

}  // namespace
}  // namespace velisk::store
