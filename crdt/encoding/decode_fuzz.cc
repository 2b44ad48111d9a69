// libFuzzer target of the decoders: any bytes are refused or decode to
// content whose encoding decodes and re-encodes to the same bytes.
// Built with FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION, which skips checksum
// checks so that mutated inputs reach the structure behind them.
#include <cstddef>
#include <cstdint>

#include "encoding.h"

using velisk::Result;
using velisk::crdt::Bytes;
using velisk::crdt::ImportMeta;
using namespace velisk::crdt::encoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Result<ImportMeta> meta = decodeImportMeta(bytes);
  const Result<DecodedUpdates> updates = decodeUpdates(bytes);
  const Result<SnapshotContent> snapshot = decodeSnapshot(bytes);
  if ((updates.isOk() || snapshot.isOk()) && !meta.isOk()) __builtin_trap();
  // Values may hold NaN, so compare encodings rather than contents.
  if (updates.isOk()) {
    const Bytes again = encodeUpdates(updates->changes);
    const Result<DecodedUpdates> back = decodeUpdates(again);
    if (!back.isOk() || encodeUpdates(back->changes) != again) __builtin_trap();
  }
  if (snapshot.isOk()) {
    const Bytes again = encodeSnapshot(*snapshot);
    const Result<SnapshotContent> back = decodeSnapshot(again);
    if (!back.isOk() || encodeSnapshot(*back) != again) __builtin_trap();
  }
  return 0;
}
