// The markup readers on any bytes, the first byte choosing the reader: a web
// page, a Final Draft script, an OpenDocument body, a yWriter project, or an
// archive read as an e-book and as an OpenDocument text (small caps, so the
// fuzzer meets them).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/epub.h"
#include "import/fdx.h"
#include "import/html.h"
#include "import/odt.h"
#include "import/safe_input.h"
#include "import/yw7.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      (void)htmlToMarkdown(bytes);
      (void)htmlLossCounts(bytes);
      break;
    case 1:
      (void)fdxToFountain(bytes);
      (void)fdxLossCounts(bytes);
      break;
    case 2:
      (void)odtContentToMarkdown(bytes);
      (void)odtLossCounts(bytes);
      break;
    case 3:
      (void)yw7ToMarkdown(decodeYw7(bytes));
      (void)yw7LossCounts(bytes);
      break;
    default: {
      ZipLimits limits;
      limits.maxEntryBytes = 1 << 20;
      limits.maxTotalBytes = 4 << 20;
      limits.maxEntries = 1000;
      if (auto archive = ZipArchive::open(bytes, limits); archive.isOk()) {
        (void)epubToMarkdown(*archive, "Front matter");
        (void)odtToMarkdown(*archive);
      }
      break;
    }
  }
  return 0;
}
