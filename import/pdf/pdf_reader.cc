// The PDF reader: the text items of the pages, their lines, the Markdown
// rebuilt from them, and the plain-text chapter lines when no heading is found.
#include <regex>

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
  static const std::regex stars(R"(^\\\*\\\*\\\*(.*)\\\*\\\*\\\*$)", std::regex::multiline);
  return std::regex_replace(md, stars, "***$1***");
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

PdfRead pdfTextToMarkdown(const PdfText& text, std::string_view frontMatterTitle) {
  PdfRead out;
  out.pages = static_cast<int>(text.pages.size());
  std::size_t characters = 0;
  std::vector<std::vector<PdfLine>> pages;
  for (const std::vector<PdfItem>& items : text.pages) {
    for (const PdfItem& item : items) characters += nonBlankBytes(item.str);
    pages.push_back(pageLines(items));
  }
  if (characters < kMinCharactersPerPage * text.pages.size() || text.pages.empty()) {
    out.noText = true;
    return out;
  }
  PdfMarkdown md = pdfLinesToMarkdown(pages);
  PlainMarkdown plain = plainTextToMarkdown(unescapedStars(md.md), frontMatterTitle);
  out.md = std::move(plain.md);
  out.headings = md.headings + plain.headings;
  std::string_view info = trimView(text.title);
  if (plain.title) {
    out.title = plain.title;
  } else if (!info.empty() && !info.starts_with("about:")) {
    out.title = std::string(info);
  }
  return out;
}

Result<PdfRead> readPdf(std::string_view bytes, std::string_view frontMatterTitle,
                        const PdfLimits& limits) {
  Result<PdfText> text = extractPdfText(bytes, limits);
  if (!text.isOk()) return text.status();
  return pdfTextToMarkdown(*text, frontMatterTitle);
}

void registerPdfReader(ReaderRegistry& registry) { registry.addExtension("pdf", readPdfFile); }

}  // namespace velisk::import
