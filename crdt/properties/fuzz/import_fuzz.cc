// libFuzzer target for Doc::import and Doc::decodeImportMeta: any input must be
// refused cleanly or imported consistently (see import_check.h); anything else
// aborts so that libFuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velisk::crdt::Bytes bytes(data, data + size);
  velisk::Status status = velisk::crdt::checkImportInput(bytes);
  if (!status.isOk()) {
    std::fprintf(stderr, "import property broken: %s\n", status.toString().c_str());
    std::abort();
  }
  return 0;
}
