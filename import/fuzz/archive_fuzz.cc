// The archive reader on any bytes: the ZIP layer (small caps, so the fuzzer
// meets them) and recognition of the bytes as an archive file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/pipeline.h"
#include "import/safe_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ZipLimits limits;
  limits.maxEntryBytes = 1 << 20;
  limits.maxTotalBytes = 4 << 20;
  limits.maxEntries = 1000;
  if (auto archive = ZipArchive::open(bytes, limits); archive.isOk()) {
    for (const std::string& name : archiveNames(*archive)) (void)archive->read(name);
    (void)sniffArchive(archive->names());
  }
  ReadContext context;
  (void)recognizeFile("fuzz.zip", bytes, context);
  return 0;
}
