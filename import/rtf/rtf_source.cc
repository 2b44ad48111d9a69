// The standalone .rtf file: the RTF reader's paragraphs, trimmed, empty ones
// dropped, with a blank line between them.
#include <string>
#include <string_view>

#include "import/pipeline.h"
#include "import/rtf.h"

namespace velisk::import {
namespace {

// Makes an import source from the bytes of an .rtf file: the decoded text is read twice, once for
// its markup, which paragraphs() tidies, and once for its loss counts.
std::string_view trimmed(std::string_view line) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

std::string paragraphs(std::string_view markup) {
  std::string out;
  while (!markup.empty()) {
    std::size_t feed = markup.find('\n');
    std::string_view line = trimmed(markup.substr(0, feed));
    if (!line.empty()) {
      if (!out.empty()) out += "\n\n";
      out += line;
    }
    // Needed for the last line: npos + 1 wraps to 0, so remove_prefix() would remove nothing and
    // the loop would not end.
    if (feed == std::string_view::npos) break;
    markup.remove_prefix(feed + 1);
  }
  return out;
}

}  // namespace

ReadResult readRtfFile(const FileInput& input) {
  std::string rtf = decodeText(input.bytes);
  ReadContext fallback;
  const ReadContext& context = input.context ? *input.context : fallback;
  ImportSource source = textSource(input.title, paragraphs(rtfToMarkdown(rtf)), "rtf", context);
  // Counted on the RTF itself, because the markup no longer shows where pictures and tables stood.
  source.losses = rtfLossCounts(rtf);
  return std::optional<ImportSource>(std::move(source));
}

void registerRtfReader(ReaderRegistry& registry) { registry.addExtension("rtf", readRtfFile); }

}  // namespace velisk::import
