// The print's pages: the blocks broken into lines by Pango and placed on
// pages (the layout step), then each page drawn onto a Cairo context (the
// drawing step). A placed run of lines keeps its Pango layout until released;
// a released one is made again from what it was made from.
#include "export/print_pages.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>

#include "export/book_pages.h"
#include "model/markup.h"
#include "print_blocks.h"
#include "print_fonts.h"
#include "print_hyphens.h"
#include "print_looks.h"

namespace velisk::exporter {
namespace {

using print::BlockLook;
using print::Looks;
using print::PageSetup;
using print::PrintBlock;
using print::PrintKind;

using LayoutRef = std::shared_ptr<PangoLayout>;

// How many blocks one call of layOutSome lays out at most.
constexpr std::size_t kBlocksAtATime = 200;

// What a layout is made from, so that one let go of can be made again.
struct LayoutSource {
  const BlockLook* look = nullptr;
  const std::string* markup = nullptr;
  double width = 0;
  double indent = 0;                   // points, first line
  double size = 0;                     // points; 0: the look's
  std::size_t from = 0;                // the bytes of the markup's text the layout starts at
  std::size_t to = std::string::npos;  // and ends at
  std::size_t smallCapsTo = 0;         // small caps over the text's bytes [from, smallCapsTo)
};

// The attributes of [from, to) of a text, moved to start at 0.
PangoAttrList* slicedAttributes(PangoAttrList* all, std::size_t from, std::size_t to) {
  PangoAttrList* out = pango_attr_list_new();
  GSList* attributes = pango_attr_list_get_attributes(all);
  for (GSList* item = attributes; item; item = item->next) {
    auto* attribute = static_cast<PangoAttribute*>(item->data);
    if (attribute->end_index <= from || attribute->start_index >= to) {
      pango_attribute_destroy(attribute);
      continue;
    }
    attribute->start_index =
        static_cast<guint>(std::max<std::size_t>(attribute->start_index, from) - from);
    attribute->end_index =
        static_cast<guint>(std::min<std::size_t>(attribute->end_index, to) - from);
    pango_attr_list_insert(out, attribute);
  }
  g_slist_free(attributes);
  return out;
}

// The text and attributes of Pango markup; markup that does not parse is its text.
std::string parsedMarkup(const std::string& markup, PangoAttrList** attributes) {
  char* text = nullptr;
  if (pango_parse_markup(markup.c_str(), -1, 0, attributes, &text, nullptr, nullptr)) {
    std::string out = text;
    g_free(text);
    return out;
  }
  *attributes = pango_attr_list_new();
  return markup;
}

constexpr std::string_view kSoftHyphen = "\u00AD";

// `markup` without the soft hyphens in the first `limit` bytes of its text
// (tags count for nothing, an entity for one character).
std::string withoutSoftHyphens(const std::string& markup, std::size_t limit = std::string::npos) {
  std::string out;
  std::size_t text = 0;
  for (std::size_t i = 0; i < markup.size();) {
    if (markup[i] == '<' || markup[i] == '&') {
      std::size_t end = markup.find(markup[i] == '<' ? '>' : ';', i);
      end = end == std::string::npos ? markup.size() : end + 1;
      if (markup[i] == '&') ++text;  // &amp; &lt; &gt; &quot; &#39;: one byte each
      out.append(markup, i, end - i);
      i = end;
    } else if (text < limit && markup.compare(i, kSoftHyphen.size(), kSoftHyphen) == 0) {
      i += kSoftHyphen.size();
    } else {
      out += markup[i++];
      ++text;
    }
  }
  return out;
}

LayoutRef makeLayout(PangoContext* context, const LayoutSource& source) {
  const BlockLook& look = *source.look;
  LayoutRef layout(pango_layout_new(context), g_object_unref);
  PangoFontDescription* font = pango_font_description_from_string(look.family.c_str());
  pango_font_description_set_absolute_size(
      font, (source.size > 0 ? source.size : look.size) * PANGO_SCALE);
  pango_font_description_set_weight(font, look.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  if (look.italic) pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
  if (look.smallCaps) pango_font_description_set_variant(font, PANGO_VARIANT_SMALL_CAPS);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_width(layout.get(), static_cast<int>(source.width * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_indent(layout.get(), static_cast<int>(source.indent * PANGO_SCALE));
  pango_layout_set_alignment(layout.get(), look.align == "center"  ? PANGO_ALIGN_CENTER
                                           : look.align == "right" ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT);
  pango_layout_set_justify(layout.get(), look.align == "justify");
  PangoAttrList* all = nullptr;
  std::string text = parsedMarkup(*source.markup, &all);
  const std::size_t to = std::min(source.to, text.size());
  const std::size_t from = std::min(source.from, to);
  PangoAttrList* attributes = slicedAttributes(all, from, to);
  pango_attr_list_unref(all);
  if (source.smallCapsTo > from) {
    PangoAttribute* caps = pango_attr_variant_new(PANGO_VARIANT_SMALL_CAPS);
    caps->start_index = 0;
    caps->end_index = static_cast<guint>(std::min(source.smallCapsTo, to) - from);
    pango_attr_list_insert(attributes, caps);
  }
  pango_layout_set_text(layout.get(), text.data() + from, static_cast<int>(to - from));
  pango_layout_set_attributes(layout.get(), attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

// The byte where line `index` of a layout starts (its text's end past the last).
std::size_t lineStart(PangoLayout* layout, int index) {
  if (index >= pango_layout_get_line_count(layout))
    return std::strlen(pango_layout_get_text(layout));
  return static_cast<std::size_t>(pango_layout_get_line_readonly(layout, index)->start_index);
}

// `markup` keeping only the soft hyphens whose text bytes start at `keep`.
std::string softHyphensKeptAt(const std::string& markup, const std::set<std::size_t>& keep) {
  std::string out;
  std::size_t text = 0;
  for (std::size_t i = 0; i < markup.size();) {
    if (markup[i] == '<' || markup[i] == '&') {
      std::size_t end = markup.find(markup[i] == '<' ? '>' : ';', i);
      end = end == std::string::npos ? markup.size() : end + 1;
      if (markup[i] == '&') ++text;
      out.append(markup, i, end - i);
      i = end;
    } else if (markup.compare(i, kSoftHyphen.size(), kSoftHyphen) == 0) {
      if (keep.contains(text)) out += kSoftHyphen;
      i += kSoftHyphen.size();
      text += kSoftHyphen.size();
    } else {
      out += markup[i++];
      ++text;
    }
  }
  return out;
}

// The text bytes of a layout's soft hyphens that end one of its lines.
std::set<std::size_t> lineEndingSoftHyphens(PangoLayout* layout) {
  std::set<std::size_t> ends;
  const std::string_view text = pango_layout_get_text(layout);
  for (int line = 1; line < pango_layout_get_line_count(layout); ++line) {
    const std::size_t start = lineStart(layout, line);
    if (start >= kSoftHyphen.size() &&
        text.substr(start - kSoftHyphen.size(), kSoftHyphen.size()) == kSoftHyphen)
      ends.insert(start - kSoftHyphen.size());
  }
  return ends;
}

// Lines [first, first + count) of a layout, each in a slot of `step` points
// from `y` down, the layout's left edge at `x`.
void drawLines(cairo_t* cr, PangoLayout* layout, int first, int count, double x, double y,
               double step) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  for (int i = 0; i < first; ++i) pango_layout_iter_next_line(iter);
  for (int i = 0; i < count; ++i) {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const double baseline = pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
    const double height = logical.height / double(PANGO_SCALE);
    const double ascent = baseline - logical.y / double(PANGO_SCALE);
    cairo_move_to(cr, x + logical.x / double(PANGO_SCALE),
                  y + i * step + (step - height) / 2 + ascent);
    pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
    if (!pango_layout_iter_next_line(iter)) break;
  }
  pango_layout_iter_free(iter);
}

// A run of a layout's lines placed on a page, or (count 0) a whole layout
// whose top left is at (x, y): a drop cap.
struct Piece {
  LayoutSource source;
  LayoutRef layout;  // null once let go of
  int first = 0, count = 0;
  double x = 0, y = 0;  // the left edge; the top of the first line's slot
  double step = 0;      // between the lines' slots
  double grey = 0;
};

struct Page {
  std::vector<Piece> pieces;
  int number = 0;
};

std::vector<std::string> fontIdsOf(const BookStyle& style) {
  std::set<std::string> ids;
  for (const char* element : {"paragraph", "chapterTitle", "sceneTitle"}) {
    std::string id = resolveElement(style, element).font;
    const ShippedFont* font = findShippedFont(id);
    if (font && !font->family.empty()) ids.insert(id);
  }
  return {ids.begin(), ids.end()};
}

// Markup whose italics (the text's emphasis; nothing else is <i>) are
// underlined instead.
std::string underlined(std::string markup) {
  for (std::string_view tag : {"<i>", "</i>"}) {
    const std::string to = tag[1] == '/' ? "</u>" : "<u>";
    for (std::size_t at = markup.find(tag); at != std::string::npos; at = markup.find(tag, at))
      markup.replace(at, tag.size(), to);
  }
  return markup;
}

// The bytes of a drop cap at the start of `text`: the opening punctuation
// and the first letter or digit; 0 when the text starts otherwise.
std::size_t dropCapEnd(const std::string& text) {
  const char* p = text.c_str();
  while (*p && g_unichar_ispunct(g_utf8_get_char(p))) p = g_utf8_next_char(p);
  if (!*p || !g_unichar_isalnum(g_utf8_get_char(p))) return 0;
  return static_cast<std::size_t>(g_utf8_next_char(p) - text.c_str());
}

}  // namespace

struct PrintPages::Impl {
  std::string title, author;
  PageSetup page;
  Looks looks;
  BlockLook titleLine, dropCap;
  std::vector<std::vector<PrintBlock>> chapters;
  std::deque<std::string> titleMarkup;  // the title page's, stable in place
  std::deque<std::string> derived;      // blocks' markup changed for their layout, stable too
  std::unique_ptr<print::PrintFonts> fonts;
  PangoContext* context = nullptr;

  std::vector<Page> pages;
  std::size_t released = 0;  // the pages before it hold no layouts
  std::size_t nextChapter = 0;
  std::size_t nextBlock = 0;  // in the chapter being laid out
  bool titleDone = false;
  bool done = false;
  double y = 0;
  bool fresh = true;

  ~Impl() {
    pages.clear();  // the layouts go before their context
    if (context) g_object_unref(context);
  }

  double textWidth() const { return page.width - page.left - page.right; }
  double bottom() const { return page.height - page.bottom; }
  static double advance(const BlockLook& look) { return look.size * look.lineHeight; }
  int room(double step) const { return static_cast<int>((bottom() - y + 0.01) / step); }

  void newPage() {
    pages.push_back({{}, static_cast<int>(pages.size()) + 1});
    y = page.top;
    fresh = true;
  }

  // Each chapter opens a page of its own.
  void startChapter() {
    if (pages.empty() || !fresh) newPage();
  }

  void addLines(const LayoutSource& source, const LayoutRef& layout, int first, int count, double x,
                double step) {
    pages.back().pieces.push_back({source, layout, first, count, x, y, step, source.look->grey});
    y += count * step;
    fresh = false;
  }

  // The end of the first line once it is in small caps: the widest start
  // of the text that, set in small caps, still ends within the first line
  // (small capitals are wider, so the line holds less; found in a few rounds).
  std::size_t smallCapsEnd(LayoutSource source) const {
    auto firstLineEnd = [&](std::size_t capsTo) {
      source.smallCapsTo = capsTo;
      return lineStart(makeLayout(context, source).get(), 1);
    };
    std::size_t end = firstLineEnd(0);
    for (int round = 0; round < 6; ++round) {
      std::size_t now = firstLineEnd(end);
      if (now < end) {
        end = now;  // too wide: fewer words
        continue;
      }
      if (now == end || firstLineEnd(now) < now) break;
      end = now;  // room for more: the words after it too
    }
    return end;
  }

  // The block's lines, spread over pages: never one line alone at the foot
  // of a page (orphan) nor at the head of the next (widow).
  void place(const std::string& markup, const BlockLook& look) {
    if (!fresh) y += look.before;
    if (look.opening == "dropcap" && placeDropCap(markup, look)) {
      y += look.after;
      return;
    }
    LayoutSource source{&look, &markup, textWidth(), look.indent};
    if (look.opening == "smallcaps") {
      // The line in small capitals is not broken inside a word (Pango's
      // hyphen there would read as nothing): its soft hyphens go.
      derived.push_back(withoutSoftHyphens(markup));
      source.markup = &derived.back();
      const std::size_t end = smallCapsEnd(source);
      // Nor is the next word, which might otherwise end the line broken.
      PangoAttrList* attributes = nullptr;
      const std::string text = parsedMarkup(derived.back(), &attributes);
      pango_attr_list_unref(attributes);
      derived.back() = withoutSoftHyphens(markup, text.find(' ', end));
      source.smallCapsTo = end;
    }
    placeLines(source, withoutUnusedSoftHyphens(source), 0, advance(look));
    y += look.after;
  }

  // The layout of `source` with only the soft hyphens that end its lines: an
  // unbroken one is still text in the PDF, and a reader copying or searching
  // the word would get it inside ("af\u00ADter"). Dropping break chances that
  // were not taken leaves the lines as they were; should they differ all the
  // same, the first layout stands.
  LayoutRef withoutUnusedSoftHyphens(LayoutSource& source) {
    LayoutRef layout = makeLayout(context, source);
    const std::string_view text = pango_layout_get_text(layout.get());
    if (text.find(kSoftHyphen) == std::string_view::npos) return layout;
    const std::set<std::size_t> keep = lineEndingSoftHyphens(layout.get());
    LayoutSource trimmed = source;
    derived.push_back(softHyphensKeptAt(*source.markup, keep));
    trimmed.markup = &derived.back();
    LayoutRef again = makeLayout(context, trimmed);
    const int lines = pango_layout_get_line_count(layout.get());
    bool same = pango_layout_get_line_count(again.get()) == lines;
    for (int line = 1; same && line < lines; ++line) {
      const std::size_t start = lineStart(layout.get(), line);
      std::size_t dropped = 0;
      for (std::size_t at = text.find(kSoftHyphen); at < start; at = text.find(kSoftHyphen, at + 1))
        dropped += keep.contains(at) ? 0 : kSoftHyphen.size();
      same = lineStart(again.get(), line) == start - dropped;
    }
    if (!same) return layout;
    source = trimmed;
    return again;
  }

  void placeLines(const LayoutSource& source, const LayoutRef& layout, int line, double step) {
    const int count = pango_layout_get_line_count(layout.get());
    while (line < count) {
      int take = print::linesOnThisPage(room(step), count - line, fresh);
      if (take > 0) addLines(source, layout, line, take, page.left, step);
      line += take;
      if (line < count) newPage();
    }
  }

  // The first letter as a drop cap over the paragraph's first lines, which
  // are set beside it; the lines after them take the whole width. False when
  // the paragraph does not start with a letter.
  bool placeDropCap(const std::string& markup, const BlockLook& look) {
    PangoAttrList* attributes = nullptr;
    const std::string text = parsedMarkup(markup, &attributes);
    pango_attr_list_unref(attributes);
    const std::size_t capEnd = dropCapEnd(text);
    if (capEnd == 0) return false;
    const double step = advance(look);
    // The letter stands from the first line's capitals down to the last
    // spanned line's baseline (capitals are about 0.7 of the size).
    const int spanned = std::max(2, static_cast<int>(std::ceil(2.635 * look.size / step - 0.05)));
    const double capSize = ((spanned - 1) * step + 0.7 * look.size) / 0.7;
    LayoutSource cap{&dropCap, &markup, textWidth(), 0, capSize, 0, capEnd};
    LayoutRef capLayout = makeLayout(context, cap);
    PangoRectangle ink, logical;
    pango_layout_get_extents(capLayout.get(), &ink, &logical);
    const double capWidth = (ink.x + ink.width) / double(PANGO_SCALE) + 0.25 * look.size;
    LayoutSource beside{&look, &markup, textWidth() - capWidth, 0, 0, capEnd};
    LayoutRef besideLayout = makeLayout(context, beside);
    const int besideLines = std::min(spanned, pango_layout_get_line_count(besideLayout.get()));
    LayoutSource below{&look, &markup, textWidth(),
                       0,     0,       capEnd + lineStart(besideLayout.get(), besideLines)};
    LayoutRef belowLayout = makeLayout(context, below);
    const int belowLines =
        below.from >= text.size() ? 0 : pango_layout_get_line_count(belowLayout.get());
    // The letter and the lines beside it stay together, with two lines
    // after them (or the one there is), so none is left alone.
    const int need = spanned + std::min(belowLines, 2);
    if (!fresh && room(step) < need) newPage();
    PangoRectangle line;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(besideLayout.get(), 0), nullptr,
                                  &line);
    const double baselineInSlot =
        (step - line.height / double(PANGO_SCALE)) / 2 - line.y / double(PANGO_SCALE);
    const double capTop = y + (spanned - 1) * step + baselineInSlot -
                          pango_layout_get_baseline(capLayout.get()) / double(PANGO_SCALE);
    pages.back().pieces.push_back({cap, capLayout, 0, 0, page.left, capTop, 0, look.grey});
    const double lineTop = y;
    addLines(beside, besideLayout, 0, besideLines, page.left + capWidth, step);
    y = std::max(y, lineTop + spanned * step);
    if (belowLines > 0) placeLines(below, belowLayout, 0, step);
    return true;
  }

  int lineCount(const BlockLook& look, const std::string& markup) const {
    LayoutSource source{&look, &markup, textWidth(), look.indent};
    return pango_layout_get_line_count(makeLayout(context, source).get());
  }

  void block(const PrintBlock& block, const PrintBlock* next) {
    const BlockLook& look = print::lookOf(looks, block);
    bool heading = block.kind == PrintKind::kChapter || block.kind == PrintKind::kPart ||
                   block.kind == PrintKind::kHeading;
    if (heading && next && !fresh) {
      // A heading keeps its own lines and two of the next block's together.
      const BlockLook& nextLook = print::lookOf(looks, *next);
      double need = look.before + lineCount(look, block.markup) * advance(look) + look.after +
                    2 * advance(nextLook);
      if (y + need > bottom()) newPage();
    }
    place(block.markup, look);
  }

  // The title page: the blocks centred from 30% of the page's height down.
  void layOutTitlePage() {
    newPage();
    y = page.top + 0.3 * (page.height - page.top - page.bottom);
    place(titleMarkup.front(), looks.title);
    for (std::size_t i = 1; i < titleMarkup.size(); ++i) place(titleMarkup[i], titleLine);
  }

  // The next blocks of the current chapter, at most kBlocksAtATime (a long
  // chapter does not hold up the print dialog's window), opening its page
  // first.
  void layOutChapterPart() {
    const std::vector<PrintBlock>& chapter = chapters[nextChapter];
    if (nextBlock == 0) startChapter();
    const std::size_t end = std::min(chapter.size(), nextBlock + kBlocksAtATime);
    for (; nextBlock < end; ++nextBlock)
      block(chapter[nextBlock], nextBlock + 1 < chapter.size() ? &chapter[nextBlock + 1] : nullptr);
    if (nextBlock >= chapter.size()) {
      ++nextChapter;
      nextBlock = 0;
    }
  }

  // The running head with the page number at the top right, or the page
  // number alone at the foot.
  void drawFolio(cairo_t* cr, int number) const {
    const BlockLook& look = looks.head;
    bool head = !page.runningHead.empty();
    std::string text = (head ? print::escapedMarkup(page.runningHead + " ") : std::string()) +
                       std::to_string(number);
    BlockLook folio = look;
    folio.align = head ? "right" : "center";
    LayoutRef layout = makeLayout(context, {&folio, &text, textWidth(), 0});
    double baseline = pango_layout_get_baseline(layout.get()) / double(PANGO_SCALE);
    double y = head ? page.top / 2 : page.height - page.bottom / 2 - look.size / 2;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, page.left, y - baseline / 2);
    pango_cairo_show_layout(cr, layout.get());
  }

  void draw(cairo_t* cr, const Page& shown) const {
    if (shown.number > 1 || !page.titlePage) drawFolio(cr, shown.number);
    for (const Piece& piece : shown.pieces) {
      LayoutRef layout = piece.layout ? piece.layout : makeLayout(context, piece.source);
      cairo_set_source_rgb(cr, piece.grey, piece.grey, piece.grey);
      if (piece.count == 0) {
        cairo_move_to(cr, piece.x, piece.y);
        pango_cairo_show_layout(cr, layout.get());
      } else {
        drawLines(cr, layout.get(), piece.first, piece.count, piece.x, piece.y, piece.step);
      }
    }
  }
};

PrintPages::PrintPages(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PrintPages::~PrintPages() = default;

Result<std::unique_ptr<PrintPages>> PrintPages::prepare(const model::Project& project,
                                                        const PrintRequest& request) {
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
  auto impl = std::make_unique<Impl>();
  for (const Chapter& chapter : book.chapters) {
    if (chapter.title.empty() && chapter.blocks.empty()) continue;
    impl->chapters.push_back(print::printBlocks(renderChapter(chapter, book.style)));
  }
  if (impl->chapters.empty()) return Status::invalidArgument(kPrintEmpty);

  impl->title = book.identity.title;
  impl->author = print::trimmed(book.identity.author);
  impl->page = print::pageSetup(book, *layoutPreset, standard);
  Preset lines = *layoutPreset;
  if (standard) lines.lineSpacing = 2;
  impl->looks = print::looksOf(book.style, lines);
  impl->titleLine = impl->looks.text;
  impl->titleLine.align = "center";
  impl->titleLine.indent = 0;
  impl->dropCap = impl->looks.opening;
  impl->dropCap.opening.clear();
  impl->dropCap.align = "left";
  impl->dropCap.lineHeight = 1;
  if (impl->page.titlePage) {
    impl->titleMarkup.push_back(print::escapedMarkup(book.identity.title));
    for (const Block& block : book.titlePage) {
      if (block.kind == BlockKind::kParagraph)
        impl->titleMarkup.push_back(print::escapedMarkup(model::utf16ToUtf8(block.text)));
    }
  }
  // Emphasis underlined where the style says so, as its style sheet does.
  if (resolveElement(book.style, "emphasis").fields.emphasis.value_or("italic") == "underline") {
    for (std::vector<PrintBlock>& chapter : impl->chapters) {
      for (PrintBlock& block : chapter) block.markup = underlined(block.markup);
    }
  }
  print::Hyphenator hyphens(book.identity.language);
  if (resolveElement(book.style, "paragraph").fields.hyphenate.value_or(false) &&
      hyphens.active()) {
    for (std::vector<PrintBlock>& chapter : impl->chapters) {
      for (PrintBlock& block : chapter) {
        if (block.kind == PrintKind::kText || block.kind == PrintKind::kSynopsis ||
            block.kind == PrintKind::kNote)
          block.markup = hyphens.markup(block.markup);
      }
    }
  }
  impl->fonts = std::make_unique<print::PrintFonts>(fontIdsOf(book.style), request.fonts);
  impl->context = pango_font_map_create_context(impl->fonts->fontMap());
  pango_context_set_language(impl->context,
                             pango_language_from_string(book.identity.language.c_str()));
  // Glyphs stand where the fonts' own advances put them: positions rounded to
  // whole points (the PDF's unit) open uneven gaps between letters, which
  // readers copying text take for spaces ("A ll", "Chap te r").
  pango_context_set_round_glyph_positions(impl->context, FALSE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(impl->context, options);
  cairo_font_options_destroy(options);
  return std::unique_ptr<PrintPages>(new PrintPages(std::move(impl)));
}

const std::string& PrintPages::title() const { return impl_->title; }
const std::string& PrintPages::author() const { return impl_->author; }
double PrintPages::width() const { return impl_->page.width; }
double PrintPages::height() const { return impl_->page.height; }
bool PrintPages::letter() const { return impl_->page.letter; }

bool PrintPages::layOutSome() {
  Impl& s = *impl_;
  if (s.done) return true;
  if (!s.titleDone) {
    s.titleDone = true;
    if (s.page.titlePage && !s.titleMarkup.empty()) {
      s.layOutTitlePage();
      return false;
    }
  }
  if (s.nextChapter < s.chapters.size()) s.layOutChapterPart();
  s.done = s.nextChapter >= s.chapters.size();
  return s.done;
}

int PrintPages::pageCount() const { return static_cast<int>(impl_->pages.size()); }

int PrintPages::finishedPages() const {
  int count = pageCount();
  return impl_->done ? count : std::max(0, count - 1);
}

void PrintPages::drawPage(cairo_t* cr, int index, double width, double height) {
  if (index < 0 || index >= pageCount()) return;
  const double scale = std::min(width / impl_->page.width, height / impl_->page.height);
  cairo_save(cr);
  cairo_translate(cr, (width - impl_->page.width * scale) / 2,
                  (height - impl_->page.height * scale) / 2);
  cairo_scale(cr, scale, scale);
  impl_->draw(cr, impl_->pages[static_cast<std::size_t>(index)]);
  cairo_restore(cr);
}

void PrintPages::release(int index) {
  const std::size_t end = static_cast<std::size_t>(std::clamp(index, 0, pageCount()));
  for (std::size_t& i = impl_->released; i < end; ++i) {
    for (Piece& piece : impl_->pages[i].pieces) piece.layout.reset();
  }
}

}  // namespace velisk::exporter
