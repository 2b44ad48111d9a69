// Replays the inputs kept in regressions/ (ones the import fuzz target once
// failed on) and a few made here through the checks of the fuzz target.
#include "import_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "replica_set.h"
#include "test_support.h"

namespace velisk::crdt {
namespace {

TEST(ImportFuzz, KeptInputsPass) {
  const std::filesystem::path dir = VELISK_FUZZ_REGRESSIONS;
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no kept inputs";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    VELISK_EXPECT_OK(checkImportInput(bytes));
  }
}

TEST(ImportFuzz, MadeInputsPass) {
  ReplicaSet set(2, 5);
  VELISK_ASSERT_OK(set.run(120));
  VELISK_ASSERT_OK(set.syncAll());
  Doc& doc = set.doc(1);
  Bytes snapshot = doc.exportSnapshot();
  Bytes updates = doc.exportUpdates();
  Bytes flipped = updates;
  flipped[flipped.size() / 3] ^= 0x10;
  const Bytes cases[] = {
      {},
      snapshot,
      updates,
      flipped,
      Bytes(snapshot.begin(), snapshot.end() - 1),
      Bytes(8, 0),
      importBaseSnapshot(),
  };
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(::testing::Message() << bytes.size() << " bytes");
    VELISK_EXPECT_OK(checkImportInput(bytes));
  }
}

}  // namespace
}  // namespace velisk::crdt
