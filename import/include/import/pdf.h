// PDF text rebuilt into a manuscript: the positioned words of each page,
// read in a child process with limits on memory and time, grouped into
// lines, running heads and page numbers dropped, headings and paragraphs
// decided from the body text's size, margins and gaps.
#pragma once

#include <functional>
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
  long memoryBytes = 512L << 20;  // address space the children may add, shared among them
  int cpuSeconds = 5;             // for each child
  int wallMilliseconds = 5000;    // for the whole read
  int readers = 0;                // child processes; 0: one per usable processor for a long file
};

// Messages of the failures (the start of the Status message).
inline constexpr std::string_view kPdfLockedMessage = "PDF is locked with a password";
inline constexpr std::string_view kPdfUnreadableMessage = "PDF could not be read";

struct PdfDocumentInfo {
  std::size_t pages = 0;
  std::string title;  // the document information's Title, UTF-8
};

// Called once for every page, as soon as its items have come, in no fixed
// order of pages (`page` counts from 0 and is below the document's count).
using PdfPageSink = std::function<void(std::size_t page, std::vector<PdfItem> items)>;

// Reads the text items of every page in child processes under `limits`,
// handing each page to `sink` while the others are still being read.
Result<PdfDocumentInfo> readPdfPages(std::string_view bytes, const PdfLimits& limits,
                                     const PdfPageSink& sink);

// The same, every page collected.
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
// Reads the pages (readPdfPages), their lines rebuilt as each page comes,
// then the Markdown.
Result<PdfRead> readPdf(std::string_view bytes, std::string_view frontMatterTitle,
                        const PdfLimits& limits = {});

}  // namespace velisk::import
