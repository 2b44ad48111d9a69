// The chapter renderer and the book style sheet of the book pages.
#include "export/book_pages.h"

#include <cstdio>
#include <set>

#include "export/xml_text.h"
#include "model/markup.h"

namespace velisk::exporter {
namespace {

std::u16string u16(std::string_view text) { return model::utf8ToUtf16(text); }

// An empty line counts as blank, and so does the lone carriage return that is left when text with
// CRLF endings is split at the line feed.
bool isBlankLine(std::u16string_view line) {
  for (char16_t c : line) {
    if (c != u' ' && c != u'\t' && c != u'\r') return false;
  }
  return true;
}

// The views point into the given text, which has to outlive them. The loop runs one step past the
// last character so the final line is stored too: "a" and a line feed give "a" and an empty line,
// and empty text gives one empty line.
std::vector<std::u16string_view> linesOf(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// The record as the data-genere-par-ia attribute (empty when none).
std::string iaAttribute(const Block& block) {
  if (!block.ia) return "";
  // The leading space lets callers append the result straight after the tag name. Escaping turns
  // the quotes inside the JSON into entities, so they do not end the attribute.
  return " data-genere-par-ia=\"" + xmlAttribute(crdt::Value(*block.ia).toJson()) + "\"";
}

// Renders inline text, turning numbered note references into links; the
// first link of a number in the chapter carries its anchor.
class InlineWriter {
 public:
  explicit InlineWriter(const Chapter& chapter) : chapter_(chapter) {}

  // Runs that are empty are passed over, so no hollow em element is written. With notes false, or
  // in a chapter without notes, a reference stays in the text as typed.
  std::string text(std::u16string_view line, bool notes = true) {
    std::string out;
    for (const model::StyledRun& run : model::styledRuns(line)) {
      if (run.text.empty()) continue;
      if (run.em) out += "<em>";
      appendWithNotes(out, run.text, notes && chapter_.notes.has_value());
      if (run.em) out += "</em>";
    }
    return out;
  }

  // Note numbers in order of first use, without repeats. The list is complete once the chapter's
  // text has been rendered, so read it after that.
  const std::vector<int>& referenced() const { return order_; }

 private:
  // The position marks the first character not yet written. In "no.[^a] Then", with a numbered 3,
  // "no." is written, then a link showing 3, and the tail " Then" goes out after the loop.
  void appendWithNotes(std::string& out, std::u16string_view text, bool notes) {
    std::size_t at = 0;
    while (notes) {
      std::size_t open = text.find(u"[^", at);
      std::size_t close = open == std::u16string_view::npos ? open : text.find(u']', open);
      if (close == std::u16string_view::npos) break;
      // The label lies between the two opening characters and the bracket. For "[^12]" at position
      // 0 the bracket is at 4, so the length is 4 - 0 - 2 = 2.
      auto number =
          chapter_.notes->appels.find(model::utf16ToUtf8(text.substr(open + 2, close - open - 2)));
      if (number == chapter_.notes->appels.end()) {
        // A label without a number is not dropped: the text up to and including its closing
        // bracket is written as it stands.
        appendXmlText(out, text.substr(at, close + 1 - at));
      } else {
        appendXmlText(out, text.substr(at, open - at));
        std::string n = std::to_string(number->second);
        out += "<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"#note-" + n + "\"";
        // An id may occur once in a document, so a second reference to the same note gets the link
        // without the anchor. The note's way back therefore leads to the first one.
        if (seen_.insert(number->second).second) {
          out += " id=\"appel-" + n + "\"";
          order_.push_back(number->second);
        }
        out += "><sup>" + n + "</sup></a>";
      }
      at = close + 1;
    }
    appendXmlText(out, text.substr(at));
  }

  const Chapter& chapter_;
  std::set<int> seen_;
  std::vector<int> order_;
};

std::string sceneBreakSign(const BookStyle& style) {
  std::string sign = resolveElement(style, "sceneBreak").fields.sign.value_or("");
  // For a sign of blanks alone, the first erase empties the string and the second then starts at
  // npos + 1, which is 0, so it does nothing.
  sign.erase(0, sign.find_first_not_of(" \t"));
  sign.erase(sign.find_last_not_of(" \t") + 1);
  // The result is markup ready for output: this entity, or the escaped sign. Callers must not
  // escape it again. The no-break space gives the paragraph a line of height.
  if (sign.empty()) return "&#160;";
  std::string out;
  appendXmlText(out, sign);
  return out;
}

const std::string kSepOpen = "<p class=\"sep\">";

// A text paragraph's lines as p elements; a break line in the text ("* * *")
// is a scene break like the one between two scenes, shown with the style's
// sign (one, however many follow each other).
void paragraphBlock(const Block& block, InlineWriter& inline_, const std::string& sign,
                    std::vector<std::string>& out) {
  std::string ia = iaAttribute(block);
  bool synopsis = block.role == "synopsis";
  std::string lines;
  for (std::u16string_view line : linesOf(block.text)) {
    if (isBlankLine(line)) continue;
    // Inside a synopsis a break line is kept as an ordinary paragraph.
    if (!synopsis && model::isBreakLine(line, 0)) {
      // Nothing to part right after a title or another break.
      if (!out.empty() && !out.back().starts_with(kSepOpen) && !out.back().starts_with("<h"))
        out.push_back(kSepOpen + sign + "</p>");
      continue;
    }
    // The record goes on each paragraph of ordinary text, but in a synopsis it sits once on the
    // enclosing aside.
    std::string p = (synopsis ? "<p>" : "<p" + ia + ">") + inline_.text(line) + "</p>";
    if (!synopsis) {
      out.push_back(std::move(p));
    } else {
      lines += p;
    }
  }
  // A synopsis made of blank lines leaves nothing behind, not even an empty aside.
  if (synopsis && !lines.empty())
    out.push_back("<aside class=\"synopsis\"" + ia + ">" + lines + "</aside>");
}

}  // namespace

// The chapter is gathered as a list of finished elements, not one long string, so that later steps
// can look at the last one, merge breaks and take off those at the end. Text is rendered first,
// because the notes to print are known from the references met on the way.
std::string renderChapter(const Chapter& chapter, const BookStyle& style) {
  std::vector<std::string> out;
  // One writer serves titles, headings and paragraphs, so the first use of a note is counted over
  // the whole chapter.
  InlineWriter inline_(chapter);
  for (const std::string& lead : chapter.lead) {
    out.push_back("<h1 class=\"part\">" + inline_.text(u16(lead), false) + "</h1>");
  }
  if (!chapter.title.empty() && !chapter.hideTitle) {
    std::string title = inline_.text(u16(chapter.title));
    if (chapter.label) {
      std::string label;
      // The label is escaped as plain text, whereas the title may carry italics and note links.
      appendXmlText(label, *chapter.label);
      title = "<span class=\"chapter-label\">" + label + "</span><br/>" + title;
    }
    out.push_back("<h1>" + title + "</h1>");
  }
  // Separators at the end would part the text from nothing, so the loop stops before them.
  std::size_t end = chapter.blocks.size();
  while (end > 0 && chapter.blocks[end - 1].kind == BlockKind::kSeparator) --end;
  const std::string sign = sceneBreakSign(style);
  for (std::size_t i = 0; i < end; ++i) {
    const Block& block = chapter.blocks[i];
    if (block.kind == BlockKind::kHeading) {
      // The level is held between 2 and 6, since h1 is kept for part and chapter titles and HTML
      // ends at h6: level 1 gives h2 and level 9 gives h6.
      std::string h = "h" + std::to_string(std::max(2, std::min(block.level, 6)));
      out.push_back("<" + h + ">" + inline_.text(block.text) + "</" + h + ">");
    } else if (block.kind == BlockKind::kSeparator) {
      // The last element may already be a break, from a break line that closed the previous
      // paragraph block, and then the two count as one.
      if (out.empty() || !out.back().starts_with(kSepOpen)) out.push_back(kSepOpen + sign + "</p>");
    } else {
      paragraphBlock(block, inline_, sign, out);
    }
  }
  while (!out.empty() && out.back().starts_with(kSepOpen)) out.pop_back();  // nothing follows
  // Notes come after the trimming of trailing breaks, because an aside at the end of the list
  // would hide those breaks from it.
  if (chapter.notes) {
    for (int number : std::vector<int>(inline_.referenced())) {
      const ChapterNotes& notes = *chapter.notes;
      std::u16string text;
      // The two lists run in parallel, so the shorter one sets the limit. If no entry has the
      // number the text stays empty, yet the aside is still written and the link keeps its target.
      for (std::size_t k = 0; k < notes.numbers.size() && k < notes.textes.size(); ++k) {
        if (notes.numbers[k] == number) text = notes.textes[k];
      }
      std::string n = std::to_string(number);
      InlineWriter noteText(Chapter{});
      // The ids mirror those of appendWithNotes: the reference points to note-n and the note
      // points back to appel-n. Renaming one side breaks the links.
      out.push_back("<aside epub:type=\"footnote\" role=\"doc-footnote\" id=\"note-" + n +
                    "\" class=\"footnote\"><p><a href=\"#appel-" + n + "\">" + n + ".</a> " +
                    noteText.text(text, false) + "</p></aside>");
    }
  }
  std::string html;
  for (const std::string& element : out) html += element + "\n";
  return html;
}

namespace {

// Three decimals at most, without trailing zeros: 1.4 is printed as "1.400" and becomes "1.4",
// while 2 goes from "2.000" through "2." to "2". The point stops the stripping, so 10 stays "10".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string out = text;
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// An unknown font id counts as a serif.
std::string_view genericOf(std::string_view fontId) {
  const ShippedFont* font = findShippedFont(fontId);
  return font ? font->category : "serif";
}

// The family with its fallbacks, as print writes it.
std::string printFamily(std::string_view fontId) {
  const ShippedFont* font = findShippedFont(fontId);
  if (!font || font->family.empty()) return "Georgia, \"Times New Roman\", serif";
  std::string quoted = "\"" + std::string(font->family) + "\"";
  if (font->category == "serif") return quoted + ", Georgia, \"Times New Roman\", serif";
  return quoted + ", " + std::string(font->category);
}

bool isEmbedded(const BookCssOptions& options, std::string_view fontId) {
  const ShippedFont* font = findShippedFont(fontId);
  if (!font || font->family.empty()) return false;
  // Faces are matched by family alone, so one embedded weight is enough.
  for (const EmbeddedFace& face : options.embedded) {
    if (face.family == font->family) return true;
  }
  return false;
}

// An EPUB names a family when its face is embedded, and otherwise falls back to the generic kind,
// written just when it differs from the body's. Print names the font whenever it is not the book
// font. An empty result lets the heading inherit the body's family.
std::string headingFamily(const BookStyle& style, std::string_view target,
                          const BookCssOptions& options, std::string_view fontId) {
  if (target == "epub") {
    if (isEmbedded(options, fontId)) {
      return "font-family: \"" + std::string(findShippedFont(fontId)->family) + "\", " +
             std::string(genericOf(fontId)) + "; ";
    }
    if (genericOf(fontId) != genericOf(style.bookFont)) {
      return "font-family: " + std::string(genericOf(fontId)) + "; ";
    }
    return "";
  }
  return fontId != style.bookFont ? "font-family: " + printFamily(fontId) + "; " : "";
}

// The result is a run of declarations, each ended by a semicolon and a space, so the caller can
// add its margins and close the rule.
std::string headingRule(const BookStyle& style, std::string_view target,
                        const BookCssOptions& options, const ResolvedElement& e) {
  const ElementFields& f = e.fields;
  std::string css;
  if (f.align) css += "text-align: " + *f.align + "; ";
  css += "font-size: " + number(f.scale.value_or(1)) + "em; ";
  // Normal is written out too, because reading programs set headings in bold by default.
  css += std::string("font-weight: ") + (f.bold.value_or(false) ? "bold" : "normal") + "; ";
  css += std::string("font-variant: ") + (f.smallCaps.value_or(false) ? "small-caps" : "normal") +
         "; ";
  css += headingFamily(style, target, options, e.font);
  return css;
}

// A running head as a CSS string: backslashes and quotes escaped, "<" as
// "\3C ", line feeds as spaces.
std::string cssString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '<') {
      // The space ends the hexadecimal escape. Without it, "<a" would become "\3Ca" and be read as
      // one longer code.
      out += "\\3C ";
    } else if (c == '\n' || c == '\r') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string pageRules(const BookCssOptions& options) {
  std::string css = "@page { ";
  if (!options.pageSize.empty()) css += "size: " + options.pageSize + "; ";
  // The order is top, right, bottom, left, so a preset's own value widens the right side alone.
  if (options.preset && options.preset->marginRightCm) {
    css += "margin: 2.2cm " + number(*options.preset->marginRightCm) + "cm 2.2cm 2.2cm;";
  } else {
    css += "margin: 2.2cm;";
  }
  // The running head carries the page number itself, so the number at the foot is left out when
  // there is one.
  if (options.runningHead.empty() && options.preset && options.preset->pageNumbers) {
    css += " @bottom-center { content: counter(page); }";
  }
  if (!options.runningHead.empty()) {
    // The added space is part of the CSS string and keeps the page number from touching the head.
    css += " @top-right { content: " + cssString(options.runningHead + " ") + " counter(page); }";
  }
  css += " }\n";
  // Both places are cleared on the first page, so the rule holds whichever of them is in use.
  if (options.titlePage) {
    css += "@page :first { @top-right { content: none; } @bottom-center { content: none; } }\n";
  }
  return css;
}

}  // namespace

std::string bookCss(const BookStyle& style, std::string_view target,
                    const BookCssOptions& options) {
  const bool epub = target == "epub";
  ResolvedElement P = resolveElement(style, "paragraph");
  ResolvedElement F = resolveElement(style, "firstParagraph");
  ResolvedElement C = resolveElement(style, "chapterTitle");
  ResolvedElement S = resolveElement(style, "sceneTitle");
  ResolvedElement B = resolveElement(style, "sceneBreak");
  ResolvedElement E = resolveElement(style, "emphasis");
  ResolvedElement Q = resolveElement(style, "quote");
  ResolvedElement V = resolveElement(style, "verse");
  std::string css;
  // Page size, margins and running heads are for print; an EPUB gets none of them.
  if (!epub) css += pageRules(options);
  for (const EmbeddedFace& face : options.embedded) {
    css += "@font-face { font-family: \"" + face.family +
           "\"; font-weight: " + std::to_string(face.weight) + "; font-style: normal; src: url(\"" +
           face.path + "\") format(\"truetype\"); }\n";
  }
  // The style's own value, or 1.4, holds unless a print preset sets its spacing.
  double lineHeight = P.fields.lineHeight.value_or(1.4);
  if (!epub && options.preset && options.preset->lineSpacing)
    lineHeight = *options.preset->lineSpacing;
  // For an EPUB the body gets a generic family and no font size, which leaves both to the reader's
  // settings.
  css += "body { font-family: " +
         (epub ? std::string(genericOf(style.bookFont)) : printFamily(style.bookFont)) +
         "; line-height: " + number(lineHeight) + ";" +
         (epub ? "" : " font-size: " + number(style.size) + "pt;") + " }\n";
  // Paragraphs are told apart by a gap or by an indent, not both: with space between, the indent
  // becomes 0 and the bottom margin 1em. That margin has to follow "margin: 0" in the rule, or it
  // would be reset.
  bool spaceBetween = P.fields.spaceBetween.value_or(false);
  bool hyphenate = P.fields.hyphenate.value_or(false);
  std::string hyphens = hyphenate ? "auto" : "manual";
  css += "p { margin: 0; text-indent: " +
         (spaceBetween ? std::string("0") : number(P.fields.indent.value_or(0)) + "em") +
         "; text-align: " + P.fields.align.value_or("left") + "; hyphens: " + hyphens +
         "; -webkit-hyphens: " + hyphens + ";" + (spaceBetween ? " margin-bottom: 1em;" : "") +
         (epub ? "" : " orphans: 2; widows: 2;") + " }\n";
  // The page break is written under its newer and its older property name, for readers that know
  // just one of them.
  css +=
      "h1 { " + headingRule(style, target, options, C) + "margin: 2em 0 1em;" +
      (C.fields.pageBreakBefore.value_or(false) ? " break-before: page; page-break-before: always;"
                                                : "") +
      " }\n";
  // The pseudo-class outranks the plain h1 rule, so a heading that comes first in its parent adds
  // no page break.
  css += "h1:first-child { break-before: auto; page-break-before: auto; }\n";
  css += "h1 .chapter-label { font-size: 0.6em; letter-spacing: 0.04em; }\n";
  css += "h2, h3, h4, h5, h6 { " + headingRule(style, target, options, S) +
         "margin: 1.4em 0 0.6em; }\n";
  // These selectors rely on renderChapter writing its elements as siblings: the paragraph right
  // after a title, one of the first two subheadings or a break takes the first paragraph's indent.
  // They outrank the plain p rule.
  css += "h1 + p, h2 + p, h3 + p, p.sep + p { text-indent: " + number(F.fields.indent.value_or(0)) +
         "em; }\n";
  // A value other than smallcaps or dropcap adds no rule, so the chapter opens like ordinary text.
  std::string opening = F.fields.opening.value_or("none");
  if (opening == "smallcaps") css += "h1 + p::first-line { font-variant: small-caps; }\n";
  if (opening == "dropcap") {
    css +=
        "h1 + p::first-letter { float: left; font-size: 3.1em; line-height: 0.85; margin: 0.05em "
        "0.08em 0 0; }\n";
  }
  // The indent is set to 0 here too, or a centred sign would be pushed to the right by the
  // paragraph indent.
  css += "p.sep { text-align: " + B.fields.align.value_or("center") +
         "; text-indent: 0; margin: 1em 0; }\n";
  // With underlining chosen, the slant that browsers give em by default has to be switched off as
  // well.
  css += E.fields.emphasis.value_or("italic") == "underline"
             ? "em { font-style: normal; text-decoration: underline; }\n"
             : "em { font-style: italic; }\n";
  css += "blockquote { margin: 1em 0 1em " + number(Q.fields.indent.value_or(2)) +
         "em; font-size: " + number(Q.fields.scale.value_or(1)) + "em; }\n";
  // The pre-line value keeps the line breaks of a poem while runs of spaces still collapse.
  css += ".verse { margin-left: " + number(V.fields.indent.value_or(2)) +
         "em; white-space: pre-line; text-indent: 0; }\n";
  return css;
}

}  // namespace velisk::exporter
