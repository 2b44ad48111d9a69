// FileLocalStorage: values kept across opening, guarded writes under injected
// failures, and guarded reads of damaged files (kept aside, never overwritten).
#include "store/local_storage.h"

#include <gtest/gtest.h>

#include "store/fault_file_system.h"

namespace velisk::store {
namespace {

// Runs the store on the in-memory file system and opens a second store over the same files to see
// what was really saved. The failure tests put a fault-injecting layer between the store and that
// file system, then inspect the lower one directly, so injected faults cannot disturb the checks.
// Damaged files are made by editing the bytes of a valid encoding.
const std::string kPath = "/data/local-storage.vlks";
// The name of a file moved aside carries a date taken from this time, so a fixed value makes the
// names expected below predictable.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1797805800));
using Keys = std::vector<std::string>;

std::unique_ptr<FileLocalStorage> openAt(FileSystem& fs) {
  return FileLocalStorage::open(&fs, kPath, kNow);
}

TEST(LocalStorage, ValuesAreKeptAcrossOpeningAndListedByPrefix) {
  auto fs = newMemoryFileSystem();
  // The explicit length keeps the bytes after the NUL, where a plain C string would end. The 0xff
  // byte is not valid UTF-8, so the value shows that any bytes are stored as they are.
  const std::string binary("Base64 or not: \0\xff \xc3\xa9t\xc3\xa9", 22);
  {
    // This store is destroyed at the end of the block, so the answers of the next one can come
    // only from the file.
    auto storage = openAt(*fs);
    EXPECT_TRUE(storage->loadStatus().isOk());
    EXPECT_EQ(storage->getOr("zv:velisk:lang", "en"), "en");
    ASSERT_TRUE(storage->set("tavlo.box", "default").isOk());
    ASSERT_TRUE(storage->set("tavlo.pending.default", binary).isOk());
    ASSERT_TRUE(storage->set("tavlo.pending.b2", "old").isOk());
    ASSERT_TRUE(storage->set("tavlo.pending.b2", "new").isOk());
    // An empty value is still an entry, so the `remove` below has something to delete.
    ASSERT_TRUE(storage->set("tavlo.pending", "").isOk());
    ASSERT_TRUE(storage->set("zv:velisk:lang", "fr").isOk());
    ASSERT_TRUE(storage->remove("tavlo.pending").isOk());
    ASSERT_TRUE(storage->remove("never.set").isOk());
  }
  auto storage = openAt(*fs);
  EXPECT_TRUE(storage->loadStatus().isOk());
  // "b2" comes before "default" although it was set later: the order is that of the keys, not of
  // insertion.
  EXPECT_EQ(storage->keys("tavlo.pending."), (Keys{"tavlo.pending.b2", "tavlo.pending.default"}));
  EXPECT_EQ(storage->keys(""),
            (Keys{"tavlo.box", "tavlo.pending.b2", "tavlo.pending.default", "zv:velisk:lang"}));
  EXPECT_EQ(storage->get("tavlo.pending.default"), binary);
  EXPECT_EQ(storage->get("tavlo.pending.b2"), "new");
  EXPECT_EQ(storage->getOr("zv:velisk:lang", "en"), "fr");
  EXPECT_EQ(storage->get("tavlo.pending"), std::nullopt);
}

// Every write of every change fails in turn: the change is refused with the
// failure's kind, nothing changes in memory or on disk, and the next change
// goes through.
TEST(LocalStorage, AFailedWriteChangesNothing) {
  struct Change {
    const char* name;
    std::function<Status(LocalStorage&)> apply;
  };
  const Change changes[] = {
      {"add", [](LocalStorage& s) { return s.set("tavlo.wordcounts.default", "{}"); }},
      {"replace", [](LocalStorage& s) { return s.set("tavlo.box", "b2"); }},
      {"remove", [](LocalStorage& s) { return s.remove("tavlo.box"); }},
  };
  for (const Change& change : changes) {
    for (IoFailure kind : {IoFailure::kQuota, IoFailure::kPermission}) {
      bool failed = true;
      // `n` rises until the change succeeds because it needs fewer than `n` writes. Each write is
      // thus failed once without the test knowing how many there are.
      for (int n = 1; failed; ++n) {
        SCOPED_TRACE(std::string(change.name) + ", failing write " + std::to_string(n));
        auto base = newMemoryFileSystem();
        FaultInjectingFileSystem fs(base.get());
        auto storage = openAt(fs);
        ASSERT_TRUE(storage->set("tavlo.box", "default").isOk());
        // Taken after the setup and before any fault, as the content a refused change must leave
        // in place.
        const std::string before = *base->readFile(kPath);

        fs.failNthWrite(n, kind);
        Status status = change.apply(*storage);
        failed = !status.isOk();
        fs.clearFaults();
        if (!failed) break;
        EXPECT_EQ(classifyIoFailure(status), kind) << status.toString();
        EXPECT_EQ(storage->keys(""), Keys{"tavlo.box"});
        EXPECT_EQ(storage->get("tavlo.box"), "default");
        EXPECT_TRUE(storage->checkInvariants().isOk());
        EXPECT_EQ(*base->readFile(kPath), before);
        // The listing also shows that the failed change left no other file behind.
        EXPECT_EQ(*base->listFolder("/data"), Keys{"local-storage.vlks"});
        ASSERT_TRUE(change.apply(*storage).isOk());
        EXPECT_EQ(openAt(*base)->keys(""), storage->keys(""));
      }
    }
  }
}

TEST(LocalStorage, AnUnreadableFileReadsAsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
  // The map sorts "k" before "tavlo.box", so the encoding is 16 + 10 + 24 = 50 bytes and ends with
  // "default" and the four checksum bytes. `good.size() - 5` is therefore byte 45, the final "t"
  // of "default".
  const std::string good = encodeLocalStorage({{"tavlo.box", "default"}, {"k", "v"}});
  auto changed = [&](size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    StatusCode code;
  };
  // The cut file still has 47 bytes, enough to pass the length test, and fails on its checksum;
  // the header alone has 8 and fails on length. The newer version also breaks the checksum, but is
  // reported as unsupported because the version is tested first.
  const Case cases[] = {
      {"flipped value byte", changed(good.size() - 5, 'x'), StatusCode::kCorruption},
      {"flipped checksum", changed(good.size() - 1, '\x01'), StatusCode::kCorruption},
      {"cut short", good.substr(0, good.size() - 3), StatusCode::kCorruption},
      {"header only", good.substr(0, 8), StatusCode::kCorruption},
      {"wrong magic", changed(0, 'X'), StatusCode::kCorruption},
      {"newer version", changed(4, 2), StatusCode::kUnsupportedVersion},
      {"empty", "", StatusCode::kCorruption},
      {"text", "{\"tavlo.box\": \"default\"}", StatusCode::kCorruption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeLocalStorage(c.bytes, kPath).status().code(), c.code);
    auto fs = newMemoryFileSystem();
    ASSERT_TRUE(fs->makeFolders("/data").isOk());
    ASSERT_TRUE(fs->writeFileAtomic(kPath, c.bytes).isOk());

    auto storage = openAt(*fs);
    EXPECT_EQ(storage->loadStatus().code(), c.code) << storage->loadStatus().toString();
    EXPECT_NE(storage->loadStatus().message().find(kPath), std::string::npos);
    EXPECT_TRUE(storage->keys("").empty());
    EXPECT_EQ(storage->getOr("tavlo.box", "none"), "none");
    // Opening alone must not touch the damaged file; only the first write moves it.
    EXPECT_EQ(*fs->readFile(kPath), c.bytes);

    ASSERT_TRUE(storage->set("zv:velisk:lang", "de").isOk());
    EXPECT_EQ(*fs->readFile("/data/local-storage.unreadable-2026-12-20.vlks"), c.bytes);
    // Nothing is salvaged from the damaged file, so the new key stands alone.
    EXPECT_EQ(openAt(*fs)->keys(""), Keys{"zv:velisk:lang"});
  }
}

TEST(LocalStorage, AFileThatCannotBeReadIsReadAgainThenMovedAsideBeforeTheFirstWrite) {
  struct Case {
    const char* name;
    bool stillFailing;  // at the first write
    Keys after;
  };
  const Case cases[] = {
      {"the failure lasts", true, {"tavlo.box"}},
      {"the failure passed", false, {"tavlo.box", "tavlo.pending.default"}},
  };
  const std::string kept = encodeLocalStorage({{"tavlo.pending.default", "unsaved words"}});
  const std::string aside = "/data/local-storage.unreadable-2026-12-20.vlks";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = newMemoryFileSystem();
    ASSERT_TRUE(base->makeFolders("/data").isOk());
    ASSERT_TRUE(base->writeFileAtomic(kPath, kept).isOk());
    FaultInjectingFileSystem fs(base.get());
    // Only reads fail, so the rename and the write of the first change can still go through.
    fs.failReads(IoFailure::kPermission);
    auto storage = openAt(fs);
    EXPECT_EQ(classifyIoFailure(storage->loadStatus()), IoFailure::kPermission);
    EXPECT_EQ(storage->get("tavlo.pending.default"), std::nullopt);

    // Clearing the fault before `set` lets the load inside it succeed, which brings the kept value
    // in beside the new one. Otherwise that load fails again and the file is moved aside.
    if (!c.stillFailing) fs.clearFaults();
    ASSERT_TRUE(storage->set("tavlo.box", "default").isOk());
    fs.clearFaults();
    EXPECT_EQ(storage->keys(""), c.after);
    EXPECT_EQ(openAt(*base)->keys(""), c.after);
    // When the file could be read after all, its values live on in the new file and no copy is set
    // aside.
    EXPECT_EQ(*base->exists(aside), c.stillFailing);
    if (c.stillFailing) {
      EXPECT_EQ(*base->readFile(aside), kept);
    }
  }
}

}  // namespace
}  // namespace velisk::store
