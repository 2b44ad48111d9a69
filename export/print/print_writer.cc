// The print PDF: chapters rendered by renderChapter, read back as blocks,
// broken into lines by Pango and placed on pages drawn by Cairo.
#include "export/print_writer.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <memory>
#include <set>

#include "export/book_pages.h"
#include "model/markup.h"
#include "print_blocks.h"
#include "print_fonts.h"
#include "print_hyphens.h"

namespace velisk::exporter {
namespace {

using print::PrintBlock;
using print::PrintKind;

constexpr double kPointsPerCm = 72 / 2.54;
constexpr double kMargin = 2.2 * kPointsPerCm;

std::string trimmed(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\n\r");
  if (start == std::string_view::npos) return "";
  return std::string(text.substr(start, text.find_last_not_of(" \t\n\r") + 1 - start));
}

// Plain text as markup, control characters left out.
std::string escapedMarkup(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  }
  gchar* escaped = g_markup_escape_text(clean.data(), static_cast<gssize>(clean.size()));
  std::string out = escaped;
  g_free(escaped);
  return out;
}

// The Pango family list of a font id, as the print style sheet writes it.
std::string familyList(std::string_view fontId) {
  const ShippedFont* font = findShippedFont(fontId);
  if (!font || font->family.empty()) return "Georgia, Times New Roman, serif";
  std::string family(font->family);
  if (font->category == "serif") return family + ", Georgia, Times New Roman, serif";
  return family + ", " + std::string(font->category);
}

// How one kind of block is set.
struct BlockLook {
  std::string family;
  double size = 12;  // points
  bool bold = false;
  bool italic = false;
  bool smallCaps = false;
  std::string align = "left";
  double indent = 0;             // points, first line
  double lineHeight = 1.4;       // times the size
  double before = 0, after = 0;  // points
  double grey = 0;               // 0 black
};

struct PageSetup {
  double width = 0, height = 0;
  double left = kMargin, right = kMargin, top = kMargin, bottom = kMargin;
  std::string runningHead;  // empty: page numbers at the foot
  bool titlePage = false;
};

struct Looks {
  BlockLook text, first, chapter, part, heading, sep, synopsis, note, title, head;
};

Looks looksOf(const BookStyle& style, const Preset& preset) {
  ResolvedElement P = resolveElement(style, "paragraph");
  ResolvedElement F = resolveElement(style, "firstParagraph");
  ResolvedElement C = resolveElement(style, "chapterTitle");
  ResolvedElement S = resolveElement(style, "sceneTitle");
  ResolvedElement B = resolveElement(style, "sceneBreak");
  ResolvedElement N = resolveElement(style, "notes");
  const double size = style.size;
  Looks looks;
  BlockLook& text = looks.text;
  text.family = familyList(style.bookFont);
  text.size = size;
  text.lineHeight = preset.lineSpacing.value_or(P.fields.lineHeight.value_or(1.4));
  text.align = P.fields.align.value_or("left");
  const bool spaceBetween = P.fields.spaceBetween.value_or(false);
  text.indent = spaceBetween ? 0 : P.fields.indent.value_or(0) * size;
  if (spaceBetween) text.after = size;
  looks.first = text;
  looks.first.indent = F.fields.indent.value_or(0) * size;
  auto heading = [&](const ResolvedElement& e, double before, double after) {
    BlockLook h = text;
    h.family = familyList(e.font);
    h.size = size * e.fields.scale.value_or(1);
    h.bold = e.fields.bold.value_or(false);
    h.smallCaps = e.fields.smallCaps.value_or(false);
    h.align = e.fields.align.value_or("left");
    h.indent = 0;
    h.lineHeight = 1.2;
    h.before = before * h.size;
    h.after = after * h.size;
    return h;
  };
  looks.chapter = heading(C, 2, 1);
  looks.part = looks.chapter;
  looks.heading = heading(S, 1.4, 0.6);
  looks.sep = text;
  looks.sep.align = B.fields.align.value_or("center");
  looks.sep.indent = 0;
  looks.sep.before = looks.sep.after = size;
  looks.synopsis = text;
  looks.synopsis.italic = true;
  looks.synopsis.grey = 0.35;
  looks.note = text;
  looks.note.size = size * N.fields.scale.value_or(0.85);
  looks.note.indent = 0;
  looks.note.before = 0.4 * looks.note.size;
  looks.note.lineHeight = std::min(text.lineHeight, 1.4);
  looks.title = looks.chapter;
  looks.title.align = "center";
  looks.title.before = 0;
  looks.head = text;
  looks.head.size = size * 0.85;
  return looks;
}

const BlockLook& lookOf(const Looks& looks, const PrintBlock& block) {
  switch (block.kind) {
    case PrintKind::kPart:
      return looks.part;
    case PrintKind::kChapter:
      return looks.chapter;
    case PrintKind::kHeading:
      return looks.heading;
    case PrintKind::kBreak:
      return looks.sep;
    case PrintKind::kSynopsis:
      return looks.synopsis;
    case PrintKind::kNote:
      return looks.note;
    case PrintKind::kText:
      break;
  }
  return block.first ? looks.first : looks.text;
}

struct LayoutFree {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutFree>;

// Lays pages out and draws them: the current page, the pen's height on it.
class PageWriter {
 public:
  PageWriter(cairo_t* cr, PangoContext* context, const PageSetup& page, const Looks& looks)
      : cr_(cr), context_(context), page_(page), looks_(looks) {}

  double textWidth() const { return page_.width - page_.left - page_.right; }
  int pageNumber() const { return number_; }

  LayoutPtr layout(const BlockLook& look, const std::string& markup, double width) const {
    LayoutPtr layout(pango_layout_new(context_));
    PangoFontDescription* font = pango_font_description_from_string(look.family.c_str());
    pango_font_description_set_absolute_size(font, look.size * PANGO_SCALE);
    pango_font_description_set_weight(font, look.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    if (look.italic) pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
    if (look.smallCaps) pango_font_description_set_variant(font, PANGO_VARIANT_SMALL_CAPS);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_indent(layout.get(), static_cast<int>(look.indent * PANGO_SCALE));
    pango_layout_set_alignment(layout.get(), look.align == "center"  ? PANGO_ALIGN_CENTER
                                             : look.align == "right" ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout.get(), look.align == "justify");
    PangoAttrList* attributes = nullptr;
    char* text = nullptr;
    if (pango_parse_markup(markup.c_str(), -1, 0, &attributes, &text, nullptr, nullptr)) {
      pango_layout_set_text(layout.get(), text, -1);
      pango_layout_set_attributes(layout.get(), attributes);
      pango_attr_list_unref(attributes);
      g_free(text);
    } else {
      pango_layout_set_text(layout.get(), markup.c_str(), -1);
    }
    return layout;
  }

  void newPage() {
    if (started_) cairo_show_page(cr_);
    started_ = true;
    ++number_;
    y_ = page_.top;
    fresh_ = true;
    if (number_ > 1 || !page_.titlePage) drawFolio();
  }

  // The title page: the blocks centred from 30% of the page's height down.
  void titlePage(const std::string& title, const std::vector<std::string>& lines) {
    newPage();
    y_ = page_.top + 0.3 * (page_.height - page_.top - page_.bottom);
    place({PrintKind::kChapter, escapedMarkup(title), false}, looks_.title);
    BlockLook line = looks_.text;
    line.align = "center";
    line.indent = 0;
    for (const std::string& text : lines)
      place({PrintKind::kText, escapedMarkup(text), false}, line);
  }

  void block(const PrintBlock& block, const PrintBlock* next) {
    const BlockLook& look = lookOf(looks_, block);
    bool heading = block.kind == PrintKind::kChapter || block.kind == PrintKind::kPart ||
                   block.kind == PrintKind::kHeading;
    if (heading && next && !fresh_) {
      // A heading keeps its own lines and two of the next block's together.
      const BlockLook& nextLook = lookOf(looks_, *next);
      double need =
          look.before + lineCount(look, block) * advance(look) + look.after + 2 * advance(nextLook);
      if (y_ + need > bottom()) newPage();
    }
    place(block, look);
  }

  // Each chapter opens a page of its own.
  void startChapter() {
    if (number_ == 0 || !fresh_) newPage();
  }

  void finish() {
    if (started_) cairo_show_page(cr_);
  }

 private:
  double bottom() const { return page_.height - page_.bottom; }
  static double advance(const BlockLook& look) { return look.size * look.lineHeight; }
  int lineCount(const BlockLook& look, const PrintBlock& block) const {
    return pango_layout_get_line_count(layout(look, block.markup, textWidth()).get());
  }

  // The block's lines, spread over pages: never one line alone at the foot
  // of a page (orphan) nor at the head of the next (widow).
  void place(const PrintBlock& block, const BlockLook& look) {
    LayoutPtr layout = this->layout(look, block.markup, textWidth());
    if (!fresh_) y_ += look.before;
    const int count = pango_layout_get_line_count(layout.get());
    const double step = advance(look);
    int line = 0;
    while (line < count) {
      int room = static_cast<int>((bottom() - y_ + 0.01) / step);
      int take = print::linesOnThisPage(room, count - line, fresh_);
      for (int i = 0; i < take; ++i) drawLine(layout.get(), line + i, look, step);
      line += take;
      if (line < count) newPage();
    }
    y_ += look.after;
  }

  void drawLine(PangoLayout* layout, int index, const BlockLook& look, double step) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < index; ++i) pango_layout_iter_next_line(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    int baseline = pango_layout_iter_get_baseline(iter);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    double height = logical.height / double(PANGO_SCALE);
    double lineTop = logical.y / double(PANGO_SCALE);
    double ascent = baseline / double(PANGO_SCALE) - lineTop;
    cairo_set_source_rgb(cr_, look.grey, look.grey, look.grey);
    cairo_move_to(cr_, page_.left + logical.x / double(PANGO_SCALE),
                  y_ + (step - height) / 2 + ascent);
    pango_cairo_show_layout_line(cr_, line);
    pango_layout_iter_free(iter);
    y_ += step;
    fresh_ = false;
  }

  // The running head with the page number at the top right, or the page
  // number alone at the foot.
  void drawFolio() {
    const BlockLook& look = looks_.head;
    std::string number = std::to_string(number_);
    bool head = !page_.runningHead.empty();
    std::string text = head ? escapedMarkup(page_.runningHead + " ") + number : number;
    BlockLook folio = look;
    folio.align = head ? "right" : "center";
    folio.indent = 0;
    LayoutPtr layout = this->layout(folio, text, textWidth());
    double baseline = pango_layout_get_baseline(layout.get()) / double(PANGO_SCALE);
    double y = head ? page_.top / 2 : page_.height - page_.bottom / 2 - look.size / 2;
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_move_to(cr_, page_.left, y - baseline / 2);
    pango_cairo_show_layout(cr_, layout.get());
  }

  cairo_t* cr_;
  PangoContext* context_;
  const PageSetup& page_;
  const Looks& looks_;
  double y_ = 0;
  int number_ = 0;
  bool started_ = false;
  bool fresh_ = true;
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string runningHeadOf(const BookIdentity& identity) {
  std::string head;
  for (const std::string& piece : {trimmed(identity.author), shortTitle(identity.title)}) {
    if (piece.empty()) continue;
    if (!head.empty()) head += " / ";
    head += piece;
  }
  return head;
}

PageSetup pageSetup(const CompiledBook& book, const Preset& preset, bool standard) {
  PageSetup page;
  const bool english = book.identity.language.starts_with("en");
  page.width = english ? 612 : 595.276;
  page.height = english ? 792 : 841.89;
  if (preset.marginRightCm) page.right = *preset.marginRightCm * kPointsPerCm;
  if (standard) page.runningHead = runningHeadOf(book.identity);
  page.titlePage = standard && !book.titlePage.empty();
  return page;
}

std::vector<std::string> fontIdsOf(const BookStyle& style) {
  std::set<std::string> ids;
  for (const char* element : {"paragraph", "chapterTitle", "sceneTitle"}) {
    std::string id = resolveElement(style, element).font;
    const ShippedFont* font = findShippedFont(id);
    if (font && !font->family.empty()) ids.insert(id);
  }
  return {ids.begin(), ids.end()};
}

}  // namespace

std::string shortTitle(std::string_view title) {
  std::size_t cut = std::string_view::npos;
  for (std::string_view mark : {":", "—", "–"}) cut = std::min(cut, title.find(mark));
  for (std::size_t i = 1; i + 1 < title.size(); ++i) {
    if (title[i] == '-' && std::isspace(static_cast<unsigned char>(title[i - 1])) &&
        std::isspace(static_cast<unsigned char>(title[i + 1]))) {
      cut = std::min(cut, i);
      break;
    }
  }
  std::string shortened = trimmed(title.substr(0, cut));
  return shortened.empty() ? trimmed(title) : shortened;
}

Result<std::string> writePrintPdf(const model::Project& project, const PrintRequest& request) {
  const Preset* layoutPreset = findPreset(request.presetId);
  if (!layoutPreset) return Status::notFound("unknown preset: " + request.presetId);
  const bool standard = layoutPreset->id == "manuscript-standard-docx";
  CompileRequest compile;
  compile.presetId = "book-epub";
  compile.content = request.content;
  compile.contact = request.contact;
  Result<CompiledBook> compiled = compileBook(project, compile);
  if (!compiled.isOk()) return compiled.status();
  CompiledBook& book = *compiled;
  std::vector<Block> titleBlocks = titlePageBlocks(book.identity, book.words, request.contact);
  book.titlePage = standard ? titleBlocks : std::vector<Block>{};
  std::vector<std::vector<PrintBlock>> chapters;
  for (const Chapter& chapter : book.chapters) {
    if (chapter.title.empty() && chapter.blocks.empty()) continue;
    chapters.push_back(print::printBlocks(renderChapter(chapter, book.style)));
  }
  if (chapters.empty()) return Status::invalidArgument(kPrintEmpty);

  const PageSetup page = pageSetup(book, *layoutPreset, standard);
  Preset lines = *layoutPreset;
  if (standard) lines.lineSpacing = 2;
  const Looks looks = looksOf(book.style, lines);
  print::PrintFonts fonts(fontIdsOf(book.style), request.fonts);
  print::Hyphenator hyphens(book.identity.language);
  const bool hyphenate =
      resolveElement(book.style, "paragraph").fields.hyphenate.value_or(false) && hyphens.active();
  std::string pdf;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(appendBytes, &pdf, page.width, page.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, book.identity.title.c_str());
  if (!trimmed(book.identity.author).empty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR,
                                   book.identity.author.c_str());
  cairo_t* cr = cairo_create(surface);
  PangoContext* context = pango_font_map_create_context(fonts.fontMap());
  pango_context_set_language(context, pango_language_from_string(book.identity.language.c_str()));
  {
    PageWriter writer(cr, context, page, looks);
    if (page.titlePage) {
      std::vector<std::string> titleLines;
      for (const Block& block : book.titlePage) {
        if (block.kind == BlockKind::kParagraph)
          titleLines.push_back(model::utf16ToUtf8(block.text));
      }
      writer.titlePage(book.identity.title, titleLines);
    }
    for (std::vector<PrintBlock>& chapter : chapters) {
      for (PrintBlock& block : chapter) {
        if (hyphenate && (block.kind == PrintKind::kText || block.kind == PrintKind::kSynopsis ||
                          block.kind == PrintKind::kNote))
          block.markup = hyphens.markup(block.markup);
      }
      writer.startChapter();
      for (std::size_t i = 0; i < chapter.size(); ++i)
        writer.block(chapter[i], i + 1 < chapter.size() ? &chapter[i + 1] : nullptr);
    }
    writer.finish();
  }
  g_object_unref(context);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return Status::ioError(std::string("the PDF could not be drawn: ") +
                           cairo_status_to_string(status));
  return pdf;
}

}  // namespace velisk::exporter
