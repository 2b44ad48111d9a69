// The export panel's preview: one compiled chapter drawn as a small HTML page
// in the book style, and the plain text a Markdown preset would hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/book_style.h"
#include "export/compile.h"

namespace velisk::exporter {

struct PreviewOptions {
  std::string_view target = "print";  // "epub", "print", "docx"
  double scale = 1;                   // the e-reader's text scale (0.85, 1, 1.2, 1.4)
  std::string_view fontUrlPrefix = "/fonts/";
};

// The style sheet of the book style for the preview (web fonts included except
// for the e-reader target).
std::string previewCss(const BookStyle& style, const PreviewOptions& options);

// The body of the page showing `chapter` (what goes inside <body>).
std::string previewBodyHtml(const Chapter& chapter, const BookStyle& style,
                            std::string_view language);

// A whole HTML page showing `chapter` in `style`.
std::string previewPageHtml(const Chapter& chapter, const BookStyle& style,
                            std::string_view language, const PreviewOptions& options = {});

// The blocks as Markdown text: headings with "#" marks, scene texts as they
// stand, separators on their own line, blank lines between.
std::string markdownText(const std::vector<Block>& blocks);

}  // namespace velisk::exporter
