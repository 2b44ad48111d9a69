// The journal: records read back in order, torn and damaged endings, and
// appends under injected failures and crashes.
#include "store/journal.h"

#include <gtest/gtest.h>

#include "store/fault_file_system.h"

namespace velisk::store {
namespace {

// Drives the journal's decoder with hand-built bytes and its writer on an in-memory file system,
// with failures injected by a `FaultInjectingFileSystem` wrapped around it. `journalBytes` builds
// the expected file from the same encoders the writer uses, so comparing whole files also reveals
// leftover bytes after the last record. What a test writes through the wrapper is read back
// through `fs_`, the file system beneath it; the last test builds its own pair instead. The
// typical path is open, append, damage or fail, reopen, then append again, because a journal must
// stay usable after each recovery.
const std::string kPath = "/d/project.tavlo.journal";
// 22:30 UTC on the day that the kept-aside name below carries. The name uses the UTC date, so the
// expected text does not depend on the machine's time zone.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1797805800));
using Records = std::vector<std::string>;

// The bytes of a journal holding `records`.
std::string journalBytes(const Records& records, std::uint64_t base = 1) {
  // The default base of 1 equals the default `baseForNew` of `open`, so a journal created there
  // can be compared with these bytes directly.
  std::string bytes = encodeJournalHeader(base);
  for (const std::string& record : records) bytes += encodeJournalRecord(record);
  return bytes;
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs_->makeFolders("/d").isOk()); }

  // Reports a failed open with EXPECT, since ASSERT needs a function returning void; the caller
  // then gets an `Opened` whose `journal` is null.
  Journal::Opened open(FileSystem& fs, std::uint64_t baseForNew = 1) {
    Result<Journal::Opened> opened = Journal::open(&fs, kPath, baseForNew, kNow);
    EXPECT_TRUE(opened.isOk()) << opened.status().toString();
    return opened.isOk() ? std::move(opened.value()) : Journal::Opened{};
  }
  Journal::Opened open() { return open(*fs_); }
  std::string file() { return fs_->readFile(kPath).value(); }

  std::unique_ptr<FileSystem> fs_ = newMemoryFileSystem();
};

TEST_F(JournalTest, RecordsComeBackInOrderAcrossReopening) {
  Journal::Opened first = open(*fs_, 42);
  EXPECT_TRUE(first.contents.records.empty());
  // The empty payload is a valid record of 12 bytes, all record header, and must come back as an
  // empty string rather than end the reading.
  for (const char* payload : {"VLKD one", "", "three"}) {
    ASSERT_TRUE(first.journal->append(payload).isOk());
  }
  // This is the reset of the unique_ptr, which drops the writer; `Journal::reset`, used further
  // down, empties the file.
  first.journal.reset();

  // The 7 must have no effect: `baseForNew` counts only when a header has to be written, so the
  // base stays 42.
  Journal::Opened again = open(*fs_, 7);
  EXPECT_EQ(again.contents.base, 42u);
  EXPECT_EQ(again.contents.records, (Records{"VLKD one", "", "three"}));
  EXPECT_EQ(again.contents.end, JournalEnd::kClean);
  EXPECT_FALSE(again.keptAside);
  ASSERT_TRUE(again.journal->append("four").isOk());
  EXPECT_EQ(again.journal->recordCount(), 4u);
  EXPECT_EQ(readJournal(*fs_, kPath)->records, (Records{"VLKD one", "", "three", "four"}));

  const std::uint64_t tag = snapshotTag("the new snapshot");
  // Both texts are 16 bytes long, so the high halves of the tags agree and only the CRC32 in the
  // low half tells them apart.
  EXPECT_NE(tag, snapshotTag("the new snapshoT"));
  ASSERT_TRUE(again.journal->reset(tag).isOk());
  Result<JournalContents> reset = readJournal(*fs_, kPath);
  EXPECT_EQ(reset->base, tag);
  EXPECT_TRUE(reset->records.empty());
}

TEST_F(JournalTest, ATornLastRecordIsIgnoredThenCutAway) {
  const std::string intact = journalBytes({"alpha", "beta"});
  const std::string whole = journalBytes({"alpha", "beta", "gamma"});
  // The header takes 20 bytes, "alpha" 17 and "beta" 16, so the intact part is 53 bytes and the
  // whole 70. Cuts 54 to 69 leave 1 to 16 bytes of "gamma": up to 11 tear its record header, from
  // 12 on its payload. A cut at 53 would be a clean end.
  for (size_t cut = intact.size() + 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Result<JournalContents> read = decodeJournal(whole.substr(0, cut), kPath);
    ASSERT_TRUE(read.isOk());
    EXPECT_EQ(read->records, (Records{"alpha", "beta"}));
    EXPECT_EQ(read->end, JournalEnd::kTornTail);
    EXPECT_EQ(read->intactBytes, intact.size());

    ASSERT_TRUE(fs_->writeFileAtomic(kPath, whole.substr(0, cut)).isOk());
    Journal::Opened opened = open();
    EXPECT_EQ(opened.contents.end, JournalEnd::kTornTail);
    EXPECT_FALSE(opened.keptAside);
    ASSERT_TRUE(opened.journal->append("delta").isOk());
    // Equal bytes prove that the fragment was removed before "delta" was written, not merely
    // skipped in reading.
    EXPECT_EQ(file(), journalBytes({"alpha", "beta", "delta"}));
  }
}

TEST_F(JournalTest, DamageEndsTheRecordsOrRefusesTheFile) {
  const std::string good = journalBytes({"alpha", "beta", "gamma"});
  // 20 + 12 + 5 = 37. The offsets added to it below fall in the record's fields: length from 0,
  // length check from 4, payload check from 8, payload from 12.
  const size_t second = journalBytes({"alpha"}).size();  // where "beta" starts
  auto flip = [&](size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    StatusCode code;  // kOk: decoded, ending damaged after "alpha"
  };
  std::string newer = good;
  // The header checksum is now stale too, yet the answer must be "newer version": the version is
  // judged before the checksum.
  newer[4] = 2;
  // Zeros would pass for an empty record if only the payload were checked, as the CRC32 of no
  // bytes is 0. The checksum of the length stops this, since the CRC32 of four zero bytes is not
  // 0.
  std::string zeros = journalBytes({"alpha"}) + std::string(40, '\0');
  const Case cases[] = {
      {"payload byte", flip(second + 12), StatusCode::kOk},
      {"length", flip(second), StatusCode::kOk},
      {"length check", flip(second + 5), StatusCode::kOk},
      {"payload check", flip(second + 9), StatusCode::kOk},
      {"zeroed tail", zeros, StatusCode::kOk},
      {"magic", flip(1), StatusCode::kCorruption},
      {"base", flip(9), StatusCode::kCorruption},
      {"header check", flip(17), StatusCode::kCorruption},
      {"header cut short", good.substr(0, 10), StatusCode::kCorruption},
      {"empty file", "", StatusCode::kCorruption},
      {"newer version", newer, StatusCode::kUnsupportedVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<JournalContents> read = decodeJournal(c.bytes, kPath);
    EXPECT_EQ(read.status().code(), c.code) << read.status().toString();
    if (read.isOk()) {
      EXPECT_EQ(read->records, Records{"alpha"});
      EXPECT_EQ(read->end, JournalEnd::kDamaged);
      // The message gives the start of the damaged record, byte 37, whichever of its bytes was
      // changed.
      EXPECT_NE(read->problem.find("byte " + std::to_string(second)), std::string::npos)
          << read->problem;
    } else {
      EXPECT_NE(read.status().message().find(kPath), std::string::npos);
    }
  }
}

TEST_F(JournalTest, ADamagedJournalIsKeptAsideAndAppendingGoesOnAfterItsIntactRecords) {
  struct Case {
    const char* name;
    std::string bytes;
    Records intact;
    std::uint64_t base;
  };
  std::string damagedRecord = journalBytes({"alpha", "beta"}, 5);
  // The record is complete but fails its checksum, so it counts as damaged, not torn, although it
  // is the last one.
  damagedRecord[damagedRecord.size() - 1] ^= 1;
  std::string damagedHeader = journalBytes({"alpha"}, 5);
  // With the header unreadable, even the intact "alpha" is not returned; it survives only in the
  // copy aside, and the new journal takes base 9 from `open`.
  damagedHeader[0] = 'X';
  const Case cases[] = {
      {"damaged record", damagedRecord, {"alpha"}, 5},
      {"damaged header", damagedHeader, {}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new file system for each case keeps the first candidate name free; otherwise the second
    // case would get the name ending in "-2".
    fs_ = newMemoryFileSystem();
    ASSERT_TRUE(fs_->makeFolders("/d").isOk());
    ASSERT_TRUE(fs_->writeFileAtomic(kPath, c.bytes).isOk());
    Journal::Opened opened = open(*fs_, 9);
    EXPECT_EQ(opened.contents.end, JournalEnd::kDamaged);
    EXPECT_EQ(opened.contents.records, c.intact);
    ASSERT_TRUE(opened.keptAside);
    EXPECT_EQ(*opened.keptAside, "/d/project.tavlo.unreadable-2026-12-20.journal");
    EXPECT_EQ(*fs_->readFile(*opened.keptAside), c.bytes);
    ASSERT_TRUE(opened.journal->append("next").isOk());
    Records expected = c.intact;
    expected.push_back("next");
    EXPECT_EQ(file(), journalBytes(expected, c.base));
  }
}

TEST_F(JournalTest, AJournalThatCannotBeReadIsLeftUntouched) {
  ASSERT_TRUE(fs_->writeFileAtomic(kPath, journalBytes({"alpha"})).isOk());
  FaultInjectingFileSystem fs(fs_.get());
  fs.failReads(IoFailure::kOther);
  Result<Journal::Opened> opened = Journal::open(&fs, kPath, 1, kNow);
  EXPECT_EQ(classifyIoFailure(opened.status()), IoFailure::kOther);
  // Only kNotFound may lead to creating a journal. Taking another read error for a missing file
  // would replace the records with an empty journal.
  EXPECT_EQ(fs.writeCount(), 0);
}

TEST_F(JournalTest, ANewerJournalIsLeftUntouched) {
  std::string newer = journalBytes({"alpha"});
  newer[4] = 2;
  ASSERT_TRUE(fs_->writeFileAtomic(kPath, newer).isOk());
  Result<Journal::Opened> opened = Journal::open(fs_.get(), kPath, 1, kNow);
  EXPECT_EQ(opened.status().code(), StatusCode::kUnsupportedVersion);
  EXPECT_EQ(file(), newer);
  // The single name shows that no copy was put aside either.
  EXPECT_EQ(*fs_->listFolder("/d"), Records{"project.tavlo.journal"});
}

TEST_F(JournalTest, WhenTheCutAfterAFailedAppendFailsTooTheNextAppendCutsFirst) {
  FaultInjectingFileSystem fs(fs_.get());
  Journal::Opened opened = open(fs);
  ASSERT_TRUE(opened.journal->append("alpha").isOk());
  fs.failAllWrites(IoFailure::kQuota);
  EXPECT_FALSE(opened.journal->append("lost").isOk());
  EXPECT_GT(file().size(), opened.journal->sizeBytes());  // half of "lost" is still there
  // The longer file is accepted because the failed cut left `tailUncertain_` set; only the first
  // `sizeBytes()` bytes are decoded.
  EXPECT_TRUE(opened.journal->checkInvariants().isOk());
  fs.clearFaults();
  ASSERT_TRUE(opened.journal->append("beta").isOk());
  EXPECT_EQ(file(), journalBytes({"alpha", "beta"}));
}

// For every write of a run of appends, that write fails (disk full or
// permission refused); the run goes on, or the machine stops right there and
// crashes. Reopening must give exactly the records whose append returned ok,
// and appending must work again.
TEST_F(JournalTest, FailedAppendsAndCrashesLeaveExactlyTheAcknowledgedRecords) {
  using Crash = FaultInjectingFileSystem::Crash;
  struct Mode {
    const char* name;
    bool stopAtFailure;
    std::optional<Crash> crash;
  };
  const Mode modes[] = {
      {"the run goes on", false, std::nullopt},
      {"the run goes on, then a crash", false, Crash::kDropUnsynced},
      {"a crash at the failure, dropping", true, Crash::kDropUnsynced},
      {"a crash at the failure, tearing", true, Crash::kTearUnsynced},
  };
  for (const Mode& mode : modes) {
    for (IoFailure kind : {IoFailure::kQuota, IoFailure::kPermission}) {
      // Starts true only to enter the loop, which raises `n` until a run has no failed append;
      // that last run checks the case without failures.
      bool failedOnce = true;
      for (int n = 1; failedOnce; ++n) {
        SCOPED_TRACE(std::string(mode.name) + ", failing write " + std::to_string(n) +
                     (kind == IoFailure::kQuota ? " (disk full)" : " (permission)"));
        auto base = newMemoryFileSystem();
        ASSERT_TRUE(base->makeFolders("/d").isOk());
        FaultInjectingFileSystem fs(base.get());
        Journal::Opened opened = open(fs);
        Records acknowledged;
        // Armed after `open`, so that creating the journal succeeds and the fault is left for the
        // appends.
        fs.failNthWrite(n, kind);
        failedOnce = false;
        for (int i = 0; i < 4 && !(failedOnce && mode.stopAtFailure); ++i) {
          std::string payload = "record " + std::to_string(i);
          Status appended = opened.journal->append(payload);
          if (appended.isOk()) {
            // If only "record 1" fails and the run goes on, this ends as records 0, 2 and 3; if it
            // stops there, as record 0 alone.
            acknowledged.push_back(payload);
          } else {
            failedOnce = true;
            // `append` returns the error of the write itself, not that of the cut that follows it.
            EXPECT_EQ(classifyIoFailure(appended), kind) << appended.toString();
          }
        }
        if (!mode.stopAtFailure) {
          EXPECT_TRUE(opened.journal->checkInvariants().isOk());
        }
        if (mode.crash) {
          ASSERT_TRUE(fs.crash(*mode.crash).isOk());
        }
        // In the last round the fault has not hit an append and could otherwise strike during the
        // reopening.
        fs.clearFaults();
        opened.journal.reset();

        Journal::Opened reopened = open(fs);
        EXPECT_EQ(reopened.contents.records, acknowledged);
        // A torn tail is allowed here, as a crash may leave part of an unflushed record; damage is
        // not, since it would mean a copy aside.
        EXPECT_NE(reopened.contents.end, JournalEnd::kDamaged) << reopened.contents.problem;
        EXPECT_FALSE(reopened.keptAside);
        ASSERT_TRUE(reopened.journal->append("after").isOk());
        EXPECT_TRUE(reopened.journal->checkInvariants().isOk());
        acknowledged.push_back("after");
        EXPECT_EQ(readJournal(fs, kPath)->records, acknowledged);
      }
    }
  }
}

}  // namespace
}  // namespace velisk::store
