// A project's file set from any bytes: the input is cut at NUL bytes into
// path, text, path, text, ...; the project is read into a tree and previewed
// through its source; the first piece is also read as a date. Nothing may
// crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "import/pipeline.h"
#include "import/scriv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velisk::import;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  while (true) {
    std::size_t nul = bytes.find('\0');
    pieces.push_back(bytes.substr(0, nul));
    if (nul == std::string_view::npos) break;
    bytes.remove_prefix(nul + 1);
  }
  (void)scrivDateMs(pieces.front());
  (void)scrivDateInName(pieces.front());
  std::vector<ScrivFile> files;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    files.push_back({std::string(pieces[i]), std::string(pieces[i + 1])});
  }
  (void)scrivTree(files);
  if (auto source = scrivSource("Fuzz.scriv", files)) {
    (void)previewImport(*source);
    (void)buildImportTree(*source);
  }
  return 0;
}
