// libFuzzer target of the DOCX reader. The input is the document part, then,
// after each NUL byte, the styles, numbering, footnotes, endnotes, comments and
// core parts; an input starting "PK" is read as a whole .docx archive instead.
// Any input reads or fails with a message; nothing crashes or recurses deeply.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/docx.h"

namespace {

void exercise(const velisk::import::DocxDocument& document) {
  for (bool bold : {true, false}) {
    const velisk::import::DocxOutline outline = document.outline({.boldAsHeadings = bold});
    if (outline.pageBreakPieces < 1) std::abort();
  }
  (void)document.boldHeadings();
  (void)document.counts();
  (void)document.title();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with("PK")) {
    auto document = velisk::import::readDocx(input);
    if (document.isOk()) exercise(*document);
    return 0;
  }
  velisk::import::DocxParts parts;
  std::optional<std::string>* slots[] = {&parts.document,  &parts.styles,   &parts.numbering,
                                         &parts.footnotes, &parts.endnotes, &parts.comments,
                                         &parts.core};
  std::size_t start = 0;
  for (std::optional<std::string>* slot : slots) {
    if (start > input.size()) break;
    const std::size_t end = std::min(input.find('\0', start), input.size());
    *slot = std::string(input.substr(start, end - start));
    start = end + 1;
  }
  auto document = velisk::import::DocxDocument::read(parts);
  if (document.isOk()) exercise(*document);
  return 0;
}
