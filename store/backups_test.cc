// Daily backups over an in-memory file system with an injected day: names,
// retention over nine days, a forced write, a clock set back, a full disk, the
// folder copy and the protection review.
#include "store/backups.h"

#include <gtest/gtest.h>

#include <map>

#include "store/fault_file_system.h"
#include "store/protection_review.h"

namespace velisk::store {
namespace {

using std::chrono::day;
using std::chrono::January;
using std::chrono::year;

// Drives Backups from a fixture that stacks a memory file system, a fault injector over it, and a
// Backups object that writes through the injector and uses a map as local storage. backupOn runs
// one backup for a chosen day, hands back whether a file was written and keeps the result of the
// folder copy in lastCopy_. The tests then look underneath the injector, through names() or fs_
// directly, so injected faults do not disturb the checks. The tests of names and of the review
// need no fixture and call plain functions with fixed values.
Day jan(unsigned d) { return Day{year(2027), January, day(d)}; }

// Local storage held in a map.
class MapStorage final : public LocalStorage {
 public:
  std::optional<std::string> get(std::string_view key) const override {
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  Status set(std::string_view key, std::string_view value) override {
    values_[std::string(key)] = value;
    return Status::ok();
  }
  Status remove(std::string_view key) override {
    values_.erase(std::string(key));
    return Status::ok();
  }
  // Reports no keys whatever is stored, so a caller that lists the storage sees it empty while get
  // still finds the values.
  std::vector<std::string> keys(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string> values_;
};

class BackupsTest : public ::testing::Test {
 protected:
  BackupsTest()
      : fs_(newMemoryFileSystem()),
        faults_(fs_.get()),
        backups_(&faults_, &storage_, "data/backups") {}

  Result<bool> backupOn(Day d, bool force = false, std::string content = "zip") {
    // The clock is fixed 20000 days after the epoch, in 2024, while the tests pass days of January
    // 2027: a file named after the clock instead of `d` would show.
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    auto outcome = backups_.backup(
        d, [&](Day day) -> Result<std::string> { return content + "|" + dayText(day); }, force,
        now);
    // A failed backup leaves lastCopy_ as the call before set it, so it is worth reading only
    // after a success.
    if (!outcome.isOk()) return outcome.status();
    lastCopy_ = outcome->copy;
    return outcome->written;
  }
  std::vector<std::string> names(const std::string& folder = "data/backups") {
    return *fs_->listFolder(folder);
  }

  // Declaration order matters: faults_ holds a pointer into fs_, and backups_ one to faults_, so
  // they are built in this order and destroyed in reverse.
  std::unique_ptr<FileSystem> fs_;
  FaultInjectingFileSystem faults_;
  MapStorage storage_;
  Backups backups_;
  Status lastCopy_;
};

TEST(BackupNames, ReadBackOnlyRealDates) {
  EXPECT_EQ(backupName(jan(2)), "velisk-backup-2027-01-02.zip");
  EXPECT_EQ(backupDay("velisk-backup-2027-01-02.zip"), jan(2));
  // Near misses, one defect each: a day February does not have, a month of one digit, a longer
  // suffix, another name, a letter among the digits, and a plus sign that a lenient number parser
  // would accept.
  for (const char* name : {"velisk-backup-2027-02-30.zip", "velisk-backup-2027-1-02.zip",
                           "velisk-backup-2027-01-02.zip.tmp", "notes.zip",
                           "velisk-backup-2027-0a-02.zip", "velisk-backup-+027-01-02.zip"}) {
    EXPECT_FALSE(backupDay(name)) << name;
  }
}

TEST_F(BackupsTest, NineDaysLeaveTheSevenNewest) {
  for (unsigned d = 1; d <= 9; ++d) ASSERT_TRUE(*backupOn(jan(d)));
  std::vector<std::string> kept = names();
  ASSERT_EQ(kept.size(), 7u);
  // Days 1 and 2 are gone. Zero-padded dates sort as text in day order, so the oldest name comes
  // first here, while list() puts the newest first.
  EXPECT_EQ(kept.front(), backupName(jan(3)));
  EXPECT_EQ(kept.back(), backupName(jan(9)));
  EXPECT_EQ(backups_.list().front().name, backupName(jan(9)));
}

TEST_F(BackupsTest, SameDayOnceUnlessForcedAndAForcedRewriteRemovesNothing) {
  for (unsigned d = 1; d <= 7; ++d) ASSERT_TRUE(*backupOn(jan(d)));
  EXPECT_FALSE(*backupOn(jan(7), false, "second"));
  // The unforced call must leave the first content in place, so the text before the bar is still
  // "zip" and not "second".
  EXPECT_EQ(fs_->readFile("data/backups/" + backupName(jan(7)))->substr(0, 4), "zip|");
  ASSERT_TRUE(*backupOn(jan(7), true, "third"));
  EXPECT_EQ(fs_->readFile("data/backups/" + backupName(jan(7)))->substr(0, 6), "third|");
  // The forced write replaces the file of day 7 instead of adding an eighth, so day 1 stays.
  EXPECT_EQ(names().size(), 7u);
}

TEST_F(BackupsTest, AClockSetBackNeverRemovesTheBackupJustWritten) {
  for (unsigned d = 10; d <= 16; ++d) ASSERT_TRUE(*backupOn(jan(d)));
  // Day 2 is older than the seven backups already there. Removing simply the oldest of the eight
  // would delete the file just written, so day 10 has to go instead.
  ASSERT_TRUE(*backupOn(jan(2)));
  std::vector<std::string> kept = names();
  EXPECT_EQ(kept.size(), 7u);
  EXPECT_NE(std::find(kept.begin(), kept.end(), backupName(jan(2))), kept.end());
  EXPECT_EQ(std::find(kept.begin(), kept.end(), backupName(jan(10))), kept.end());
}

TEST_F(BackupsTest, AFullDiskLeavesYesterdaysBackupWholeAndRemovesNothing) {
  for (unsigned d = 1; d <= 7; ++d) ASSERT_TRUE(*backupOn(jan(d)));
  std::string yesterday = *fs_->readFile("data/backups/" + backupName(jan(7)));
  faults_.failAllWrites(IoFailure::kQuota);
  Result<bool> failed = backupOn(jan(8));
  ASSERT_FALSE(failed.isOk());
  EXPECT_EQ(classifyIoFailure(failed.status()), IoFailure::kQuota);
  faults_.clearFaults();
  // Still seven: old backups may be removed only after the new one is written, or a full disk
  // would cost day 1 and give nothing in return.
  EXPECT_EQ(names().size(), 7u);
  EXPECT_EQ(*fs_->readFile("data/backups/" + backupName(jan(7))), yesterday);
  faults_.failAllWrites(IoFailure::kQuota);
  // Forcing day 7 aims the failing write at an existing file, which must keep its old bytes rather
  // than end up cut short.
  EXPECT_FALSE(backupOn(jan(7), true, "forced").isOk());
  faults_.clearFaults();
  EXPECT_EQ(*fs_->readFile("data/backups/" + backupName(jan(7))), yesterday);
}

TEST_F(BackupsTest, TheFolderCopyKeepsOtherFilesAndSevenBackups) {
  ASSERT_TRUE(fs_->makeFolders("cloud").isOk());
  ASSERT_TRUE(fs_->writeFileAtomic("cloud/notes.txt", "mine").isOk());
  for (unsigned d = 1; d <= 10; ++d) {
    ASSERT_TRUE(fs_->writeFileAtomic("cloud/" + backupName(jan(d)), "old").isOk());
  }
  ASSERT_TRUE(backups_.setCopyFolder("cloud").isOk());
  ASSERT_TRUE(*backupOn(jan(12)));
  EXPECT_TRUE(lastCopy_.isOk()) << lastCopy_.message();
  std::vector<std::string> there = names("cloud");
  // The copy makes eleven backups in the folder; seven of them stay, and notes.txt is the eighth
  // file.
  EXPECT_EQ(there.size(), 8u);
  EXPECT_NE(std::find(there.begin(), there.end(), "notes.txt"), there.end());
  EXPECT_EQ(fs_->readFile("cloud/" + backupName(jan(12)))->substr(0, 4), "zip|");
  EXPECT_TRUE(parseCopyOutside(storage_.get(kCopyOutsideKey)).has_value());
}

TEST_F(BackupsTest, AFolderCopyToAMissingOrFullFolderChangesNothingElse) {
  // Choosing a folder that does not exist is accepted; the failure comes out when a copy is tried.
  ASSERT_TRUE(backups_.setCopyFolder("gone").isOk());
  EXPECT_EQ(backups_.copyToFolder(jan(3), "zip", {}).code(), StatusCode::kNotFound);
  ASSERT_TRUE(fs_->makeFolders("full").isOk());
  ASSERT_TRUE(fs_->writeFileAtomic("full/" + backupName(jan(2)), "old").isOk());
  ASSERT_TRUE(backups_.setCopyFolder("full").isOk());
  faults_.failAllWrites(IoFailure::kQuota);
  EXPECT_EQ(classifyIoFailure(backups_.copyToFolder(jan(3), "zip", {})), IoFailure::kQuota);
  faults_.clearFaults();
  EXPECT_EQ(names("full"), std::vector<std::string>{backupName(jan(2))});
  // Neither copy succeeded, so no copy time may be noted, or the protection review would count a
  // copy that does not exist.
  EXPECT_FALSE(storage_.get(kCopyOutsideKey).has_value());
}

TEST(ProtectionReview, MeasuresByRoad) {
  // Far enough from zero that the row taking off twice the freshness limit still gives a positive
  // time.
  const std::int64_t now = 10LL * kCopyOutsideFreshMs;
  struct Case {
    const char* name;
    ReviewFacts facts;
    std::vector<std::string> missing;
  } cases[] = {
      {"desktop, nothing", {.nowMs = now}, {"copie"}},
      {"desktop, paired", {.paired = true, .nowMs = now}, {}},
      {"desktop, folder copy an hour ago",
       {.copyOutsideAtMs = now - 3600 * 1000, .nowMs = now},
       {}},
      {"desktop, folder copy two days ago",
       {.copyOutsideAtMs = now - 2 * kCopyOutsideFreshMs, .nowMs = now},
       {"copie"}},
      {"web, not persistent",
       {.desktop = false, .persistentStorage = false, .nowMs = now},
       {"stockage", "copie"}},
      {"web, no answer about persistence", {.desktop = false, .nowMs = now}, {"copie"}},
      {"web, relay copy, code not noted",
       {.desktop = false, .relayCopy = true, .persistentStorage = true, .nowMs = now},
       {"code"}},
  };
  // The lists are compared in order, so "stockage" has to come before "copie". An unanswered
  // persistence question differs from a refusal: it adds no "stockage".
  for (const Case& c : cases) EXPECT_EQ(missingMeasures(c.facts), c.missing) << c.name;
}

TEST(ProtectionReview, ArmsAtHundredFiftyWordsOnce) {
  // The limit is inclusive, 149 words against 150, and a review that was armed before stays quiet
  // however long the text grows.
  EXPECT_FALSE(reviewArmsNow(false, 149));
  EXPECT_TRUE(reviewArmsNow(false, 150));
  EXPECT_FALSE(reviewArmsNow(true, 500));
  // The whole text must be a number: "12x" is refused rather than read as 12.
  EXPECT_FALSE(parseCopyOutside(std::string("12x")));
  EXPECT_EQ(parseCopyOutside(std::string("42")), 42);
}

}  // namespace
}  // namespace velisk::store
