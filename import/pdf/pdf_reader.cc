// The PDF reader: the text items of the pages, their lines, the Markdown
// rebuilt from them, and the plain-text chapter lines when no heading is found.
#include "import/markdown.h"
#include "import/pdf.h"
#include "import/pipeline.h"
#include "import/plain.h"

namespace velisk::import {
namespace {

constexpr std::size_t kMinCharactersPerPage = 16;

std::size_t nonBlankBytes(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // Counts code points: every byte that does not continue a UTF-8 sequence.
    if ((c & 0xC0) != 0x80 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++n;
  }
  return n;
}

// A line "\*\*\*text\*\*\*" (an ornament or a bold-italic line) loses its escapes.
std::string unescapedStars(std::string md) {
  constexpr std::string_view kStars = R"(\*\*\*)";
  std::string out;
  out.reserve(md.size());
  std::size_t start = 0;
  while (start < md.size()) {
    std::size_t end = md.find('\n', start);
    if (end == std::string::npos) end = md.size();
    std::string_view line = std::string_view(md).substr(start, end - start);
    if (line.size() >= 2 * kStars.size() && line.starts_with(kStars) && line.ends_with(kStars)) {
      line = line.substr(kStars.size(), line.size() - 2 * kStars.size());
      out += "***";
      out += line;
      out += "***";
    } else {
      out += line;
    }
    if (end < md.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

ImportSource unsupportedPdf(std::string_view title) {
  ImportSource source;
  source.kind = SourceKind::kUnsupported;
  source.name = std::string(title);
  source.format = "pdf";
  return source;
}

ReadResult readPdfFile(const FileInput& input) {
  ReadContext fallback;
  const ReadContext& context = input.context ? *input.context : fallback;
  Result<PdfRead> read = readPdf(input.bytes, context.frontMatterTitle);
  if (!read.isOk()) {
    // A locked file and a cap keep their own message; any other failure asks
    // for the document the PDF was made from.
    std::string message = read.status().message();
    if (message.starts_with(kPdfLockedMessage) || message.starts_with(kTooLargeMessage)) {
      return read.status();
    }
    return std::optional<ImportSource>(unsupportedPdf(input.title));
  }
  if (read->noText) return std::optional<ImportSource>(unsupportedPdf(input.title));
  return std::optional<ImportSource>(structuredSource(input.title, read->md, read->headings, "pdf",
                                                      read->title.value_or(""), context));
}

}  // namespace

namespace {

// The pages' lines as they come, with the count of their non-blank characters.
struct PdfPagesRead {
  std::vector<std::vector<PdfLine>> lines;
  std::size_t characters = 0;

  void add(std::size_t page, std::vector<PdfItem> items) {
    for (const PdfItem& item : items) characters += nonBlankBytes(item.str);
    if (lines.size() <= page) lines.resize(page + 1);
    lines[page] = pageLines(std::move(items));
  }
};

PdfRead markdownOfPages(const PdfPagesRead& read, std::size_t pageCount, std::string_view title,
                        std::string_view frontMatterTitle) {
  PdfRead out;
  out.pages = static_cast<int>(pageCount);
  if (read.characters < kMinCharactersPerPage * pageCount || pageCount == 0) {
    out.noText = true;
    return out;
  }
  PdfMarkdown md = pdfLinesToMarkdown(read.lines);
  PlainMarkdown plain = plainTextToMarkdown(unescapedStars(md.md), frontMatterTitle);
  out.md = std::move(plain.md);
  out.headings = md.headings + plain.headings;
  std::string_view info = trimView(title);
  if (plain.title) {
    out.title = plain.title;
  } else if (!info.empty() && !info.starts_with("about:")) {
    out.title = std::string(info);
  }
  return out;
}

}  // namespace

PdfRead pdfTextToMarkdown(const PdfText& text, std::string_view frontMatterTitle) {
  PdfPagesRead read;
  for (std::size_t p = 0; p < text.pages.size(); ++p) read.add(p, text.pages[p]);
  return markdownOfPages(read, text.pages.size(), text.title, frontMatterTitle);
}

Result<PdfRead> readPdf(std::string_view bytes, std::string_view frontMatterTitle,
                        const PdfLimits& limits) {
  PdfPagesRead read;
  Result<PdfDocumentInfo> info = readPdfPages(
      bytes, limits,
      [&](std::size_t page, std::vector<PdfItem> items) { read.add(page, std::move(items)); });
  if (!info.isOk()) return info.status();
  read.lines.resize(info->pages);
  return markdownOfPages(read, info->pages, info->title, frontMatterTitle);
}

void registerPdfReader(ReaderRegistry& registry) { registry.addExtension("pdf", readPdfFile); }

}  // namespace velisk::import
