// One pass over an RTF text with a stack of group states. Text goes either to
// styled runs (the body) or to the capture the group belongs to (a footnote,
// an annotation, a field instruction); closing a capture's group turns it into
// a footnote definition, a note to self or a comment anchor.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/names.h"
#include "import/rtf.h"
#include "import/safe_input.h"
#include "model/markup.h"

namespace velisk::import {
namespace {

// Turns RTF bytes into markup in one forward scan. step() looks at the next byte: braces push and
// pop copies of GroupState, control words change the top copy, and characters go through text(),
// which drops fallback and hidden ones, to write(), which appends them to a capture or a styled
// run. Captures, fields and footnotes stay in vectors for the parser's whole life and the states
// hold only indices into them, so copying a state is harmless. Once the input is used up, finish()
// builds the lines, rewrites inline annotations and appends the footnote definitions.
constexpr std::size_t kMaxDepth = 4096;  // deeper groups only count braces
constexpr int kMaxSkip = 16;             // a larger \ucN is clamped
// Letters past this limit are not part of the word and are read as document text.
constexpr std::size_t kMaxWordLength = 32;
// Further digits are consumed but not added, so a value stays below 10^10 and cannot overflow 64
// bits.
constexpr std::size_t kMaxDigits = 10;

enum class CaptureKind { kFootnote, kAnnotation, kFieldInstruction, kListMarker };

struct Capture {
  CaptureKind kind;
  std::string text;
  // Counted from 1, the same number as in the `[^n]` already written to the body; 0 for the other
  // kinds.
  int footnote = 0;
};

// Each opening brace copies the current state and the closing one drops the copy, which is how
// formatting set inside a group ends with it.
struct GroupState {
  // Inherited by nested groups and never set back to false, so only the closing brace ends it.
  bool ignored = false;
  int skip = 1;  // fallback characters after \uN
  bool italic = false;
  bool bold = false;
  bool underline = false;
  bool hidden = false;  // \v: text the document does not show
  int capture = -1;     // index into captures
  int field = -1;       // index into fields
};

// Underline is already folded into `italic` here. The text may hold line feeds; linesToMarkup()
// splits at them.
struct Run {
  std::string text;
  bool italic = false;
  bool bold = false;
};

// These words make the rest of their group ignored even without a `\*` before them.
constexpr std::array<std::string_view, 17> kIgnoredWords = {
    "fonttbl",   "colortbl",     "stylesheet", "info",
    "pict",      "object",       "themedata",  "colorschememapping",
    "datastore", "latentstyles", "listtable",  "listoverridetable",
    "rsidtbl",   "generator",    "xmlnstbl",   "filetbl",
    "revtbl"};

constexpr std::array<std::string_view, 17> kUnderlineWords = {
    "ul",       "uld",       "ulw",        "uldb",      "ulth",      "uldash",
    "uldashd",  "uldashdd",  "ulwave",     "ulhwave",   "ulldash",   "ulthd",
    "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave"};

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Windows-1252 for 0x80-0x9F (its five holes as Latin-1), Latin-1 otherwise.
char32_t cp1252(unsigned byte) {
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

// A list item's rendered marker: numbers and letters ("1.", "a)") as they
// are; a bullet drawn with a letter or a symbol font's private character
// ("o", U+F0B7, U+F0A7) becomes a bullet, so that it never counts as a word.
std::string listMarker(const std::string& marker) {
  // In UTF-8 each code point from U+F000 to U+FFFF takes three bytes starting with 0xEF, so length
  // and lead byte are enough to recognise the private symbols.
  bool symbolFont = marker.size() == 3 && static_cast<unsigned char>(marker[0]) == 0xEF;
  if (marker == "o" || symbolFont || marker == "\u00B7" || marker == "\u00A7") return "\u2022";
  return marker;
}

class RtfParser {
 public:
  // The base state makes state() valid before the first brace. The parser keeps only a view, so
  // the bytes behind `rtf` must outlive it.
  explicit RtfParser(std::string_view rtf) : in_(rtf) { stack_.push_back(GroupState{}); }

  std::string run() {
    while (pos_ < in_.size()) step();
    return finish();
  }

 private:
  GroupState& state() { return stack_.back(); }

  void step() {
    char c = in_[pos_];
    if (c == '{') {
      ++pos_;
      openGroup();
    } else if (c == '}') {
      ++pos_;
      closeGroup();
    } else if (c == '\\') {
      controlSequence();
    } else if (c == '\n' || c == '\r') {
      // A bare line break in the source is layout, not text: it writes nothing and does not use up
      // a fallback character.
      ++pos_;
    } else {
      literalCharacter();
    }
  }

  void openGroup() {
    skipLeft_ = 0;
    // Past the limit the stack stops growing and braces are only counted; closeGroup() pays that
    // count back before it pops, which keeps the pairs matched.
    if (stack_.size() >= kMaxDepth) {
      ++overflow_;
      return;
    }
    stack_.push_back(state());
  }

  void closeGroup() {
    skipLeft_ = 0;
    starPending_ = false;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (stack_.size() <= 1) return;  // the outermost state is never popped
    // Copied, because pop_back() destroys the element and the code below still needs it.
    GroupState closing = stack_.back();
    stack_.pop_back();
    GroupState& parent = state();
    // Nested groups inherit the capture index, so `{\i x}` inside a footnote closes with the same
    // index as its parent. Only the group that started the capture differs from its parent and may
    // end it.
    if (closing.capture >= 0 && closing.capture != parent.capture) endCapture(closing, parent);
    if (closing.field >= 0 && closing.field != parent.field && !parent.ignored &&
        !fields_[closing.field].empty()) {
      writeMarker("[[scrivcmt:" + fields_[closing.field] + "]]");
    }
  }

  // Runs after the group was popped, so writeMarker() writes to whatever surrounds the capture,
  // which may be another capture.
  void endCapture(const GroupState& closing, const GroupState& parent) {
    Capture& capture = captures_[closing.capture];
    std::string text = collapseBlanks(capture.text);
    switch (capture.kind) {
      case CaptureKind::kFootnote:
        // The slot was made when `\footnote` was read, so definitions keep the order of their
        // references even if one note closes inside another.
        footnotes_[capture.footnote - 1] = text;
        break;
      case CaptureKind::kAnnotation:
        if (!text.empty() && !parent.ignored) {
          // Keeps `%%` off the preceding word: `Some{\*\annotation a  note}` gives `Some %%a
          // note%%`.
          if (!lastWrittenIsBlank()) writeMarker(" ");
          writeMarker("%%" + text + "%%");
        }
        break;
      case CaptureKind::kFieldInstruction:
        if (parent.field >= 0) fieldFromInstruction(text, parent.field);
        break;
      case CaptureKind::kListMarker:
        if (!parent.ignored && !text.empty()) writeMarker(listMarker(text) + "\t");
        break;
    }
  }

  // HYPERLINK "scrivcmt://<id>" (any case) names the comment the field anchors.
  void fieldFromInstruction(const std::string& text, int field) {
    // The search uses a lowered copy and the id is cut from the original, so its case survives;
    // lowering byte by byte keeps the offsets equal in both.
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = lower.find("hyperlink");
    if (at == std::string::npos) return;
    at += 9;
    std::size_t blanks = at;
    while (at < lower.size() && isBlank(lower[at])) ++at;
    static constexpr std::string_view kScheme = "\"scrivcmt://";
    // At least one blank must stand between the keyword and the quoted address; other links leave
    // the field's entry empty.
    if (at == blanks || lower.compare(at, kScheme.size(), kScheme) != 0) return;
    at += kScheme.size();
    std::size_t end = lower.find('"', at);
    if (end != std::string::npos) fields_[field] = text.substr(at, end - at);
  }

  void controlSequence() {
    ++pos_;  // the backslash
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (isLetter(c)) {
      controlWord();
      return;
    }
    ++pos_;
    // A star stays pending only up to the next control word; any other control symbol cancels it.
    starPending_ = starPending_ && c == '*';
    switch (c) {
      case '\n':
      case '\r':
        if (c == '\r' && pos_ < in_.size() && in_[pos_] == '\n') ++pos_;
        if (!state().ignored) writeMarker("\n");
        break;
      case '{':
      case '}':
      case '\\':
        // Goes through text() so that an escaped brace is styled like other text and counts as one
        // fallback character.
        text(std::string(1, c));
        break;
      case '*':
        starPending_ = true;
        break;
      case '\'':
        hexEscape();
        break;
      case '~':
        text("\u00A0");
        break;
      case '_':
        text("\u2011");
        break;
      default:  // "\-" (an optional hyphen) and other control symbols give nothing
        break;
    }
  }

  void hexEscape() {
    // Both digits are checked before either is consumed; if one is bad, only the `\'` is used up
    // and the rest is read as text.
    if (pos_ + 1 < in_.size() && hexValue(in_[pos_]) >= 0 && hexValue(in_[pos_ + 1]) >= 0) {
      unsigned byte = static_cast<unsigned>(hexValue(in_[pos_]) * 16 + hexValue(in_[pos_ + 1]));
      pos_ += 2;
      std::string utf8;
      appendUtf8(utf8, cp1252(byte));
      text(utf8);
    }
  }

  void controlWord() {
    std::size_t start = pos_;
    while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < kMaxWordLength) ++pos_;
    std::string_view word = in_.substr(start, pos_ - start);
    std::optional<std::int64_t> param = parameter();
    // One blank belongs to the control word, a second is text: `\i0  d` yields ` d`.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    bool star = starPending_;
    starPending_ = false;
    // Handled before the ignored check, because raw data inside an ignored group such as `\pict`
    // must be jumped over too, or its braces would be taken for groups.
    if (word == "bin") {
      skipBinary(param.value_or(0));
      return;
    }
    if (star) {
      // After `\*` only these two destinations are read; any other word, even one that apply()
      // knows, makes the group ignored.
      if (!state().ignored && (word == "annotation" || word == "fldinst")) {
        startCapture(word == "annotation" ? CaptureKind::kAnnotation
                                          : CaptureKind::kFieldInstruction);
      } else {
        state().ignored = true;
      }
      return;
    }
    if (state().ignored) return;
    if (isOneOf(word, kIgnoredWords)) {
      state().ignored = true;
      return;
    }
    apply(word, param);
  }

  std::optional<std::int64_t> parameter() {
    std::size_t start = pos_;
    bool negative = pos_ < in_.size() && in_[pos_] == '-';
    if (negative) ++pos_;
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      if (digits++ < kMaxDigits) value = value * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (digits == 0) {
      // A minus without digits is no parameter, so it is put back and read as text.
      pos_ = start;
      return std::nullopt;
    }
    return negative ? -value : value;
  }

  // Binary data is skipped whole, so that its bytes (braces among them) never
  // reach the group stack.
  void skipBinary(std::int64_t count) {
    if (count <= 0) return;
    // The count is cut to what is left, so `pos_` never passes the end: `\bin999 xyz` skips three
    // bytes.
    std::size_t left = in_.size() - pos_;
    pos_ += std::min<std::size_t>(left, static_cast<std::size_t>(count));
  }

  void apply(std::string_view word, std::optional<std::int64_t> param) {
    // A missing parameter means on: `\b` gives 1 and turns bold on, `\b0` turns it off.
    bool on = param.value_or(1) != 0;
    if (word == "par" || word == "line" || word == "sect" || word == "row") {
      writeMarker("\n");
    } else if (word == "tab" || word == "cell") {
      writeMarker("\t");
    } else if (word == "footnote") {
      // The reference must be written before the capture starts; afterwards state() points at the
      // note and `[^1]` would land inside its own text.
      footnotes_.emplace_back();
      int number = static_cast<int>(footnotes_.size());
      writeMarker("[^" + std::to_string(number) + "]");
      startCapture(CaptureKind::kFootnote, number);
    } else if (word == "listtext" || word == "pntext") {
      startCapture(CaptureKind::kListMarker);
    } else if (word == "fldinst") {
      startCapture(CaptureKind::kFieldInstruction);
    } else if (word == "field") {
      // An empty slot that the nested instruction group fills through fieldFromInstruction().
      fields_.emplace_back();
      state().field = static_cast<int>(fields_.size()) - 1;
    } else if (word == "uc") {
      state().skip = static_cast<int>(std::clamp<std::int64_t>(param.value_or(1), 0, kMaxSkip));
    } else if (word == "u") {
      unicode(param.value_or(0));
    } else if (word == "i") {
      state().italic = on;
    } else if (word == "b") {
      state().bold = on;
    } else if (isOneOf(word, kUnderlineWords)) {
      state().underline = on;
    } else if (word == "ulnone") {
      state().underline = false;
    } else if (word == "v") {
      state().hidden = on;
    } else if (word == "plain") {
      // Resets character formatting only; the capture, field and skip count belong to the group
      // and stay.
      state().italic = state().bold = state().underline = state().hidden = false;
    }
  }

  // \uN: a signed 16-bit code unit; a high surrogate waits for its low half.
  void unicode(std::int64_t n) {
    if (n < -32768 || n > 65535) {
      emitCodePoint(0xFFFD);
    } else {
      // Negative values wrap into the upper half: -4064 + 65536 = 61472, which is 0xF020.
      char32_t unit = static_cast<char32_t>(n < 0 ? n + 65536 : n);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (highSurrogate_) emitCodePoint(0xFFFD);
        highSurrogate_ = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_) {
        // For -10179 and -8576 the units are 0xD83D and 0xDE80: 0x10000 + (0x3D << 10) + 0x280 =
        // 0x1F680.
        char32_t cp = 0x10000 + ((*highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        // Cleared before emitting, or emitCodePoint() would take the used half for an unpaired one
        // and add U+FFFD.
        highSurrogate_.reset();
        emitCodePoint(cp);
      } else {
        emitCodePoint(unit);
      }
    }
    skipLeft_ = state().skip;
  }

  void emitCodePoint(char32_t cp) {
    if (highSurrogate_) {
      highSurrogate_.reset();
      emitCodePoint(0xFFFD);
    }
    std::string utf8;
    appendUtf8(utf8, cp);
    int saved = skipLeft_;
    skipLeft_ = 0;
    text(utf8);
    skipLeft_ = saved;
  }

  void literalCharacter() {
    std::size_t length = 1;
    unsigned char lead = static_cast<unsigned char>(in_[pos_]);
    if (lead >= 0xC0) {
      // Takes the whole UTF-8 sequence, at most four bytes, so that the fallback count works on
      // characters and not on bytes.
      while (pos_ + length < in_.size() && length < 4 &&
             (static_cast<unsigned char>(in_[pos_ + length]) & 0xC0) == 0x80) {
        ++length;
      }
    }
    std::string_view ch = in_.substr(pos_, length);
    pos_ += length;
    starPending_ = false;
    text(ch);
  }

  // Text goes only to the innermost capture; the outer one resumes when this group closes, because
  // the parent state still holds its index.
  void startCapture(CaptureKind kind, int footnote = 0) {
    captures_.push_back(Capture{kind, "", footnote});
    state().capture = static_cast<int>(captures_.size()) - 1;
  }

  // Text of the document (a fallback character after \uN is skipped).
  void text(std::string_view utf8) {
    if (skipLeft_ > 0) {
      --skipLeft_;
      return;
    }
    if (highSurrogate_) {
      highSurrogate_.reset();
      emitCodePoint(0xFFFD);
    }
    if (state().ignored || state().hidden) return;
    const GroupState& s = state();
    write(utf8, s.italic || s.underline, s.bold);
  }

  // What the reader writes itself carries no styling.
  void writeMarker(std::string_view marker) {
    if (state().ignored) return;
    write(marker, false, false);
  }

  void write(std::string_view utf8, bool italic, bool bold) {
    const GroupState& s = state();
    if (s.capture >= 0) {
      std::string& target = captures_[s.capture].text;
      // A capture ends up on a single line, so a paragraph break inside a note becomes a blank.
      for (char c : utf8) target += c == '\n' ? ' ' : c;
      return;
    }
    // A new run starts only when the styling changes, so equal neighbours share one pair of
    // emphasis markers.
    if (runs_.empty() || runs_.back().italic != italic || runs_.back().bold != bold) {
      runs_.push_back(Run{"", italic, bold});
    }
    runs_.back().text += utf8;
  }

  bool lastWrittenIsBlank() {
    const GroupState& s = state();
    if (s.capture >= 0) {
      const std::string& t = captures_[s.capture].text;
      return t.empty() || isBlank(t.back());
    }
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
      if (!it->text.empty()) return isBlank(it->text.back());
    }
    // The start of the text counts as blank, so an annotation there gets no leading blank.
    return true;
  }

  std::string finish();

  std::string_view in_;
  std::size_t pos_ = 0;
  std::vector<GroupState> stack_;
  std::size_t overflow_ = 0;
  bool starPending_ = false;
  int skipLeft_ = 0;
  std::optional<char32_t> highSurrogate_;
  std::vector<Capture> captures_;
  std::vector<std::string> fields_;
  std::vector<std::string> footnotes_;
  std::vector<Run> runs_;
};

// Each line's runs through markupFromRuns, the lines joined by line feeds.
std::string linesToMarkup(const std::vector<Run>& runs) {
  std::string out;
  std::vector<model::ImportedRun> line;
  // Each line is converted by itself, so emphasis running over a line feed is closed and opened
  // again on the next line.
  auto flush = [&] {
    out += model::utf16ToUtf8(model::markupFromRuns(line));
    line.clear();
  };
  for (const Run& run : runs) {
    std::string_view rest = run.text;
    while (true) {
      std::size_t feed = rest.find('\n');
      std::string_view piece = rest.substr(0, feed);
      if (!piece.empty()) {
        line.push_back(model::ImportedRun{model::utf8ToUtf16(piece), run.italic, run.bold});
      }
      if (feed == std::string_view::npos) break;
      flush();
      out += '\n';
      rest = rest.substr(feed + 1);
    }
  }
  flush();
  return out;
}

// Inline annotations left as literal text:
// {\Scrv_annot \color={...} \text=the note\end_Scrv_annot}
std::string inlineAnnotations(const std::string& text) {
  static const std::string kOpen = "{\\Scrv_annot";
  static const std::string kClose = "\\end_Scrv_annot}";
  if (text.find(kOpen) == std::string::npos) return text;
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t open = text.find(kOpen, pos);
    if (open == std::string::npos) break;
    std::size_t cursor = open + kOpen.size();
    auto skipBlanks = [&] {
      while (cursor < text.size() && isBlank(text[cursor])) ++cursor;
    };
    skipBlanks();
    if (text.compare(cursor, 8, "\\color={") == 0) {
      // The colour part is optional and dropped; if its brace never closes, the cursor goes to the
      // end and the text stays literal.
      std::size_t end = text.find('}', cursor);
      cursor = end == std::string::npos ? text.size() : end + 1;
      skipBlanks();
    }
    std::size_t close = text.find(kClose, cursor);
    // An incomplete annotation is copied as it stands; `pos` moves past its opening, so the loop
    // always advances.
    if (text.compare(cursor, 6, "\\text=") != 0 || close == std::string::npos) {
      out.append(text, pos, cursor - pos);
      pos = cursor;
      continue;
    }
    std::string note =
        collapseBlanks(std::string_view(text).substr(cursor + 6, close - cursor - 6));
    out.append(text, pos, open - pos);
    out += "%%" + note + "%%";
    pos = close + kClose.size();
  }
  out.append(text, pos);
  return out;
}

std::string RtfParser::finish() {
  // Annotations are looked for after the lines are joined, since one may span several lines.
  std::string out = inlineAnnotations(linesToMarkup(runs_));
  if (footnotes_.empty()) return out;
  out += "\n\n";
  for (std::size_t i = 0; i < footnotes_.size(); ++i) {
    if (i > 0) out += "\n\n";
    out += "[^" + std::to_string(i + 1) + "]: " + footnotes_[i];
  }
  return out;
}

}  // namespace

std::string rtfToMarkdown(std::string_view rtf) { return RtfParser(rtf).run(); }

}  // namespace velisk::import
