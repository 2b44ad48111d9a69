// The chapter preview page: the book style turned into CSS, the chapter's
// blocks into HTML (emphasis, quotes, breaks, note calls and the chapter's notes).
#include "export/preview.h"

#include <cmath>
#include <cstdio>

#include "compile_walk.h"
#include "model/markup.h"

namespace velisk::exporter {
namespace {

using internal::u16;
using internal::u8;

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

std::string familyStack(std::string_view fontId) {
  const ShippedFont* font = findShippedFont(fontId);
  if (!font || font->family.empty()) return "Georgia, \"Times New Roman\", serif";
  std::string generic = font->category == "monospace"    ? "ui-monospace, monospace"
                        : font->category == "sans-serif" ? "system-ui, sans-serif"
                                                         : "Georgia, serif";
  return "\"" + std::string(font->family) + "\", " + generic;
}

std::string blockRule(const ResolvedElement& e, bool withFont) {
  std::string css;
  if (withFont) css += "font-family: " + familyStack(e.font) + "; ";
  css += "font-size: " + number(e.size) + "pt; ";
  if (e.fields.align) css += "text-align: " + *e.fields.align + "; ";
  if (e.fields.bold) css += std::string("font-weight: ") + (*e.fields.bold ? "700" : "400") + "; ";
  if (e.fields.smallCaps && *e.fields.smallCaps) css += "font-variant: small-caps; ";
  return css;
}

// The note calls of a line: "[^id]" becomes a superscript number.
std::string withNoteCalls(std::string_view html, const Chapter& chapter) {
  if (!chapter.notes) return std::string(html);
  std::string out;
  std::size_t at = 0;
  while (true) {
    std::size_t open = html.find("[^", at);
    std::size_t close = open == std::string_view::npos ? open : html.find(']', open);
    if (close == std::string_view::npos) break;
    std::string id(html.substr(open + 2, close - open - 2));
    auto it = chapter.notes->appels.find(id);
    out += html.substr(at, open - at);
    out += it == chapter.notes->appels.end()
               ? std::string(html.substr(open, close - open + 1))
               : "<sup class=\"call\">" + std::to_string(it->second) + "</sup>";
    at = close + 1;
  }
  out += html.substr(at);
  return out;
}

std::string inlineHtml(std::u16string_view line, const Chapter& chapter) {
  std::string html;
  for (const model::StyledRun& run : model::styledRuns(line)) {
    std::string text = escape(u8(run.text));
    html += run.em ? "<em>" + text + "</em>" : text;
  }
  return withNoteCalls(html, chapter);
}

void paragraphHtml(const Block& block, const Chapter& chapter, const std::string& sign,
                   std::string_view language, bool& first, std::string& out) {
  std::u16string_view text = block.text;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    start = end + 1;
    if (internal::isBlank(line) || model::isHeadingLine(line)) continue;
    if (model::isBreakLine(line, 0)) {
      out += "<p class=\"break\">" + escape(sign) + "</p>\n";
      first = true;
      continue;
    }
    if (model::isQuoteLine(line)) {
      std::size_t mark = line.find(u'>');
      out += "<blockquote>" + inlineHtml(line.substr(mark + 2), chapter) + "</blockquote>\n";
      continue;
    }
    std::string cls = first ? "first" : "";
    if (model::isDialogueLine(line, language)) cls += cls.empty() ? "dialogue" : " dialogue";
    if (block.role == "synopsis") cls += cls.empty() ? "synopsis" : " synopsis";
    out +=
        (cls.empty() ? "<p>" : "<p class=\"" + cls + "\">") + inlineHtml(line, chapter) + "</p>\n";
    first = false;
  }
}

}  // namespace

std::string previewCss(const BookStyle& style, const PreviewOptions& options) {
  ResolvedElement chapterTitle = resolveElement(style, "chapterTitle");
  ResolvedElement partTitle = resolveElement(style, "partTitle");
  ResolvedElement sceneTitle = resolveElement(style, "sceneTitle");
  ResolvedElement paragraph = resolveElement(style, "paragraph");
  ResolvedElement first = resolveElement(style, "firstParagraph");
  ResolvedElement sceneBreak = resolveElement(style, "sceneBreak");
  ResolvedElement dialogue = resolveElement(style, "dialogue");
  ResolvedElement emphasis = resolveElement(style, "emphasis");
  ResolvedElement quote = resolveElement(style, "quote");
  ResolvedElement notes = resolveElement(style, "notes");
  std::string css;
  if (options.target != "epub") css += fontFaceRules(style, options.fontUrlPrefix);
  css +=
      "html { background: #fff; color: #111; } body { margin: 0 auto; max-width: 34em; padding: "
      "2em 1.5em; }\n";
  if (options.scale != 1)
    css += "html { font-size: " + number(std::round(options.scale * 100)) + "%; }\n";
  css += "body { font-family: " + familyStack(style.bookFont) +
         "; font-size: " + number(style.size) + "pt; }\n";
  css += "p { margin: 0; line-height: " + number(paragraph.fields.lineHeight.value_or(1.4)) +
         "; text-align: " + paragraph.fields.align.value_or("justify") +
         "; text-indent: " + number(paragraph.fields.indent.value_or(1)) +
         "em; hyphens: " + (paragraph.fields.hyphenate.value_or(true) ? "auto" : "manual") +
         "; }\n";
  if (paragraph.fields.spaceBetween.value_or(false)) css += "p { margin: 0 0 0.8em; }\n";
  css += "p.first { text-indent: " + number(first.fields.indent.value_or(0)) + "em; }\n";
  std::string opening = first.fields.opening.value_or("none");
  if (opening == "smallcaps")
    css += "p.first::first-line { font-variant: small-caps; letter-spacing: 0.03em; }\n";
  if (opening == "dropcap") {
    css +=
        "p.first::first-letter { float: left; font-size: 3.2em; line-height: 0.9; margin: 0.05em "
        "0.08em 0 0; }\n";
  }
  if (dialogue.fields.indent)
    css += "p.dialogue { text-indent: " + number(*dialogue.fields.indent) + "em; }\n";
  css += "p.synopsis { font-style: italic; color: #555; text-indent: 0; margin: 0 0 0.6em; }\n";
  css += "h1.chapter { " + blockRule(chapterTitle, chapterTitle.font != style.bookFont) +
         "margin: 2.5em 0 1.5em; font-weight: " +
         (chapterTitle.fields.bold.value_or(false) ? "700" : "400") + "; line-height: 1.2; }\n";
  css +=
      "h1.chapter .label { display: block; font-size: 0.6em; letter-spacing: 0.05em; "
      "margin-bottom: 0.4em; }\n";
  css +=
      ".lead { " + blockRule(partTitle, partTitle.font != style.bookFont) + "margin: 1.5em 0; }\n";
  css += "h2 { " + blockRule(sceneTitle, sceneTitle.font != style.bookFont) +
         "margin: 1.6em 0 0.6em; font-weight: " +
         (sceneTitle.fields.bold.value_or(false) ? "700" : "400") + "; }\n";
  css += "p.break { text-indent: 0; text-align: " + sceneBreak.fields.align.value_or("center") +
         "; margin: 1em 0; }\n";
  if (emphasis.fields.emphasis == "underline")
    css += "em { font-style: normal; text-decoration: underline; }\n";
  css += "blockquote { margin: 0.8em 0 0.8em " + number(quote.fields.indent.value_or(2)) +
         "em; font-size: " + number(quote.fields.scale.value_or(0.9)) + "em; }\n";
  css += ".notes { margin-top: 2em; border-top: 1px solid #bbb; font-size: " +
         number(notes.fields.scale.value_or(0.85)) +
         "em; } .notes p { text-indent: 0; margin-top: 0.4em; }\n";
  return css;
}

std::string previewBodyHtml(const Chapter& chapter, const BookStyle& style,
                            std::string_view language) {
  std::string sign = resolveElement(style, "sceneBreak").fields.sign.value_or("* * *");
  std::string body;
  for (const std::string& lead : chapter.lead)
    body += "<p class=\"lead\">" + escape(lead) + "</p>\n";
  if (!chapter.hideTitle && (!chapter.title.empty() || chapter.label)) {
    body += "<h1 class=\"chapter\">";
    if (chapter.label) body += "<span class=\"label\">" + escape(*chapter.label) + "</span>";
    body += escape(chapter.title) + "</h1>\n";
  }
  bool first = true;
  for (const Block& block : chapter.blocks) {
    switch (block.kind) {
      case BlockKind::kHeading:
        body += "<h2>" + escape(u8(block.text)) + "</h2>\n";
        first = true;
        break;
      case BlockKind::kSeparator:
        body += "<p class=\"break\">" + escape(sign) + "</p>\n";
        first = true;
        break;
      case BlockKind::kParagraph:
        paragraphHtml(block, chapter, sign, language, first, body);
        break;
    }
  }
  if (chapter.notes && !chapter.notes->textes.empty()) {
    body += "<section class=\"notes\">\n";
    for (std::size_t i = 0; i < chapter.notes->textes.size(); ++i) {
      body += "<p><sup>" + std::to_string(chapter.notes->numbers[i]) + "</sup> " +
              inlineHtml(chapter.notes->textes[i], chapter) + "</p>\n";
    }
    body += "</section>\n";
  }
  return body;
}

std::string previewPageHtml(const Chapter& chapter, const BookStyle& style,
                            std::string_view language, const PreviewOptions& options) {
  std::string body = previewBodyHtml(chapter, style, language);
  return "<!DOCTYPE html>\n<html lang=\"" + escape(language) +
         "\"><head><meta charset=\"utf-8\"><style>\n" + previewCss(style, options) +
         "</style></head><body>\n" + body + "</body></html>\n";
}

std::string markdownText(const std::vector<Block>& blocks) {
  std::string out;
  for (const Block& block : blocks) {
    if (!out.empty()) out += "\n";
    switch (block.kind) {
      case BlockKind::kHeading:
        out += std::string(std::size_t(block.level), '#') + " " + u8(block.text) + "\n";
        break;
      case BlockKind::kSeparator:
      case BlockKind::kParagraph:
        out += u8(block.text) + "\n";
        break;
    }
  }
  return out;
}

}  // namespace velisk::exporter
