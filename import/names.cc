// Titles from file names.
#include "import/names.h"

#include <unicode/unistr.h>

#include <array>
#include <cctype>

#include "import/safe_input.h"

namespace velisk::import {
namespace {

// Entries must be lower case with their dot, as titleFromFileName compares them with the lowered
// end of the name.
constexpr std::array<std::string_view, 18> kTitleExtensions = {
    ".md",  ".markdown", ".txt",  ".fountain", ".docx", ".scriv", ".rtf", ".odt",      ".html",
    ".htm", ".xhtml",    ".epub", ".fdx",      ".yw7",  ".yw6",   ".zip", ".textpack", ".pdf"};

// The cast matters: std::isxdigit is undefined for negative values, which bytes of UTF-8 letters
// can be where char is signed.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Works on the first code point, not the first byte, so an accented letter is raised too.
// U16_LENGTH skips both halves of a surrogate pair, and the head may grow, as "ß" becomes "SS".
std::string upperFirst(const std::string& s) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(s);
  if (text.isEmpty()) return s;
  UChar32 first = text.char32At(0);
  icu::UnicodeString head(first);
  head.toUpper();
  icu::UnicodeString out = head + text.tempSubString(U16_LENGTH(first));
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

}  // namespace

// Maps byte by byte, so the length never changes; titleFromFileName relies on that.
std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string collapseBlanks(std::string_view text) {
  std::string out;
  bool pending = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A blank is only remembered once there is output and written before the next character, so
      // none leads or trails: " a \n b " gives "a b".
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out += c;
  }
  return out;
}

// Both slash kinds cut, whatever the platform. The result is a view into the caller's text, and is
// empty for a path that ends in a slash.
std::string_view baseName(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string extensionOf(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string_view ext = name.substr(dot + 1);
  for (char c : ext) {
    // A dot inside a sentence is no extension: "Ch. 1 draft" gives "".
    if (!std::isalnum(static_cast<unsigned char>(c))) return "";
  }
  return asciiLower(ext);
}

std::string titleFromFileName(std::string_view fileName) {
  std::string name = nfcName(fileName);
  std::string lower = asciiLower(name);
  for (std::string_view ext : kTitleExtensions) {
    if (lower.size() >= ext.size() && lower.ends_with(ext)) {
      name.resize(name.size() - ext.size());
      // Only one extension goes: "a.md.txt" becomes "a.md".
      break;
    }
  }
  std::string joined;
  bool pendingBlank = false;
  for (char c : name) {
    bool blank = c == '-' || c == '_' || std::isspace(static_cast<unsigned char>(c));
    if (blank) {
      pendingBlank = !joined.empty();
      continue;
    }
    if (pendingBlank) joined += ' ';
    pendingBlank = false;
    joined += c;
  }
  // Reached when nothing but an extension, dashes or blanks was there, such as ".md".
  if (joined.empty()) return "Import";
  return upperFirst(joined);
}

std::string stripNotionId(std::string_view name) {
  // 32 hex digits plus at least one character before them.
  if (name.size() < 33) return std::string(name);
  std::string_view tail = name.substr(name.size() - 32);
  for (char c : tail) {
    if (!isHex(c)) return std::string(name);
  }
  std::size_t end = name.size() - 32;
  std::size_t start = end;
  while (start > 0 && std::isspace(static_cast<unsigned char>(name[start - 1]))) --start;
  // Without a blank before the digits they belong to the name, so a name of 40 hex digits is kept
  // whole.
  if (start == end) return std::string(name);
  return std::string(name.substr(0, start));
}

}  // namespace velisk::import
