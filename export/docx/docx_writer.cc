// The Word writer: the body of document.xml from the compiled blocks, then
// the package around it.
#include "export/docx_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "docx_parts.h"
#include "export/xml_text.h"
#include "export/zip_writer.h"
#include "model/markup.h"

namespace velisk::exporter {
namespace {

// 1 January 2000, 00:00: every entry's date, so the same box gives the same bytes.
constexpr ZipStamp kDocxStamp{2000, 1, 1};

// Turns a compiled book into the bytes of a .docx file, and a book style into CSS for a preview of
// it. BodyWriter appends paragraphs to a single XML string, so its calls must come in document
// order: title page, contents, blocks. On the way it collects the comments and notes whether a
// synopsis occurred, and writeDocx reads both only after the last block, since they decide which
// package parts and styles are written. Text reaches the writer as UTF-16 and is split into lines,
// each one becoming a paragraph.
std::vector<std::u16string> splitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// One line of a text paragraph and the comments attached to it.
struct Line {
  std::u16string text;
  // Positions in BodyWriter's comment list, which also serve as the comment ids in the XML.
  std::vector<int> comments;
};

// Whether the note removed as `range` of `text` stood alone on its line: its
// removal then takes the line feed with it.
bool aloneOnItsLine(std::u16string_view text, model::Utf16Range range) {
  // An empty range has no last character; with an end of 0, reading end - 1 would leave the text.
  if (range.end <= range.start) return false;
  // The removed range may hold the line feed after the note or the one before it, so both ends are
  // looked at.
  return text[range.end - 1] == u'\n' || text[range.start] == u'\n';
}

// Counts the line feeds before `position`, so lines number from 0. `position` must not exceed the
// text's length.
std::size_t lineAt(std::u16string_view text, std::size_t position) {
  return static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), u'\n'));
}

// The line (of the text without its notes) a note is attached to: the line it
// stood on; for a note alone on its line, the line before it, or the first
// line when it opened the text (never dropped).
std::size_t attachedLine(std::u16string_view text, std::u16string_view stripped,
                         model::Utf16Range removed, std::size_t removedBefore) {
  // `removed.start` counts in the full text; taking off what earlier notes removed turns it into a
  // position in `stripped`. If 10 units went before, a note at 25 now falls at 15.
  std::size_t at = std::min(stripped.size(), removed.start - removedBefore);
  std::size_t line = lineAt(stripped, at);
  if (!aloneOnItsLine(text, removed)) return line;
  bool atLineStart = at == 0 || stripped[at - 1] == u'\n';
  if (at == 0) return 0;
  return atLineStart && line > 0 ? line - 1 : line;
}

class BodyWriter {
 public:
  // The book is held by reference and must outlive the writer.
  BodyWriter(const CompiledBook& book, bool notesAsComments)
      : book_(book), notesAsComments_(notesAsComments) {}

  void titlePage() {
    for (const Block& block : book_.titlePage) {
      if (block.kind == BlockKind::kHeading) {
        // A title page heading takes the first heading style whatever its level.
        paragraph("Heading1", "", runs(block.text, false));
      } else {
        std::string pPr = block.kind == BlockKind::kSeparator
                              ? "<w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/>"
                              : "<w:ind w:firstLine=\"0\"/>";
        for (const std::u16string& line : splitLines(block.text))
          paragraph("", pPr, runs(line, false));
      }
    }
    // A submission's title page stands alone.
    pageBreak();
  }

  // The contents field, holding its entries already (the headings, labels
  // first): a reader that does not update fields (LibreOffice, a Word that
  // was not asked to) shows them instead of an empty page. Updating the
  // field adds the page numbers.
  void contents(const std::vector<Block>& blocks, const std::vector<HeadingMark>& marks) {
    // The quotation marks are written as &quot; in the field code, which asks for heading levels 1
    // to 3, the same range as the styles TOC1 to TOC3.
    const std::string begin =
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
        "xml:space=\"preserve\"> TOC \\o &quot;1-3&quot; \\h \\z \\u </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    std::vector<std::pair<int, std::string>> entries;  // level, runs
    std::size_t heading = 0;
    for (const Block& block : blocks) {
      if (block.kind != BlockKind::kHeading) continue;
      // Marks are matched to headings by position. If there are fewer marks than headings, the
      // rest are treated as having no label and opening no chapter.
      const HeadingMark mark = heading < marks.size() ? marks[heading] : HeadingMark{};
      ++heading;
      std::string label = mark.label ? textRun(model::utf8ToUtf16(*mark.label + " "), false) : "";
      // Deeper levels are folded into 3, because stylesPart defines no TOC style beyond it.
      entries.emplace_back(std::clamp(block.level, 1, 3), label + runs(block.text, false));
    }
    if (entries.empty()) {
      // With no headings the field is still written, empty, in one paragraph, so that it can be
      // updated later.
      out_ += "<w:p>" + begin + end + "</w:p>";
      return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      open("TOC" + std::to_string(entries[i].first), "");
      // The field spans all the entries: it begins inside the first paragraph and ends inside the
      // last. A single entry holds both.
      if (i == 0) out_ += begin;
      out_ += entries[i].second;
      if (i + 1 == entries.size()) out_ += end;
      out_ += "</w:p>";
    }
  }

  // `marks`: one per heading of `blocks`, in order.
  void blocks(const std::vector<Block>& blocks, const std::vector<HeadingMark>& marks,
              bool breakBeforeChapters, bool breakBeforeFirst) {
    std::size_t heading = 0;
    bool chapterSeen = false;
    for (const Block& block : blocks) {
      if (block.kind == BlockKind::kHeading) {
        HeadingMark mark = heading < marks.size() ? marks[heading] : HeadingMark{};
        ++heading;
        // The first chapter gets a break only with `breakBeforeFirst`. Three chapters without it
        // give two breaks, so the document does not open on an empty page.
        if (mark.opens && breakBeforeChapters && (chapterSeen || breakBeforeFirst)) pageBreak();
        // Set after the test above; set earlier, it would make the first chapter count as already
        // seen.
        chapterSeen = chapterSeen || mark.opens;
        headingBlock(block, mark);
      } else if (block.kind == BlockKind::kSeparator) {
        // separator() takes UTF-8 because the preset's own separator reaches it in that form too.
        separator(model::utf16ToUtf8(block.text));
      } else {
        textBlock(block);
      }
    }
  }

  // Must be called before blocks(): runs() looks up ids here, and a reference whose id is not
  // found stays in the text as typed.
  void setNotes(std::map<std::string, int> appels) { appels_ = std::move(appels); }
  bool synopsis() const { return synopsis_; }
  std::vector<docx::Comment>& comments() { return comments_; }
  const std::string& xml() const { return out_; }

  // The runs of one line: italic runs, footnote references made references
  // when `convertRefs` and the note has a number.
  std::string runs(std::u16string_view line, bool convertRefs) const {
    std::string out;
    for (const model::StyledRun& run : model::styledRuns(line)) {
      if (run.text.empty()) continue;
      std::u16string_view text = run.text;
      std::size_t from = 0;
      while (convertRefs) {
        // Looks for "[^id]" and cuts the run there. In "x[^a]y[^b]z", with only b known as number
        // 2, the search skips past "[^a]", writes "x[^a]y" as text, then reference 2, and goes on
        // with "z".
        std::size_t open = text.find(u"[^", from);
        if (open == std::u16string_view::npos) break;
        std::size_t close = text.find(u']', open + 2);
        if (close == std::u16string_view::npos) break;
        std::string id = model::utf16ToUtf8(text.substr(open + 2, close - open - 2));
        auto number = appels_.find(id);
        if (number == appels_.end()) {
          // Continuing behind the bracket keeps an unknown reference as text and stops the loop
          // from finding it again.
          from = close + 1;
          continue;
        }
        out += textRun(text.substr(0, open), run.em);
        out +=
            "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"" +
            std::to_string(number->second) + "\"/></w:r>";
        text = text.substr(close + 1);
        // `text` now starts behind the reference, so the old search position no longer applies.
        from = 0;
      }
      out += textRun(text, run.em);
    }
    return out;
  }

 private:
  static std::string textRun(std::u16string_view text, bool italic) {
    // Callers may pass empty pieces, for example when a reference opens the line; no empty run is
    // written for them.
    if (text.empty()) return "";
    std::string out = "<w:r>";
    if (italic) out += "<w:rPr><w:i/></w:rPr>";
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      // The loop runs one step past the end so that the last piece is flushed like the others.
      // "a\tb" gives a text, a tab element and a text, and two tabs in a row put no empty text
      // between them.
      if (i < text.size() && text[i] != u'\t') continue;
      if (i > start) {
        out += "<w:t xml:space=\"preserve\">";
        appendXmlText(out, text.substr(start, i - start));
        out += "</w:t>";
      }
      if (i < text.size()) out += "<w:tab/>";
      start = i + 1;
    }
    return out + "</w:r>";
  }

  void pageBreak() { out_ += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"; }

  void separator(const std::string& text) {
    // The zero indent matters because Normal's first-line indent would push the centred text to
    // the right. textRun, unlike runs(), reads no emphasis marks, so asterisks stay as written.
    paragraph("", "<w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/>",
              textRun(model::utf8ToUtf16(text), false));
  }

  // A break line of the text ("* * *") is a scene break like the one between
  // two scenes where the layout marks those; a file made for re-importing,
  // with no separator of its own, keeps the line as written.
  bool isSceneBreak(const Line& line) const {
    // A line that carries comments stays ordinary text, since separator() writes no comment ranges
    // and the comments would lose their place.
    return book_.preset && !book_.preset->sceneSeparator.empty() && line.comments.empty() &&
           model::isBreakLine(line.text, 0);
  }

  // Opens a paragraph; the caller appends its content and closes it.
  void open(std::string_view style, std::string_view pPr) {
    out_ += "<w:p>";
    if (!style.empty() || !pPr.empty()) {
      out_ += "<w:pPr>";
      // The style must come first inside the paragraph properties, so `pPr` should hold only
      // elements that may follow it. It is ready-made XML and is not escaped.
      if (!style.empty()) out_ += "<w:pStyle w:val=\"" + std::string(style) + "\"/>";
      out_ += pPr;
      out_ += "</w:pPr>";
    }
  }

  void paragraph(std::string_view style, std::string_view pPr, const std::string& content) {
    open(style, pPr);
    out_ += content;
    out_ += "</w:p>";
  }

  void headingBlock(const Block& block, const HeadingMark& mark) {
    // stylesPart defines Heading1 to Heading3 only, so a heading of level 5 is written as
    // Heading3.
    int level = std::clamp(block.level, 1, 3);
    std::string style = "Heading" + std::to_string(level);
    if (!mark.label) {
      paragraph(style, "", runs(block.text, false));
      return;
    }
    // Label and title share one paragraph with a line break between them, so Word's outline shows
    // one entry for the chapter and not two.
    std::string content = textRun(model::utf8ToUtf16(*mark.label), false) + "<w:r><w:br/></w:r>";
    paragraph(style, "", content + runs(block.text, true));
  }

  // Splits a block into lines and, when notes become comments, takes the notes out and attaches
  // each to a line. That mode adds to comments_, so calling this twice for one block would double
  // its comments.
  std::vector<Line> linesOf(const Block& block) {
    if (!notesAsComments_) {
      std::vector<Line> lines;
      for (std::u16string& text : splitLines(block.text)) lines.push_back({std::move(text), {}});
      return lines;
    }
    std::u16string_view text = block.text;
    std::u16string stripped = model::stripNotes(text);
    std::vector<Line> lines;
    for (std::u16string& line : splitLines(stripped)) lines.push_back({std::move(line), {}});
    std::vector<model::Utf16Range> removed = model::noteRanges(text);
    std::vector<std::u16string> notes = model::noteTexts(text);
    std::size_t removedBefore = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      std::size_t target = 0;
      // Ranges and texts are paired by position, which makes sense only when their counts agree;
      // otherwise the notes go to the first line and are not lost.
      if (removed.size() == notes.size()) {
        target = attachedLine(text, stripped, removed[i], removedBefore);
        removedBefore += removed[i].end - removed[i].start;
      }
      // splitLines returns at least one line, even for an empty text, so size() - 1 cannot wrap
      // around.
      target = std::min(target, lines.size() - 1);
      // The size before the push is the position the new comment is about to take: with two
      // comments stored, the next gets id 2. The two statements must keep this order.
      lines[target].comments.push_back(static_cast<int>(comments_.size()));
      comments_.push_back({splitLines(notes[i])});
    }
    return lines;
  }

  void textBlock(const Block& block) {
    bool isSynopsis = block.role == "synopsis";
    synopsis_ = synopsis_ || isSynopsis;
    std::vector<Line> lines = linesOf(block);
    bool ia = block.ia.has_value();
    // Bookmark ids start at 100000, far above the comment ids, which count from 0. The number in
    // the bookmark's name counts from 1, so the second such block has id 100001 and a name ending
    // in 2.
    int bookmark = 100000 + iaBlocks_;
    if (ia) ++iaBlocks_;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Inside a synopsis a break line is kept as text in the synopsis style.
      if (!isSynopsis && isSceneBreak(lines[i])) {
        separator(std::string(book_.preset->sceneSeparator));
        continue;
      }
      open(isSynopsis ? "Synopsis" : "", "");
      if (ia && i == 0) {
        out_ += "<w:bookmarkStart w:id=\"" + std::to_string(bookmark) +
                "\" w:name=\"_genere_par_ia_velisk_" + std::to_string(bookmark - 100000 + 1) +
                "\"/>";
      }
      // The ranges open before the line's text and close after it, so a comment covers the whole
      // line. The reference run after each range end is what ties the comment to the text in Word.
      for (int c : lines[i].comments)
        out_ += "<w:commentRangeStart w:id=\"" + std::to_string(c) + "\"/>";
      out_ += runs(lines[i].text, true);
      for (int c : lines[i].comments) {
        std::string id = std::to_string(c);
        out_ += "<w:commentRangeEnd w:id=\"" + id + "\"/><w:r><w:commentReference w:id=\"" + id +
                "\"/></w:r>";
      }
      if (ia && i + 1 == lines.size())
        out_ += "<w:bookmarkEnd w:id=\"" + std::to_string(bookmark) + "\"/>";
      out_ += "</w:p>";
    }
  }

  const CompiledBook& book_;
  bool notesAsComments_;
  std::map<std::string, int> appels_;
  std::vector<docx::Comment> comments_;
  std::string out_;
  bool synopsis_ = false;
  int iaBlocks_ = 0;
};

// Writes the closing section settings. The ids must match documentRelationships, and Word expects
// this order: header and footer references, margins, then titlePg.
std::string sectionProperties(const Preset& preset, const docx::Parts& parts, bool titlePage) {
  std::string out = "<w:sectPr>";
  if (parts.header) {
    out += "<w:headerReference w:type=\"default\" r:id=\"rId9\"/>";
    if (titlePage) out += "<w:headerReference w:type=\"first\" r:id=\"rId13\"/>";
  }
  if (parts.footer) out += "<w:footerReference w:type=\"default\" r:id=\"rId12\"/>";
  // Converts centimetres to twentieths of a point, 1440 to the inch: 5 cm gives 2835. Without a
  // value the margin is one inch like the others.
  long right = preset.marginRightCm ? std::lround(*preset.marginRightCm * 1440 / 2.54) : 1440;
  out += "<w:pgMar w:top=\"1440\" w:right=\"" + std::to_string(right) +
         "\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>";
  // Word uses the "first" header only when titlePg is set; without it the title page would show
  // the running head.
  if (titlePage && parts.header) out += "<w:titlePg/>";
  return out + "</w:sectPr>";
}

std::string trimmedAuthor(std::string author) {
  author.erase(0, author.find_first_not_of(" \t\n"));
  author.erase(author.find_last_not_of(" \t\n") + 1);
  return author;
}

}  // namespace

Result<std::string> writeDocx(const model::Project& project, CompileRequest request,
                              const DocxOptions& options) {
  // Comments are made from the notes in the blocks, so the compiler must be told to keep them.
  // `request` is a copy, so the caller's own stays unchanged.
  if (options.notesAsComments) request.keepAnnotations = true;
  Result<CompiledBook> book = compileBook(project, request);
  if (!book.isOk()) return book.status();
  return writeDocx(project, *book, request, options);
}

Result<std::string> writeDocx(const model::Project& project, const CompiledBook& book,
                              const CompileRequest& request, const DocxOptions& options) {
  // `book.preset` must be set, since it is dereferenced here without a test.
  const Preset& preset = *book.preset;
  const std::string& language = book.identity.language;
  docx::Metrics metrics = docx::metricsFor(book.style, preset, language);

  GatheredFootnotes gathered = gatherFootnotes({book.blocks});
  // The whole book is passed as one chapter, so there is one result to take. It is a reference
  // into `gathered`, which must live as long as `blocks` is used.
  const std::vector<Block>& blocks = gathered.chapters.front();
  ChapterOptions scope;
  scope.from = request.from;
  bool readyMade = !request.selection.empty() || request.content == "plan";
  std::string presentation =
      resolveElement(book.style, "chapterTitle").fields.presentation.value_or("title");
  // The contents and the body share these marks, which keeps the labels in both the same.
  std::vector<HeadingMark> marks =
      headingMarks(project, preset, presentation, language, blocks, scope, readyMade);

  BodyWriter body(book, options.notesAsComments);
  body.setNotes(gathered.appels);
  bool titlePage = preset.titlePage && !book.titlePage.empty();
  if (titlePage) body.titlePage();
  if (preset.includeToc) body.contents(blocks, marks);
  // After a contents page the first chapter needs a break too; otherwise it would start right
  // below the entries.
  body.blocks(blocks, marks, preset.pageBreakBeforeChapter,
              /*breakBeforeFirst=*/preset.includeToc);

  docx::Parts parts;
  parts.header = preset.id == "manuscript-standard-docx";
  parts.footer = preset.pageNumbers;
  parts.footnotes = !gathered.textes.empty();
  // Known only now that all blocks are written. Computed earlier, the flag would be false and the
  // comments part would be left out.
  parts.comments = !body.comments().empty();

  std::string document(docx::kDeclaration);
  document += "<w:document xmlns:w=\"" + std::string(docx::kWordNamespace) + "\"";
  // Only the header and footer references use the r: prefix, so without them the namespace is not
  // declared.
  if (parts.header || parts.footer)
    document += " xmlns:r=\"" + std::string(docx::kRelNamespace) + "\"";
  document += "><w:body>" + body.xml() + sectionProperties(preset, parts, titlePage) +
              "</w:body></w:document>";

  // The entries here and below must match what contentTypes and documentRelationships list for the
  // same `parts`; Word may report a damaged file if a listed part is absent.
  std::vector<ZipEntry> entries = {
      {"[Content_Types].xml", docx::contentTypes(parts)},
      {"_rels/.rels", docx::packageRelationships()},
      {"word/_rels/document.xml.rels", docx::documentRelationships(parts)},
      {"word/document.xml", std::move(document)},
      {"word/styles.xml", docx::stylesPart(metrics, body.synopsis())},
      {"word/fontTable.xml", docx::fontTablePart(metrics)},
      {"docProps/core.xml", docx::corePart(book.identity)},
  };
  if (parts.header) {
    entries.push_back(
        {"word/header1.xml", docx::headerPart(book.identity.author, book.identity.title)});
    entries.push_back({"word/header2.xml", docx::emptyHeaderPart()});
  }
  if (parts.footnotes) {
    std::vector<std::string> noteRuns;
    for (const std::u16string& text : gathered.textes) {
      // The space parts the note's number, which footnotesPart puts in front, from its text.
      std::u16string spaced = u" " + text;
      // References inside a note stay as typed, because Word allows no footnote within a footnote.
      noteRuns.push_back(body.runs(spaced, false));
    }
    entries.push_back({"word/footnotes.xml", docx::footnotesPart(noteRuns)});
  }
  if (parts.footer) entries.push_back({"word/footer1.xml", docx::footerPart()});
  if (parts.comments) {
    std::string author = trimmedAuthor(book.identity.author);
    entries.push_back({"word/comments.xml",
                       docx::commentsPart(body.comments(), author.empty() ? "Velisk" : author)});
  }
  return writeZip(entries, kDocxStamp);
}

namespace {

// Prints three decimals, then drops trailing zeros and a bare point: 1.5 goes from "1.500" to
// "1.5", and 2 from "2.000" through "2." to "2". The point stops the trimming, so the zero in "10"
// is kept.
std::string cssNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string out = text;
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// The quotes allow names with spaces, and the generic family at the end gives the browser
// something close when the font is not installed.
std::string cssFamily(const docx::DocxFont& font) {
  std::string name = "\"" + font.name + "\"";
  if (font.family == "roman") return name + ", Georgia, \"Times New Roman\", serif";
  return name + (font.family == "modern" ? ", monospace" : ", sans-serif");
}

}  // namespace

// Repeats the measures of stylesPart in CSS units, so the two must be changed together: 36pt of
// indent is 720 twentieths, and 18pt type is size 36 in half points. The language passed on
// affects only the locale, which the CSS does not use.
std::string wordPreviewCss(const BookStyle& style, const Preset& preset) {
  docx::Metrics m = docx::metricsFor(style, preset, "en");
  std::string css = "body { font-family: " + cssFamily(m.body) +
                    "; font-size: 12pt; line-height: " + cssNumber(m.lineSpacing) + "; }\n";
  css += "p { margin: 0; text-indent: 36pt; text-align: left; }\n";
  css += "h1 { font-family: " + cssFamily(m.heading1) +
         "; font-size: 18pt; font-weight: bold; margin: 24pt 0 12pt; }\n";
  css += "h2 { font-family: " + cssFamily(m.heading2) +
         "; font-size: 15pt; font-weight: bold; margin: 18pt 0 9pt; }\n";
  // Levels 4 to 6 look like level 3 because the body writer folds deeper headings into it.
  css += "h3, h4, h5, h6 { font-family: " + cssFamily(m.heading2) +
         "; font-size: 13pt; font-weight: bold; margin: 12pt 0 6pt; }\n";
  css += "h1 .chapter-label { font-size: 1em; }\n";
  css += "p.sep { text-align: center; text-indent: 0; }\n";
  css += "em { font-style: italic; }\n";
  return css;
}

}  // namespace velisk::exporter
