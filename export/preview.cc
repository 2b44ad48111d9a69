// The chapter preview page: the chapter as the book pages render it, in the
// book pages' style sheet.
#include "export/preview.h"

#include <cmath>
#include <cstdio>

#include "export/book_pages.h"
#include "export/markdown_writer.h"
#include "export/xml_text.h"

namespace velisk::exporter {
namespace {

std::string number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

}  // namespace

// The book pages' own style sheet (print's, whose families are named, so the
// web fonts show in every target), inside a sheet of paper on screen.
std::string previewCss(const BookStyle& style, const PreviewOptions& options) {
  std::string css;
  if (options.target != "epub") css += fontFaceRules(style, options.fontUrlPrefix);
  css +=
      "html { background: #fff; color: #111; } body { margin: 0 auto; max-width: 34em; padding: "
      "2em 1.5em; }\n";
  if (options.scale != 1)
    css += "html { font-size: " + number(std::round(options.scale * 100)) + "%; }\n";
  css += bookCss(style, "print", {});
  css += "h1.part { margin: 1.5em 0; }\n";
  css +=
      "aside.synopsis p { font-style: italic; color: #555; text-indent: 0; margin: 0 0 0.6em; "
      "}\n";
  css += "a[role=\"doc-noteref\"], aside.footnote a { color: inherit; text-decoration: none; }\n";
  css += "aside.footnote { font-size: " +
         number(resolveElement(style, "notes").fields.scale.value_or(0.85)) +
         "em; } aside.footnote p { text-indent: 0; margin-top: 0.4em; }\n";
  css +=
      "h1 + aside.footnote, p + aside.footnote { margin-top: 2em; border-top: 1px solid #bbb; }\n";
  return css;
}

std::string previewBodyHtml(const Chapter& chapter, const BookStyle& style,
                            std::string_view /*language*/) {
  return renderChapter(chapter, style);
}

std::string previewPageHtml(const Chapter& chapter, const BookStyle& style,
                            std::string_view language, const PreviewOptions& options) {
  std::string body = previewBodyHtml(chapter, style, language);
  return "<!DOCTYPE html>\n<html lang=\"" + xmlAttribute(language) +
         "\"><head><meta charset=\"utf-8\"><style>\n" + previewCss(style, options) +
         "</style></head><body>\n" + body + "</body></html>\n";
}

// The preview shows the very text the Markdown writer puts in the file.
std::string markdownText(const std::vector<Block>& blocks) { return writeMarkdown(blocks); }

}  // namespace velisk::exporter
