// The RTF reader on any bytes: the markup, the loss counts and the standalone
// file through recognition and preview. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/pipeline.h"
#include "import/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)rtfToMarkdown(bytes);
  (void)rtfLossCounts(bytes);
  ReadContext context;
  ReadResult read = recognizeFile("fuzz.rtf", bytes, context);
  if (read.isOk() && *read) (void)previewImport(**read);
  return 0;
}
