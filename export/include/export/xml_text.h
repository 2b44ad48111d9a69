// Text and attribute values for the XML every writer produces (DOCX parts,
// EPUB documents): escaped, and with the characters XML 1.0 forbids mapped to
// U+FFFD, so that no content ever makes a file a reader refuses.
#pragma once

#include <string>
#include <string_view>

namespace velisk::exporter {

// Appends `text` (UTF-16, lone surrogates allowed) as UTF-8 XML character data:
// "&", "<" and ">" escaped, '"' too when `attribute`; control characters other
// than tab, line feed and carriage return (C1 included), U+FFFE, U+FFFF and
// lone surrogates become U+FFFD.
void appendXmlText(std::string& out, std::u16string_view text, bool attribute = false);
// The same for UTF-8 input (invalid bytes become U+FFFD).
void appendXmlText(std::string& out, std::string_view utf8, bool attribute = false);

// `text` as an XML attribute value (without the quotes).
std::string xmlAttribute(std::string_view utf8);

}  // namespace velisk::exporter
