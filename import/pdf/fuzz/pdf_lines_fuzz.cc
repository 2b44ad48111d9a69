// Fuzz target: pages of positioned words, made from the input bytes, through
// the lines, running heads, headings and paragraphs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/pdf.h"

// Reads six bytes of position, size, style and text length per word, then up to 15 bytes of text,
// and runs the pages through both line stages. The results are thrown away, so only a crash or a
// sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  std::vector<std::vector<PdfItem>> pages(1);
  std::size_t i = 0;
  while (i + 6 <= size) {
    if (data[i] == 0xFF) pages.emplace_back();
    PdfItem item;
    item.x = data[i + 1] * 2.5;
    item.y = data[i + 2] * 3.0;
    item.width = data[i + 3] * 0.5;
    item.size = 1 + data[i + 4] % 40;
    item.bold = data[i + 5] & 1;
    item.italic = data[i + 5] & 2;
    std::size_t length = data[i + 5] >> 4;
    i += 6;
    // Text is cut at the input's end, whatever length was asked for.
    item.str.assign(reinterpret_cast<const char*>(data + i), std::min(length, size - i));
    i += item.str.size();
    pages.back().push_back(std::move(item));
  }
  std::vector<std::vector<PdfLine>> lines;
  for (const std::vector<PdfItem>& items : pages) lines.push_back(pageLines(items));
  (void)pdfLinesToMarkdown(lines);
  return 0;
}
