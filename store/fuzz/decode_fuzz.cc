// libFuzzer target of the store's decoders: the journal and the local storage
// file. Besides never crashing, whatever decodes must encode back to the same
// bytes (the intact part, for a journal).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/journal.h"
#include "store/local_storage.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

void fuzzJournal(std::string_view bytes) {
  velisk::Result<velisk::store::JournalContents> read = velisk::store::decodeJournal(bytes, "fuzz");
  if (!read.isOk()) return;
  std::string again = velisk::store::encodeJournalHeader(read->base);
  for (const std::string& record : read->records) {
    again += velisk::store::encodeJournalRecord(record);
  }
  check(again == bytes.substr(0, read->intactBytes));
  check((read->end == velisk::store::JournalEnd::kClean) == (read->intactBytes == bytes.size()));
}

void fuzzLocalStorage(std::string_view bytes) {
  velisk::Result<velisk::store::LocalStorageValues> read =
      velisk::store::decodeLocalStorage(bytes, "fuzz");
  if (read.isOk()) check(velisk::store::encodeLocalStorage(*read) == bytes);
}

}  // namespace

// The first byte chooses the decoder; the rest is its input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    fuzzJournal(bytes);
  } else {
    fuzzLocalStorage(bytes);
  }
  return 0;
}
