// The Markdown and plain-text readers on any bytes: recognition as a text file,
// the preview, the tree, soft breaks and screenplays. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/markdown.h"
#include "import/pipeline.h"
#include "import/plain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadContext context;
  for (std::string_view name : {"fuzz.md", "fuzz.txt"}) {
    ReadResult read = recognizeFile(name, bytes, context);
    if (!read.isOk() || !*read) continue;
    (void)previewImport(**read);
    (void)buildImportTree(**read);
  }
  std::string text = decodeText(bytes);
  (void)unwrapSoftBreaks(text);
  (void)splitFountain(text);
  (void)plainHeadings(plainUnits(text));
  (void)fromMarkdownFiles({{"a.md", text}, {"b", text}});
  return 0;
}
