// The print's looks and page setup, from the book style and the preset.
#include "print_looks.h"

#include <glib.h>

#include <algorithm>

#include "export/fonts.h"
#include "export/print_writer.h"

namespace velisk::exporter::print {
namespace {

// The Pango family list of a font id, as the print style sheet writes it.
std::string familyList(std::string_view fontId) {
  const ShippedFont* font = findShippedFont(fontId);
  // An unknown font id is treated like a font without a family and gets the plain serif list.
  if (!font || font->family.empty()) return "Georgia, Times New Roman, serif";
  std::string family(font->family);
  // A serif font falls back on named serif faces first; the others go straight to the generic
  // family of their category.
  if (font->category == "serif") return family + ", Georgia, Times New Roman, serif";
  return family + ", " + std::string(font->category);
}

std::string runningHeadOf(const BookIdentity& identity) {
  std::string head;
  for (const std::string& piece : {trimmed(identity.author), shortTitle(identity.title)}) {
    // Empty pieces are skipped together with their slash, so a book without an author shows the
    // short title alone.
    if (piece.empty()) continue;
    if (!head.empty()) head += " / ";
    head += piece;
  }
  return head;
}

}  // namespace

std::string trimmed(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\n\r");
  if (start == std::string_view::npos) return "";
  // For "  ab " the first kept position is 2 and the last is 3, so the length is 3 + 1 - 2 = 2.
  return std::string(text.substr(start, text.find_last_not_of(" \t\n\r") + 1 - start));
}

std::string escapedMarkup(std::string_view text) {
  std::string clean;
  for (char c : text) {
    // Drops control characters, tabs and line feeds included. The cast matters: where char is
    // signed, the bytes of accented letters would be negative and be dropped as well.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  }
  gchar* escaped = g_markup_escape_text(clean.data(), static_cast<gssize>(clean.size()));
  std::string out = escaped;
  g_free(escaped);
  return out;
}

// Body text is settled first and the other looks start as copies of it or of each other, so a
// change to text must come before the copies are made. Lengths are multiples of the book's font
// size or of the block's own size.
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
  // The preset's spacing wins over the book style, and 1.4 is used when neither sets one.
  text.lineHeight = preset.lineSpacing.value_or(P.fields.lineHeight.value_or(1.4));
  text.align = P.fields.align.value_or("left");
  const bool spaceBetween = P.fields.spaceBetween.value_or(false);
  // Paragraphs are told apart by a space or by an indent, not by both: with spaceBetween at size
  // 11 the gap is 11 and the indent 0.
  text.indent = spaceBetween ? 0 : P.fields.indent.value_or(0) * size;
  if (spaceBetween) text.after = size;
  looks.first = text;
  looks.first.indent = F.fields.indent.value_or(0) * size;
  looks.opening = looks.first;
  std::string opening = F.fields.opening.value_or("none");
  // Only these two names are passed on; any other value leaves the opening paragraph with the
  // default.
  if (opening == "smallcaps" || opening == "dropcap") looks.opening.opening = opening;
  auto heading = [&](const ResolvedElement& e, double before, double after) {
    BlockLook h = text;
    h.family = familyList(e.font);
    h.size = size * e.fields.scale.value_or(1);
    h.bold = e.fields.bold.value_or(false);
    h.smallCaps = e.fields.smallCaps.value_or(false);
    h.align = e.fields.align.value_or("left");
    h.indent = 0;
    h.lineHeight = 1.2;
    // The spaces follow the heading's own size. A chapter title of scale 2 in a book of size 11 is
    // 22 high, with 44 before it and 22 after it.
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
  // Notes stay tight in a widely spaced print: with a preset spacing of 2 the text has 2 and the
  // notes 1.4.
  looks.note.lineHeight = std::min(text.lineHeight, 1.4);
  // The title page borrows the chapter title's face; centring the copy leaves the chapters' own
  // alignment alone.
  looks.title = looks.chapter;
  looks.title.align = "center";
  looks.title.before = 0;
  looks.head = text;
  looks.head.size = size * 0.85;
  return looks;
}

// The result is a reference into looks, which must outlive its use.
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
  // Tested before first, because a paragraph right after a title has both flags set and would
  // otherwise lose its special opening.
  if (block.opensChapter) return looks.opening;
  return block.first ? looks.first : looks.text;
}

PageSetup pageSetup(const CompiledBook& book, const Preset& preset, bool standard) {
  PageSetup page;
  page.letter = book.identity.language.starts_with("en");
  // Points at 72 to the inch: 612 by 792 is US Letter, 8.5 by 11 inches, used for languages that
  // begin with "en"; the other size is A4.
  page.width = page.letter ? 612 : 595.276;
  page.height = page.letter ? 792 : 841.89;
  // Without a margin in the preset the default of PageSetup stays.
  if (preset.marginRightCm) page.right = *preset.marginRightCm * kPointsPerCm;
  if (standard) page.runningHead = runningHeadOf(book.identity);
  // A title page needs both the standard layout and something to put on it.
  page.titlePage = standard && !book.titlePage.empty();
  return page;
}

}  // namespace velisk::exporter::print
