// A ".comments" file: each Comment element with an ID, its body in its first
// CDATA section or as written, RTF bodies converted, linked footnotes marked.
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "import/names.h"
#include "import/rtf.h"
#include "import/scriv.h"

namespace velisk::import {
namespace {

// Finds Comment elements by plain text search, not with an XML parser, and maps each ID to its
// text and footnote flag. parseScrivComments marks out the start tag and the body, attribute reads
// values from the tag, and commentText turns the body into text. Damaged input gives no error: an
// unclosed comment runs to the end, and a start tag without ">" ends the scan with what was found
// so far.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string decodeEntities(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view rest = text.substr(i);
    // Each entity is decoded once and the output is not read again, so "&amp;lt;" gives "&lt;".
    // The loop's own step adds the last character to i. Other entities stay as written.
    if (rest.starts_with("&lt;")) {
      out += '<';
      i += 3;
    } else if (rest.starts_with("&gt;")) {
      out += '>';
      i += 3;
    } else if (rest.starts_with("&amp;")) {
      out += '&';
      i += 4;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of `name="..."` inside a start tag, or nothing.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // A blank must come before the name, so a search for ID does not match the end of UUID.
    bool starts = at > 0 && isBlank(tag[at - 1]);
    std::size_t eq = at + name.size();
    if (!starts || eq + 1 >= tag.size() || tag[eq] != '=' || tag[eq + 1] != '"') continue;
    std::size_t end = tag.find('"', eq + 2);
    if (end == std::string_view::npos) return std::nullopt;
    return tag.substr(eq + 2, end - eq - 2);
  }
  return std::nullopt;
}

std::string commentText(std::string_view body) {
  std::size_t cdata = body.find("<![CDATA[");
  if (cdata != std::string_view::npos) {
    // 9 is the length of the CDATA opening. If the closing mark is missing, npos as the count
    // takes the rest of the body.
    std::size_t end = body.find("]]>", cdata + 9);
    body = body.substr(cdata + 9, end == std::string_view::npos ? end : end - cdata - 9);
  }
  std::size_t first = 0;
  while (first < body.size() && isBlank(body[first])) ++first;
  // Leading blanks are skipped only for this test. RTF goes to the converter without entity
  // decoding.
  if (body.substr(first).starts_with("{\\rtf")) return collapseBlanks(rtfToMarkdown(body));
  return collapseBlanks(decodeEntities(body));
}

}  // namespace

std::map<std::string, ScrivComment> parseScrivComments(std::string_view text) {
  std::map<std::string, ScrivComment> comments;
  std::size_t pos = 0;
  while ((pos = text.find("<Comment", pos)) != std::string_view::npos) {
    std::size_t after = pos + 8;
    // The name must end here, or "<Comments>" would be taken for a comment.
    if (after >= text.size() ||
        !(isBlank(text[after]) || text[after] == '>' || text[after] == '/')) {
      pos = after;
      continue;
    }
    std::size_t tagEnd = text.find('>', after);
    if (tagEnd == std::string_view::npos) break;
    std::string_view tag = text.substr(pos, tagEnd - pos);
    bool empty = tag.ends_with("/");
    // An element closed in its own tag ends there; searching on would swallow the next comment up
    // to its end tag.
    std::size_t close = empty ? tagEnd : text.find("</Comment>", tagEnd);
    if (close == std::string_view::npos) close = text.size();
    auto id = attribute(tag, "ID");
    if (id && !id->empty()) {
      ScrivComment comment;
      if (!empty) comment.text = commentText(text.substr(tagEnd + 1, close - tagEnd - 1));
      auto footnote = attribute(tag, "Footnote");
      std::string yes(footnote.value_or(""));
      for (char& c : yes) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      comment.footnote = yes == "yes";
      // When an ID repeats, the later comment replaces the earlier one.
      comments[std::string(*id)] = std::move(comment);
    }
    // Goes on after the body, so a "<Comment" written inside it starts no new entry.
    pos = close;
  }
  return comments;
}

}  // namespace velisk::import
