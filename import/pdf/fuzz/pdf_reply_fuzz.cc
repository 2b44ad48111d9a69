// Fuzz target: bytes as a PDF reader child's reply, cut into reads at the
// places the input's first bytes choose, shared between two children, through
// the parent's checking and the lines of every page it hands on.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "../pdf_reply.h"
#include "import/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  if (size < 2) return 0;
  std::size_t cut = 1 + data[0] % 61, second = data[1] % 2;
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  PdfPageSink sink = [](std::size_t, std::vector<PdfItem> items) { (void)pageLines(items); };
  PdfReplyCollector collector(1 + second, 1u << 16, sink);
  std::size_t reader = 0;
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, cut);
    bytes.remove_prefix(piece.size());
    if (!collector.take(reader, piece).isOk()) return 0;
    reader = (reader + second) % (1 + second);
  }
  (void)collector.finish();
  return 0;
}
