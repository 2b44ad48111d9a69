// A lenient tag tokenizer for the markup of manuscript files (HTML, XHTML,
// OpenDocument, Final Draft, yWriter): it cuts the text into tags and text in
// one forward pass, never backtracks, and never fails, so damaged files still
// give their text. Also the decoding of character references.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velisk::import {

enum class TokenKind { kText, kOpen, kClose };

struct Token {
  TokenKind kind = TokenKind::kText;
  std::string name;             // lower case; kOpen, kClose
  std::string_view attributes;  // the raw attribute text of a kOpen tag
  std::string_view text;        // kText: raw (references not decoded)
  bool selfClosing = false;     // written with "/>"
};

class TagScanner {
 public:
  // `stripPrefix`: "dc:title" is named "title".
  explicit TagScanner(std::string_view input, bool stripPrefix = true);
  // The next token; false at the end. Comments, CDATA sections, declarations
  // and processing instructions are passed over (an unterminated one runs to
  // the end).
  bool next(Token& token);
  // Passes over everything up to the closing tag of `name` (lower case), for
  // raw-text elements such as script and style; the closing tag is left to
  // `next`.
  void skipRawText(std::string_view name);
  // Keeps the content of CDATA sections as text (yWriter fields).
  void keepCdata(bool keep) { keepCdata_ = keep; }
  std::size_t position() const { return pos_; }

 private:
  bool passOver();
  bool readTag(Token& token);
  std::string_view input_;
  std::size_t pos_ = 0;
  bool stripPrefix_ = true;
  bool keepCdata_ = false;
};

// The value of an attribute (name matched in any case, prefix included),
// references decoded; none when absent.
std::optional<std::string> attribute(std::string_view attributes, std::string_view name);

// Named references of the HTML table, numeric references (decimal, or "x" and
// hexadecimal); nbsp, ensp, emsp, thinsp and 160 give a plain space, shy
// gives nothing, 0, values past U+10FFFF and surrogates give nothing; other
// names stay as written.
std::string decodeHtmlEntities(std::string_view text);

// Lower-cased ASCII.
std::string asciiLowerCopy(std::string_view text);

}  // namespace velisk::import
