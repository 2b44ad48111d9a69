// PDF text rebuilt into a manuscript: the positioned words of each page,
// read in a child process with limits on memory and time, grouped into
// lines, running heads and page numbers dropped, headings and paragraphs
// decided from the body text's size, margins and gaps.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::import {

// One piece of text placed on a page; y grows upwards.
struct PdfItem {
  std::string str;
  double x = 0, y = 0, width = 0, size = 0;
  bool bold = false, italic = false;
};

struct PdfRun {
  std::string text;
  bool italic = false, bold = false;
};

struct PdfLine {
  double y = 0, x0 = 0, x1 = 0, size = 0;
  bool bold = false;
  std::vector<PdfRun> runs;
  std::string text;         // trimmed
  bool hyphenated = false;  // ends in a hyphenation
};

// The bold and italic guess from a font name ("ABCDEF+Garamond-BoldItalic").
void styleFromFontName(std::string_view fontName, bool& bold, bool& italic);

std::vector<PdfLine> pageLines(std::vector<PdfItem> items);

struct PdfMarkdown {
  std::string md;
  int headings = 0;
};
PdfMarkdown pdfLinesToMarkdown(const std::vector<std::vector<PdfLine>>& pages);

// What the child process reads of a document.
struct PdfText {
  std::vector<std::vector<PdfItem>> pages;
  std::string title;  // the document information's Title, UTF-8
};

struct PdfLimits {
  long memoryBytes = 512L << 20;  // address space added to the child's own
  int cpuSeconds = 5;
  int wallMilliseconds = 5000;
};

// Messages of the failures (the start of the Status message).
inline constexpr std::string_view kPdfLockedMessage = "PDF is locked with a password";
inline constexpr std::string_view kPdfUnreadableMessage = "PDF could not be read";

// Reads the text items of every page in a child process under `limits`.
Result<PdfText> extractPdfText(std::string_view bytes, const PdfLimits& limits = {});

struct PdfRead {
  bool noText = false;  // fewer than 16 non-blank characters a page
  int pages = 0;
  std::string md;
  int headings = 0;
  std::optional<std::string> title;
};
// Lines, Markdown and the plain-text chapter fallback from the items.
PdfRead pdfTextToMarkdown(const PdfText& text, std::string_view frontMatterTitle);
Result<PdfRead> readPdf(std::string_view bytes, std::string_view frontMatterTitle,
                        const PdfLimits& limits = {});

}  // namespace velisk::import
