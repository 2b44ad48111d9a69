// The tag tokenizer and the decoding of character references.
#include "import/tags.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "import/safe_input.h"

namespace velisk::import {
namespace {

// Splits markup into text and tag tokens and decodes character references. TagScanner moves one
// cursor, pos_, forward through input_: next() tries text, a kept CDATA section, a construct to
// pass over and a tag, in that order, and a "<" that fits none of them becomes text. Text and
// attributes come out still encoded; attribute() decodes the value it finds, while text needs a
// call of decodeHtmlEntities(). To skip the content of a raw-text element, a caller uses
// skipRawText() right after the opening tag, before it asks for another token.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// The colon is a name character so that a prefixed name such as "w:p" is read whole; readTag()
// cuts the prefix afterwards when asked to.
bool isNameChar(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == ':' || c == '-' || c == '_' || c == '.';
}
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The named references, sorted by name (code-unit order) for a binary search.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 109> kEntities = {{
    {"AElig", 0xC6},    {"Aacute", 0xC1},   {"Acirc", 0xC2},   {"Agrave", 0xC0},
    {"Aring", 0xC5},    {"Atilde", 0xC3},   {"Auml", 0xC4},    {"Ccedil", 0xC7},
    {"Dagger", 0x2021}, {"Eacute", 0xC9},   {"Ecirc", 0xCA},   {"Egrave", 0xC8},
    {"Euml", 0xCB},     {"Iacute", 0xCD},   {"Icirc", 0xCE},   {"Igrave", 0xCC},
    {"Iuml", 0xCF},     {"Ntilde", 0xD1},   {"OElig", 0x152},  {"Oacute", 0xD3},
    {"Ocirc", 0xD4},    {"Ograve", 0xD2},   {"Oslash", 0xD8},  {"Otilde", 0xD5},
    {"Ouml", 0xD6},     {"Scaron", 0x160},  {"Uacute", 0xDA},  {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},   {"Uuml", 0xDC},     {"Yuml", 0x178},   {"aacute", 0xE1},
    {"acirc", 0xE2},    {"aelig", 0xE6},    {"agrave", 0xE0},  {"amp", '&'},
    {"apos", '\''},     {"aring", 0xE5},    {"atilde", 0xE3},  {"auml", 0xE4},
    {"bdquo", 0x201E},  {"bull", 0x2022},   {"ccedil", 0xE7},  {"cent", 0xA2},
    {"copy", 0xA9},     {"dagger", 0x2020}, {"deg", 0xB0},     {"divide", 0xF7},
    {"eacute", 0xE9},   {"ecirc", 0xEA},    {"egrave", 0xE8},  {"emsp", ' '},
    {"ensp", ' '},      {"euml", 0xEB},     {"euro", 0x20AC},  {"frac12", 0xBD},
    {"frac14", 0xBC},   {"frac34", 0xBE},   {"gt", '>'},       {"hellip", 0x2026},
    {"iacute", 0xED},   {"icirc", 0xEE},    {"iexcl", 0xA1},   {"igrave", 0xEC},
    {"iquest", 0xBF},   {"iuml", 0xEF},     {"laquo", 0xAB},   {"ldquo", 0x201C},
    {"lsaquo", 0x2039}, {"lsquo", 0x2018},  {"lt", '<'},       {"mdash", 0x2014},
    {"micro", 0xB5},    {"middot", 0xB7},   {"nbsp", ' '},     {"ndash", 0x2013},
    {"ntilde", 0xF1},   {"oacute", 0xF3},   {"ocirc", 0xF4},   {"oelig", 0x153},
    {"ograve", 0xF2},   {"ordf", 0xAA},     {"ordm", 0xBA},    {"oslash", 0xF8},
    {"otilde", 0xF5},   {"ouml", 0xF6},     {"para", 0xB6},    {"pound", 0xA3},
    {"quot", '"'},      {"raquo", 0xBB},    {"rdquo", 0x201D}, {"reg", 0xAE},
    {"rsaquo", 0x203A}, {"rsquo", 0x2019},  {"sbquo", 0x201A}, {"scaron", 0x161},
    {"sect", 0xA7},     {"shy", 0},         {"szlig", 0xDF},   {"thinsp", ' '},
    {"times", 0xD7},    {"trade", 0x2122},  {"uacute", 0xFA},  {"ucirc", 0xFB},
    {"ugrave", 0xF9},   {"uuml", 0xFC},     {"yacute", 0xFD},  {"yen", 0xA5},
    {"yuml", 0xFF},
}};

// A new entry must go in at its sorted place, upper case before lower, or the search misses it. A
// value of 0 is a known reference that writes nothing ("shy"), unlike no result, which leaves the
// "&" in the text.
std::optional<std::uint32_t> namedEntity(std::string_view name) {
  auto it = std::lower_bound(kEntities.begin(), kEntities.end(), name,
                             [](const auto& e, std::string_view n) { return e.first < n; });
  // lower_bound gives the first name not below the one asked for: "unknown" lands on "uuml", so
  // the names must still be compared.
  if (it == kEntities.end() || it->first != name) return std::nullopt;
  return it->second;
}

// A numeric reference's digits ("233" or "x00E9"); none when not a number.
std::optional<std::uint32_t> numericEntity(std::string_view digits) {
  bool hex = !digits.empty() && digits[0] == 'x';
  if (hex) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int d = isAsciiDigit(c)               ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
    if (d < 0) return std::nullopt;
    // For "xE9" the value is 14, then 14 * 16 + 9 = 233.
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    // Without this cap a long run of digits could wrap around the 64 bits and end as a valid code
    // point.
    if (value > 0x10FFFF) value = 0x110000;  // stays out of range
  }
  return static_cast<std::uint32_t>(value);
}

// A quote at `at` opens an attribute value when "=" comes before it.
bool afterEquals(std::string_view input, std::size_t from, std::size_t at) {
  while (at > from && isSpace(input[at - 1])) --at;
  return at > from && input[at - 1] == '=';
}

}  // namespace

std::string asciiLowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Works in one pass from left to right: decoded text is not read again, so "&amp;lt;" gives "&lt;"
// and not "<".
std::string decodeHtmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    // A reference is at most 32 characters up to its ";".
    // Only the next 32 characters are searched: a text of a million "&"
    // without ";" stays linear.
    std::size_t semi = text.substr(0, std::min(text.size(), amp + 33)).find(';', amp + 1);
    if (semi == std::string_view::npos) {
      out += '&';
      i = amp + 1;
      continue;
    }
    std::string_view body = text.substr(amp + 1, semi - amp - 1);
    std::optional<std::uint32_t> cp;
    bool numeric = !body.empty() && body[0] == '#';
    if (numeric) {
      cp = numericEntity(body.substr(1));
      // A bad number counts as 0 and vanishes whole, where an unknown name stays as written.
      // Surrogates are included because they have no valid UTF-8 form.
      if (!cp || *cp == 0 || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) cp = 0;
      if (*cp == 160) cp = ' ';
    } else {
      cp = namedEntity(body);
    }
    if (!cp) {
      out += '&';
      // Only the "&" is passed, not the text up to the ";": in "& b &lt;" the body " b &lt" is
      // unknown, yet the second "&" is still found and decoded.
      i = amp + 1;
      continue;
    }
    if (*cp != 0) appendUtf8(out, *cp);
    i = semi + 1;
  }
  return out;
}

TagScanner::TagScanner(std::string_view input, bool stripPrefix)
    : input_(input), stripPrefix_(stripPrefix) {}

// At "<!" or "<?": passes over a comment, CDATA section, declaration or
// instruction. False when the "<" starts none of them.
bool TagScanner::passOver() {
  std::string_view rest = input_.substr(pos_);
  auto skipTo = [&](std::string_view end) {
    std::size_t at = input_.find(end, pos_);
    pos_ = at == std::string_view::npos ? input_.size() : at + end.size();
  };
  // The longer openers come first: taken as a plain "<!", the comment "<!-- <p> -->" would end at
  // the ">" of its "<p>".
  if (rest.starts_with("<!--")) {
    pos_ += 4;
    skipTo("-->");
  } else if (rest.starts_with("<![CDATA[")) {
    pos_ += 9;
    skipTo("]]>");
  } else if (rest.starts_with("<!")) {
    skipTo(">");
  } else if (rest.starts_with("<?")) {
    skipTo("?>");
  } else {
    return false;
  }
  return true;
}

// At "<" that starts a tag: reads it into `token`.
bool TagScanner::readTag(Token& token) {
  std::size_t i = pos_ + 1;
  bool closing = i < input_.size() && input_[i] == '/';
  if (closing) ++i;
  // Returning here leaves both pos_ and the token untouched, so next() can still give the "<" of
  // "a < b" as text.
  if (i >= input_.size() || !isAsciiLetter(input_[i])) return false;
  std::size_t nameStart = i;
  while (i < input_.size() && isNameChar(input_[i])) ++i;
  std::string_view name = input_.substr(nameStart, i - nameStart);
  std::size_t attrStart = i;
  // The end of the tag: the first ">" outside a quoted value; a quote left
  // open ends the tag at the next ">" after it.
  std::size_t end = std::string_view::npos;
  while (i < input_.size()) {
    char c = input_[i];
    if (c == '>') {
      end = i;
      break;
    }
    // A quote elsewhere, like the apostrophe in "<p it's>", is an ordinary character and cannot
    // hide the ">" after it.
    if ((c == '"' || c == '\'') && afterEquals(input_, attrStart, i)) {
      std::size_t close = input_.find(c, i + 1);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
      end = input_.find('>', i + 1);
      break;
    }
    if (c == '<') break;  // a damaged tag: it ends where the next begins
    ++i;
  }
  // Without a ">" the attributes stop where the loop did: at the next "<", an open quote or the
  // end of the input. Scanning then resumes on that character itself, so a tag that begins there
  // is not lost.
  std::size_t stop = end == std::string_view::npos ? i : end;
  std::string_view attrs = input_.substr(attrStart, stop - attrStart);
  // In "<br/>" the name stops at the slash and the attributes are just "/"; it is removed so that
  // an unquoted last value does not take it in.
  token.selfClosing = !attrs.empty() && attrs.back() == '/';
  if (token.selfClosing) attrs.remove_suffix(1);
  if (stripPrefix_) {
    std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
  }
  token.kind = closing ? TokenKind::kClose : TokenKind::kOpen;
  token.name = asciiLowerCopy(name);
  token.attributes = attrs;
  token.text = {};
  pos_ = end == std::string_view::npos ? stop : end + 1;
  return true;
}

bool TagScanner::next(Token& token) {
  // The slice starts at pos_, so a branch calls this before it moves the cursor past the text.
  auto text = [&](std::size_t end, std::string_view name = {}) {
    token.kind = TokenKind::kText;
    token.name = std::string(name);
    token.attributes = {};
    token.selfClosing = false;
    token.text = input_.substr(pos_, end - pos_);
  };
  while (pos_ < input_.size()) {
    if (input_[pos_] != '<') {
      std::size_t lt = input_.find('<', pos_);
      if (lt == std::string_view::npos) lt = input_.size();
      text(lt);
      pos_ = lt;
      return true;
    }
    // Must come before passOver(), which would drop the section. Neither a tag nor ordinary text
    // is given the name "#cdata", so a caller can tell the section apart.
    if (keepCdata_ && input_.substr(pos_).starts_with("<![CDATA[")) {
      std::size_t close = input_.find("]]>", pos_ + 9);
      std::size_t stop = close == std::string_view::npos ? input_.size() : close;
      pos_ += 9;
      text(stop, "#cdata");
      pos_ = close == std::string_view::npos ? input_.size() : close + 3;
      return true;
    }
    if (passOver()) continue;
    if (readTag(token)) return true;
    // A "<" that starts no tag is text.
    text(pos_ + 1);
    // The text "a < b" thus arrives as three tokens, "a ", "<" and " b"; one text token need not
    // be the whole run.
    ++pos_;
    return true;
  }
  return false;
}

// `name` must be in lower case, as only the input is lowered. The cursor stops on the "</", so
// next() then returns the closing tag; without one the rest of the input is skipped.
void TagScanner::skipRawText(std::string_view name) {
  std::size_t i = pos_;
  while (true) {
    std::size_t at = input_.find("</", i);
    if (at == std::string_view::npos) {
      pos_ = input_.size();
      return;
    }
    std::string_view rest = input_.substr(at + 2, name.size());
    if (asciiLowerCopy(rest) == name) {
      pos_ = at;
      return;
    }
    i = at + 2;
  }
}

// The first attribute of that name wins, whatever its case. A name without "=" gives "", an absent
// one gives nothing.
std::optional<std::string> attribute(std::string_view attrs, std::string_view name) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && (isSpace(attrs[i]) || attrs[i] == '/')) ++i;
    std::size_t start = i;
    while (i < attrs.size() && !isSpace(attrs[i]) && attrs[i] != '=' && attrs[i] != '/') ++i;
    std::string_view key = attrs.substr(start, i - start);
    if (key.empty()) {
      // A stray "=" gives an empty key; without this step the loop would stay on it forever.
      ++i;
      continue;
    }
    while (i < attrs.size() && isSpace(attrs[i])) ++i;
    std::string_view value;
    if (i < attrs.size() && attrs[i] == '=') {
      ++i;
      while (i < attrs.size() && isSpace(attrs[i])) ++i;
      if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
        std::size_t close = attrs.find(attrs[i], i + 1);
        if (close == std::string_view::npos) close = attrs.size();
        value = attrs.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        // An unquoted value ends only at white space, so the slash of href=a/b stays in it.
        std::size_t vs = i;
        while (i < attrs.size() && !isSpace(attrs[i])) ++i;
        value = attrs.substr(vs, i - vs);
      }
    }
    // Compared only once the value has been read past, so the "href" inside title="href=x" is not
    // taken for an attribute.
    if (asciiLowerCopy(key) == asciiLowerCopy(name)) return decodeHtmlEntities(value);
  }
  return std::nullopt;
}

}  // namespace velisk::import
