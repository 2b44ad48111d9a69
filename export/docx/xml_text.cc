// XML character data and attribute values, escaped and made legal.
#include "export/xml_text.h"

#include "model/markup.h"

namespace velisk::exporter {
namespace {

// The characters XML 1.0 forbids, and the C1 controls it discourages (HTML
// readers refuse them too).
bool forbiddenInXml(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c < 0xA0) ||
         c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

void appendXmlText(std::string& out, std::u16string_view text, bool attribute) {
  std::u16string safe(text);
  for (char16_t& c : safe) {
    if (forbiddenInXml(c)) c = 0xFFFD;
  }
  // utf16ToUtf8 turns lone surrogates into U+FFFD.
  for (char c : model::utf16ToUtf8(safe)) {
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
        out += attribute ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
  }
}

void appendXmlText(std::string& out, std::string_view utf8, bool attribute) {
  appendXmlText(out, model::utf8ToUtf16(utf8), attribute);
}

std::string xmlAttribute(std::string_view utf8) {
  std::string out;
  appendXmlText(out, utf8, true);
  return out;
}

}  // namespace velisk::exporter
