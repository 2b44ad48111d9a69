// The RTF reader on any bytes: the markup, the loss counts and the standalone
// file through recognition and preview, and the markup made a project
// document's text. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/pipeline.h"
#include "import/rtf.h"
#include "import/scriv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string markup = rtfToMarkdown(bytes);
  int counter = 0;
  (void)scrivDocumentText(markup, markup, {{"a", {markup, true}}, {"b", {"x", false}}}, counter);
  (void)rtfLossCounts(bytes);
  ReadContext context;
  ReadResult read = recognizeFile("fuzz.rtf", bytes, context);
  if (read.isOk() && *read) (void)previewImport(**read);
  return 0;
}
