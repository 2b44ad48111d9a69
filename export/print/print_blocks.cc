// The chapter fragment read back with libxml2 into print blocks.
#include "print_blocks.h"

#include <libxml/parser.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace velisk::exporter::print {
namespace {

// Turns a chapter's XHTML fragment into a flat list of blocks for the page layout. printBlocks
// parses it and hands each top-level element to element, which picks the kind, has markupOf
// rewrite the content for Pango and stores the result. addBlock judges a paragraph by the block
// stored before it, so elements must arrive in document order. linesOnThisPage stands apart and
// only does the arithmetic of splitting a paragraph between pages.
std::string_view name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::string attribute(const xmlNode* node, const char* key) {
  // libxml2 returns a copy that the caller must free. A missing attribute and an empty one both
  // end up as "".
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(key));
  if (!value) return "";
  std::string out = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return out;
}

// The parser has already resolved entities, so "a &amp; b" arrives as "a & b" and must be escaped
// again before Pango parses it.
void appendEscaped(std::string& out, const char* text) {
  for (; *text; ++text) {
    switch (*text) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // A line feed in the source is mere white space, but in Pango markup it would break the
      // line. Only a br element may do that.
      case '\n':
        out += ' ';
        break;
      default:
        out += *text;
    }
  }
}

// The inline content of an element as Pango markup.
std::string markupOf(const xmlNode* parent) {
  std::string out;
  for (const xmlNode* node = parent->children; node; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      appendEscaped(out, reinterpret_cast<const char*>(node->content));
      continue;
    }
    if (node->type != XML_ELEMENT_NODE) continue;
    std::string_view tag = name(node);
    if (tag == "br") {
      out += '\n';
    } else if (tag == "em") {
      out += "<i>" + markupOf(node) + "</i>";
    } else if (tag == "sup") {
      out += "<sup>" + markupOf(node) + "</sup>";
    } else if (tag == "span" && attribute(node, "class") == "chapter-label") {
      // A hair of spacing: wider gaps between the small letters read as
      // spaces to a reader copying the label out of the PDF.
      out += "<span size=\"60%\" letter_spacing=\"200\">" + markupOf(node) + "</span>";
    } else {
      // An element without a Pango counterpart, such as a link, loses its tag and keeps its
      // content.
      out += markupOf(node);
    }
  }
  return out;
}

// The flags are worked out before the new block is stored, while back() is still the previous one.
// A text paragraph after a chapter title gets both flags, after a scene break only the first, and
// after another paragraph neither.
void addBlock(std::vector<PrintBlock>& blocks, PrintKind kind, std::string markup) {
  bool opens = blocks.empty() || blocks.back().kind == PrintKind::kChapter ||
               blocks.back().kind == PrintKind::kHeading ||
               blocks.back().kind == PrintKind::kBreak || blocks.back().kind == PrintKind::kPart;
  bool afterTitle = !blocks.empty() && (blocks.back().kind == PrintKind::kChapter ||
                                        blocks.back().kind == PrintKind::kPart);
  blocks.push_back({kind, std::move(markup), kind == PrintKind::kText && opens,
                    kind == PrintKind::kText && afterTitle});
}

void element(const xmlNode* node, std::vector<PrintBlock>& blocks) {
  std::string_view tag = name(node);
  std::string cls = attribute(node, "class");
  if (tag == "h1") {
    // Elements that match none of these branches are left out, and h2 to h6 all become the same
    // kind of heading.
    addBlock(blocks, cls == "part" ? PrintKind::kPart : PrintKind::kChapter, markupOf(node));
  } else if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '2' && tag[1] <= '6') {
    addBlock(blocks, PrintKind::kHeading, markupOf(node));
  } else if (tag == "p") {
    addBlock(blocks, cls == "sep" ? PrintKind::kBreak : PrintKind::kText, markupOf(node));
  } else if (tag == "aside") {
    PrintKind kind = cls == "footnote" ? PrintKind::kNote : PrintKind::kSynopsis;
    for (const xmlNode* p = node->children; p; p = p->next) {
      // Each child element is a block of its own, so a note of two paragraphs gives two note
      // blocks. They skip addBlock because neither flag applies to them.
      if (p->type == XML_ELEMENT_NODE) blocks.push_back({kind, markupOf(p), false});
    }
  }
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

int linesOnThisPage(int room, int left, bool freshPage) {
  int take = std::min(std::max(room, 0), left);
  if (take == left) return take;
  // Leaving one line over would make a widow, so a line is held back: with room for 5 of 6 lines,
  // 4 stay and 2 move on.
  if (left - take < 2) take = left - 2;
  if (take >= 2) return take;
  // With room for 2 of 3 lines, holding one back leaves a single line here, so the whole paragraph
  // moves to the next page.
  if (!freshPage) return 0;
  // On a fresh page at least one line is taken even when there is no room; returning 0 would let
  // the caller turn pages forever.
  return take >= 1 ? take : std::max(1, std::min(room, left));
}

std::vector<PrintBlock> printBlocks(const std::string& fragment) {
  // XML needs a single root, and the epub prefix must be declared for names that use it.
  const std::string wrapped =
      "<div xmlns:epub=\"http://www.idpf.org/2007/ops\">" + fragment + "</div>";
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), "chapter.xhtml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  std::vector<PrintBlock> blocks;
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root) {
    std::string text;
    // The tags are escaped along with the text, so the fallback is still markup that Pango accepts
    // and shows them literally. An empty fragment does not come here: it parses and gives no
    // blocks.
    appendEscaped(text, fragment.c_str());
    return {{PrintKind::kText, text, true}};
  }
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) element(node, blocks);
  }
  return blocks;
}

}  // namespace velisk::exporter::print
