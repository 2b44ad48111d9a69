// The HTML reader: one pass of the tag tokenizer over the page, an open-element
// stack that carries the inherited styling, and blocks ended by block elements.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <tuple>

#include "import/html.h"
#include "import/pipeline.h"
#include "import/tags.h"
#include "model/markup.h"
#include "model/markup_refs.h"
#include "model/titles.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// Deeper nesting than this is read as if flat: a page of a million unclosed
// elements stays linear and bounded.
constexpr std::size_t kMaxDepth = 512;
// Measured in UTF-16 units by mergeHeadings. A longer heading stays a block of its own instead of
// being joined to the chapter title above it.
constexpr std::size_t kMaxMergedHeading = 160;

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements without a body. open() returns before pushing them, so they leave no entry on the stack
// that would wait for an end tag.
bool isVoid(std::string_view name) {
  return oneOf(name, {"br", "hr", "img", "meta", "link", "input", "col", "area", "base", "wbr",
                      "source", "track", "param", "embed"});
}

// The text inside these is dropped, nested elements included. A title inside the head is still
// read, because open() and text() test for it before they look at skipping.
bool isSkipped(std::string_view name) {
  return oneOf(name, {"script", "style", "head", "svg", "nav", "noscript", "template", "button",
                      "select", "textarea", "iframe", "object", "audio", "video", "canvas", "map"});
}

// Both the start tag and the end tag of these end the current block. The cells td and th are left
// out on purpose: a table row becomes one block, with its cells parted by a blank in open().
bool isBlock(std::string_view name) {
  return oneOf(
      name,
      {"p",       "div",      "section", "article", "aside",   "header", "footer",     "main",
       "li",      "ul",       "ol",      "dl",      "dt",      "dd",     "blockquote", "tr",
       "table",   "thead",    "tbody",   "tfoot",   "caption", "pre",    "figure",     "figcaption",
       "address", "fieldset", "form",    "details", "summary", "center", "hr"});
}

// Gives 1 to 6 for "h1" to "h6" and 0 for other names, so the result also serves as a yes or no.
// "hr" has the right length but fails the digit test.
int headingLevel(std::string_view name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

// Compares whole words, so "note" is not found in "footnotes". The comparison is case-sensitive:
// callers lower-case the list first where case should not matter.
bool hasWord(std::string_view list, std::string_view word) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (list[i] == ' ' || list[i] == '\t' || list[i] == '\n')) ++i;
    std::size_t start = i;
    while (i < list.size() && list[i] != ' ' && list[i] != '\t' && list[i] != '\n') ++i;
    if (list.substr(start, i - start) == word) return true;
  }
  return false;
}

// The result is a view into the argument and must not outlive it. A no-break space is not among
// the blanks removed.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                        s.front() == '\r' || s.front() == '\f'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                        s.back() == '\r' || s.back() == '\f'))
    s.remove_suffix(1);
  return s;
}

// The value of one CSS property in a lower-cased style attribute ("" when absent).
std::string_view cssValue(std::string_view style, std::string_view property) {
  std::size_t at = 0;
  while ((at = style.find(property, at)) != std::string_view::npos) {
    // The name must stand at the start of a declaration, so that "font-style" is not found inside
    // a longer name such as "x-font-style".
    bool start = at == 0 || style[at - 1] == ';' || style[at - 1] == ' ' || style[at - 1] == '"';
    std::size_t colon = at + property.size();
    while (colon < style.size() && style[colon] == ' ') ++colon;
    // The colon test rejects a longer name that begins alike: a search for "text-decoration"
    // passes over "text-decoration-line" and goes on.
    if (start && colon < style.size() && style[colon] == ':') {
      std::size_t end = style.find(';', colon + 1);
      return trimmed(style.substr(
          colon + 1, end == std::string_view::npos ? std::string_view::npos : end - colon - 1));
    }
    at += property.size();
  }
  return {};
}

// Works on top of the inherited styling. A property that is absent leaves its flag alone, while
// "font-style: normal" or "font-weight: normal" switches an inherited flag off.
void applyStyle(std::string_view styleAttr, Styling& styling) {
  std::string style = asciiLowerCopy(styleAttr);
  if (std::string_view v = cssValue(style, "font-style"); !v.empty()) {
    styling.italic = v.starts_with("italic") || v.starts_with("oblique");
  }
  // Underlining is carried as italics, as styleOf does for the u element. It can switch italics on
  // here but not off, so it adds to what font-style decided above.
  for (std::string_view prop : {"text-decoration", "text-decoration-line"}) {
    if (cssValue(style, prop).find("underline") != std::string_view::npos) styling.italic = true;
  }
  if (std::string_view v = cssValue(style, "font-weight"); !v.empty()) {
    int number = 0;
    bool digits =
        !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    // At most four digits are converted, which keeps std::stoi within range. "700" gives bold,
    // "400" gives not bold, and a longer number stays 0.
    if (digits && v.size() <= 4) number = std::stoi(std::string(v));
    styling.bold = v.starts_with("bold") || v == "bolder" || number >= 600;
  }
}

// The newline is left out because normaliseRuns counts it as a line break. A no-break space is
// left out too and so survives as text.
bool isBlankClass(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; }

}  // namespace

// Squeezes blanks across run borders. Blanks and breaks are held back until the next visible
// character, so those at either end of the block vanish. "a " followed by an italic " b" gives "a"
// and an italic " b": one blank, put in the later run.
std::vector<Run> normaliseRuns(const std::vector<Run>& runs) {
  std::vector<Run> out;
  bool pendingBlank = false;
  int pendingBreaks = 0;
  bool any = false;
  for (const Run& run : runs) {
    const std::string& t = run.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(t[i]);
      // The UTF-8 bytes of U+2028 and U+2029, the line and paragraph separators. They count as one
      // break each, like a newline.
      bool separator = c == 0xE2 && i + 2 < t.size() &&
                       static_cast<unsigned char>(t[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(t[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(t[i + 2]) == 0xA9);
      if (c == '\n' || separator) {
        ++pendingBreaks;
        // A blank before a break is forgotten here, and one after a break is ignored below, so
        // lines neither begin nor end with blanks.
        pendingBlank = false;
        // Steps over the other two bytes of the separator. Without this they would be copied into
        // the text as stray bytes.
        if (separator) i += 2;
        continue;
      }
      if (isBlankClass(c)) {
        if (pendingBreaks == 0) pendingBlank = true;
        continue;
      }
      // An output run is opened when a visible character needs it. Neighbours of equal style
      // therefore join, and a run of nothing but blanks leaves no empty run behind.
      if (out.empty() || out.back().style.italic != run.style.italic ||
          out.back().style.bold != run.style.bold) {
        out.push_back({"", run.style});
      }
      // False until the first visible character is written, which is what drops leading blanks and
      // breaks.
      if (any) {
        if (pendingBreaks > 0) {
          // The number of breaks is kept: two in a row leave an empty line between the texts.
          out.back().text.append(static_cast<std::size_t>(pendingBreaks), '\n');
        } else if (pendingBlank) {
          out.back().text += ' ';
        }
      }
      pendingBlank = false;
      pendingBreaks = 0;
      any = true;
      out.back().text += static_cast<char>(c);
    }
  }
  return out;
}

// Returns the bare text when no run is styled, unless the caller asks for markup anyway. Otherwise
// the runs are cut at newlines and each line becomes markup by itself, so an italic run over two
// lines gives two italic pieces and no mark spans a newline.
std::string paragraphText(const std::vector<Run>& runs, bool markupWhenPlain) {
  bool styled = std::any_of(runs.begin(), runs.end(),
                            [](const Run& r) { return r.style.italic || r.style.bold; });
  std::string plain;
  for (const Run& r : runs) plain += r.text;
  if (!styled && !markupWhenPlain) return plain;
  std::string out;
  std::vector<model::ImportedRun> line;
  auto flush = [&] {
    if (!out.empty()) out += '\n';
    out += model::utf16ToUtf8(model::markupFromRuns(line));
    line.clear();
  };
  for (const Run& r : runs) {
    std::size_t start = 0;
    while (true) {
      std::size_t lf = r.text.find('\n', start);
      std::string_view piece = std::string_view(r.text).substr(
          start, lf == std::string::npos ? std::string::npos : lf - start);
      if (!piece.empty()) {
        line.push_back({model::utf8ToUtf16(piece), r.style.italic, r.style.bold});
      }
      if (lf == std::string::npos) break;
      flush();
      start = lf + 1;
    }
  }
  // The last line has no newline after it to trigger a flush, so it is written here.
  flush();
  return out;
}

namespace {

// Records what open() changed for one element so that close() can undo exactly that. The style
// needs no undoing: popping the element brings the parent's style back to the top.
struct OpenElement {
  std::string name;
  Styling style;
  bool skip = false;
  bool list = false;  // an ol or ul: its counter is on the list stack
  bool note = false;  // a footnote's body, read into its definition
  bool mute = false;  // a reference or back link: its own text is no text
};

// The words of an element's `epub:type` and `role`, lower-cased; the bare
// word "note" only from `epub:type` (as a `role` it marks any aside).
std::string semanticsOf(const Token& token) {
  std::string words;
  if (auto v = attribute(token.attributes, "epub:type")) words += " " + *v;
  if (auto v = attribute(token.attributes, "role")) {
    std::string role = asciiLowerCopy(*v);
    if (!hasWord(role, "note")) words += " " + role;
  }
  return asciiLowerCopy(words);
}

// Expects the lower-cased words from semanticsOf, as do the two tests below.
bool isNoteRef(const std::string& semantics) {
  return hasWord(semantics, "noteref") || hasWord(semantics, "doc-noteref");
}

// Whole words are matched, so a section marked "footnotes" is not itself taken for a note.
bool isNoteBody(const std::string& semantics) {
  for (const char* word :
       {"footnote", "endnote", "rearnote", "note", "doc-footnote", "doc-endnote"}) {
    if (hasWord(semantics, word)) return true;
  }
  return false;
}

bool isBackLink(const std::string& semantics) {
  return hasWord(semantics, "doc-backlink") || hasWord(semantics, "backlink");
}

// A reference's place in a paragraph until the document's notes are known.
constexpr char kRefOpen = '\x01';
// Between the two marks stands the reference's index in refs_ in decimal, so the third reference
// is written as 2. text() strips both bytes from page text, which leaves markNotes as the source
// of such pairs in a block.
constexpr char kRefClose = '\x02';

// A list and its next item number; kind '1', 'a', 'A', 'i', 'I', or 0 for
// a list without numbers.
struct ListCounter {
  char kind = 0;
  int next = 1;
};

// Takes the largest value that still fits, again and again. The pairs such as 9 and 4 in the table
// give the subtractive forms: 14 takes 10, then 4, for "xiv". Zero or less gives an empty string,
// so itemNumber checks the range first.
std::string roman(int n) {
  static constexpr std::pair<int, std::string_view> kDigits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (auto [value, digits] : kDigits) {
    for (; n >= value; n -= value) out += digits;
  }
  return out;
}

// The number of an ordered list's item as the page shows it ("3.", "c.", "iv.").
std::string itemNumber(const ListCounter& list) {
  int n = list.next;
  std::string number;
  // Letters reach from 1 to 26 and Roman numerals from 1 to 3999; outside these the item falls
  // back to digits. With kind 'a', 3 gives "c. " and 27 gives "27. ".
  if ((list.kind == 'a' || list.kind == 'A') && n >= 1 && n <= 26) {
    number = std::string(1, static_cast<char>((list.kind == 'a' ? 'a' : 'A') + n - 1));
  } else if ((list.kind == 'i' || list.kind == 'I') && n >= 1 && n < 4000) {
    number = roman(n);
    if (list.kind == 'I') {
      for (char& c : number) c = static_cast<char>(c - 'a' + 'A');
    }
  } else {
    number = std::to_string(n);
  }
  return number + ". ";
}

class HtmlWalker {
 public:
  HtmlWalker(std::string_view html, int firstNote) : scanner_(html), firstNote_(firstNote) {}

  // Meant to be called once per walker, since the document is moved out at the end.
  HtmlDocument run() {
    Token token;
    while (scanner_.next(token)) {
      if (token.kind == TokenKind::kText) {
        text(token.text);
      } else if (token.kind == TokenKind::kOpen) {
        open(token);
      } else {
        close(token.name);
      }
    }
    // Text after the last end tag is still waiting in runs_. It has to become a block before
    // resolveNotes, which looks for references in finished blocks.
    endBlock();
    resolveNotes();
    return std::move(doc_);
  }

 private:
  struct NoteRef {
    std::string target;  // the id it links to
    std::string text;    // what the page showed
  };

  // Each reference whose note was read becomes "[^N]" (numbered in order of
  // first reference) and the notes follow the blocks; any other reference
  // shows its text again, and a note nobody calls stays a paragraph.
  void resolveNotes() {
    std::map<std::string, int> numbers;
    std::map<std::string, std::string> shown;  // what the first reference showed
    // Numbering starts where the caller asks.
    int next = firstNote_;
    for (HtmlBlock& block : doc_.blocks) {
      std::string out;
      for (std::size_t i = 0; i < block.text.size(); ++i) {
        if (block.text[i] != kRefOpen) {
          out += block.text[i];
          continue;
        }
        // Reads the placeholder back: open mark, decimal index, close mark.
        std::size_t end = block.text.find(kRefClose, i);
        std::size_t index = refs_.size();
        // Accepts one to eight characters between the marks, which keeps std::stoul within range.
        // The index starts out as refs_.size(), which stands for no reference.
        if (end != std::string::npos && end - i > 1 && end - i < 10) {
          index = std::stoul(block.text.substr(i + 1, end - i - 1));
        }
        if (index >= refs_.size()) continue;
        const NoteRef& ref = refs_[index];
        // The loop's own increment then steps past the close mark.
        i = end;
        if (block.heading) continue;  // a title holds no note: its note stays text
        if (!noteText_.contains(ref.target)) {
          out += escapedPlain(ref.text);
          continue;
        }
        // A repeated reference finds its number again and next stays put. From 1, references to x,
        // y, x become [^1], [^2], [^1].
        auto [it, added] = numbers.try_emplace(ref.target, next);
        if (added) {
          ++next;
          // Put through the same markup step as the note's own text, so that withoutMark can
          // compare the two directly.
          shown[ref.target] = collapsed(ref.text);
        }
        out += "[^" + std::to_string(it->second) + "]";
      }
      block.text = std::move(out);
    }
    // Notes are visited in page order but numbered by first reference, so the definitions are
    // gathered first and sorted by number below.
    std::vector<std::pair<int, std::string>> defs;
    for (const std::string& id : noteOrder_) {
      std::string text = noteMarkup(noteText_[id]);
      if (text.empty()) continue;
      auto it = numbers.find(id);
      // No block gave this note a number, for instance because a heading alone refers to it. Its
      // text follows the page's blocks as an ordinary paragraph.
      if (it == numbers.end()) {
        doc_.blocks.push_back({false, 0, text});
      } else {
        defs.emplace_back(it->second,
                          "[^" + std::to_string(it->second) + "]: " + withoutMark(text, shown[id]));
      }
    }
    // The place of this call matters. Unnumbered notes are already appended and count as text
    // under the last heading; the definitions are not yet, as they would keep a heading that
    // should go.
    dropEmptiedHeadings();
    std::sort(defs.begin(), defs.end());
    for (auto& [n, def] : defs) doc_.blocks.push_back({false, 0, std::move(def)});
    // The first number not yet used, which can serve as firstNote for a further page of the same
    // book.
    doc_.nextNote = next;
  }

  // A heading over nothing but notes (the "Chapter 1" of a notes section)
  // goes with them: its notes now stand in the chapters that call them.
  void dropEmptiedHeadings() {
    std::vector<HtmlBlock>& blocks = doc_.blocks;
    std::vector<bool> drop(blocks.size(), false);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (!blocks[i].heading) continue;
      std::size_t j = i + 1;
      bool text = false;
      // The section of heading i runs to the next heading of the same or a higher rank. Lower
      // headings inside it do not count as text.
      for (; j < blocks.size() && !(blocks[j].heading && blocks[j].level <= blocks[i].level); ++j) {
        text = text || !blocks[j].heading;
      }
      // noteAt_ holds how many blocks stood before a note, so a note right after heading i has the
      // value i + 1. With headings at 0 and 1 and one note after each, the values are 1 and 2, and
      // each falls to its own heading.
      bool notes = std::any_of(noteAt_.begin(), noteAt_.end(),
                               [&](std::size_t at) { return at > i && at <= j; });
      // Both conditions are needed: a heading that is merely empty, with no note under it, stays.
      drop[i] = !text && notes;
    }
    std::vector<HtmlBlock> kept;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (!drop[i]) kept.push_back(std::move(blocks[i]));
    }
    blocks = std::move(kept);
  }

  // A note that opens with the mark its reference showed ("1 According",
  // "2. See") loses that mark: the number is the footnote's own now.
  static std::string withoutMark(const std::string& text, const std::string& mark) {
    // More than eight bytes is taken for words of the text, not for a mark.
    if (mark.empty() || mark.size() > 8 || !text.starts_with(mark)) return text;
    std::size_t end = mark.size();
    // A blank or closing punctuation must follow the mark. Otherwise the mark "1" would cut the
    // first digit from "12 men".
    if (end < text.size() && std::string_view(" .):]").find(text[end]) == std::string_view::npos) {
      return text;
    }
    while (end < text.size() &&
           std::string_view(" .):]").find(text[end]) != std::string_view::npos) {
      ++end;
    }
    // A note that consists of nothing but the mark is kept whole, so it does not end up empty.
    return end < text.size() ? text.substr(end) : text;
  }

  // A note's text on one line, its italics and bold kept.
  static std::string noteMarkup(const std::vector<Run>& runs) {
    std::vector<Run> line = normaliseRuns(runs);
    for (Run& run : line) {
      // Note text bypasses the stripping that text() does for blocks, so the placeholder bytes are
      // removed here.
      std::erase_if(run.text, [](char c) { return c == kRefOpen || c == kRefClose; });
      // text() has turned newlines into blanks already, but normaliseRuns makes new ones out of
      // U+2028 and U+2029.
      std::replace(run.text.begin(), run.text.end(), '\n', ' ');
    }
    return paragraphText(line, true);
  }

  // For a reference whose note was not read: its words go back into the block, rendered as markup
  // though they carry no style.
  static std::string escapedPlain(std::string text) {
    std::erase_if(text, [](char c) { return c == kRefOpen || c == kRefClose; });
    std::vector<Run> runs{{std::move(text), {}}};
    return paragraphText(normaliseRuns(runs), true);
  }

  // Blanks and breaks are squeezed to single blanks first, then the result is rendered like the
  // note text it is compared with.
  static std::string collapsed(const std::string& text) {
    std::vector<Run> runs{{text, {}}};
    std::string out;
    for (const Run& r : normaliseRuns(runs)) out += r.text;
    std::replace(out.begin(), out.end(), '\n', ' ');
    return escapedPlain(out);
  }

  // The top element holds the styling of its ancestors too, because open() copies it downwards. No
  // walk over the stack is needed.
  Styling style() const { return stack_.empty() ? Styling{} : stack_.back().style; }
  bool skipping() const { return skipDepth_ > 0; }

  void text(std::string_view raw) {
    // The order of these tests matters. The title lies in the skipped head, so it comes before
    // skipping; a reference's words must reach refs_ before the note and block branches can claim
    // them.
    if (capturingTitle_) {
      titleText_ += raw;
      return;
    }
    if (muted_ > 0) {
      // refOpen_ is false for a back link and for a reference that got no placeholder, and their
      // words are dropped.
      if (!refs_.empty() && refOpen_) refs_.back().text += decodeHtmlEntities(raw);
      return;
    }
    if (!note_.empty()) {
      std::string decoded = decodeHtmlEntities(raw);
      std::replace_if(
          decoded.begin(), decoded.end(),
          [](char c) { return c == '\n' || c == '\t' || c == '\r' || c == '\f'; }, ' ');
      // Blanks are not squeezed here; noteMarkup does that once the whole note is together.
      noteText_[note_].push_back({std::move(decoded), style()});
      return;
    }
    if (skipping()) return;
    std::string decoded = decodeHtmlEntities(raw);
    // Done after the entities are decoded, so that what they decode to is covered as well.
    std::erase_if(decoded, [](char c) { return c == kRefOpen || c == kRefClose; });
    std::string collapsed;
    collapsed.reserve(decoded.size());
    bool blank = false;
    bool content = false;
    // Newlines alone are kept inside a pre. Blanks and tabs collapse there as they do elsewhere.
    bool pre = counts_["pre"] > 0;
    for (char c : decoded) {
      if (pre && c == '\n') {
        // Preformatted text keeps its lines.
        collapsed += '\n';
        blank = false;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        blank = true;
        continue;
      }
      if (blank) collapsed += ' ';
      blank = false;
      content = true;
      collapsed += c;
    }
    // A blank at the edge is kept because the next piece may belong to the same sentence, as in
    // "one <i>two</i>". At the edge of a block normaliseRuns removes it.
    if (blank) collapsed += ' ';
    add(collapsed, content);
  }

  void add(const std::string& piece, bool content) {
    if (piece.empty()) return;
    Styling s = style();
    // Blank pieces join the previous run whatever its style, so white space between tags does not
    // start a run. Visible text joins when the styles match.
    if (!runs_.empty() && (!content || (runs_.back().style.italic == s.italic &&
                                        runs_.back().style.bold == s.bold))) {
      runs_.back().text += piece;
      return;
    }
    runs_.push_back({piece, s});
  }

  void open(const Token& token) {
    const std::string& name = token.name;
    // Inside the head only, and only while no title is known. The element is not pushed on the
    // stack, so close() has to handle its end tag before it consults counts_.
    if (name == "title" && counts_["head"] > 0 && !doc_.title) {
      capturingTitle_ = true;
      titleText_.clear();
      return;
    }
    if (name == "body" && counts_["head"] > 0) close("head");  // a head left open ends here
    // The body is passed over as raw text, so a "<p>" inside a script is not read as a tag.
    // Neither name reaches the stack.
    if (name == "script" || name == "style") {
      if (!token.selfClosing) scanner_.skipRawText(name);
      return;
    }
    // A note ends up on one line, so a block border inside it becomes a blank. Without it the last
    // word of one paragraph would touch the first of the next.
    if (!note_.empty() && (isBlock(name) || name == "br")) noteText_[note_].push_back({" ", {}});
    if (isVoid(name) || token.selfClosing) {
      if (skipping()) return;
      if (name == "br") add("\n", true);
      if (isBlock(name)) endBlock();
      return;
    }
    // Worked out before the block is ended below, because endBlock clears heading_, which
    // skippedByMark reads.
    bool skip = isSkipped(name) || skippedByMark(token, name);
    if (!skipping()) {
      if (int level = headingLevel(name)) {
        endBlock();
        // Must follow endBlock, which would reset the level to 0.
        heading_ = level;
      } else if (isBlock(name)) {
        endBlock();
      } else if (name == "td" || name == "th") {
        // Keeps the words of neighbouring cells apart. It counts as white space, so it vanishes at
        // the start of a row.
        add(" ", false);
      }
    }
    // li has just ended the previous block, so the number opens the new one. An item that is
    // itself a note body gets no number and does not advance the counter.
    if (name == "li" && !skipping() && !lists_.empty() && lists_.back().kind != 0 &&
        (token.attributes.empty() || !isNoteBody(semanticsOf(token)))) {
      add(itemNumber(lists_.back()), true);
      ++lists_.back().next;
    }
    // The state that close() undoes is changed below this point: the stack, lists_, counts_,
    // muted_ and skipDepth_. An element turned away here leaves none of it out of step, and its
    // text takes the style of the deepest element kept.
    if (stack_.size() >= kMaxDepth) return;
    OpenElement element{name, style(), skip, name == "ol" || name == "ul"};
    // Runs before the push, so a placeholder takes the style of the element around the reference.
    if (!token.attributes.empty()) markNotes(token, element);
    if (element.list) lists_.push_back(listOf(token));
    styleOf(token, element.style);
    stack_.push_back(std::move(element));
    ++counts_[name];
    if (skip) ++skipDepth_;
  }

  // Sorts the element into reference, back link, note body or none of these, and prepares the
  // walker to route the text that follows.
  void markNotes(const Token& token, OpenElement& element) {
    std::string semantics = semanticsOf(token);
    if (semantics.empty()) return;
    if (isNoteRef(semantics) || isBackLink(semantics)) {
      element.mute = true;
      ++muted_;
      // Cleared first, so that a back link or a reference without a usable target does not add its
      // words to the previous reference.
      refOpen_ = false;
      auto href = attribute(token.attributes, "href");
      std::size_t hash = href ? href->find('#') : std::string::npos;
      if (isNoteRef(semantics) && hash != std::string::npos && note_.empty() && !skipping()) {
        // The target is what follows the '#'. A file name before it is ignored: "notes.xhtml#n4"
        // gives "n4".
        refs_.push_back({href->substr(hash + 1), ""});
        refOpen_ = true;
        add(std::string(1, kRefOpen) + std::to_string(refs_.size() - 1) + kRefClose, true);
      }
      return;
    }
    auto id = attribute(token.attributes, "id");
    // Only a note already called is taken out of the flow: an aside nobody
    // links to stays where it stands.
    if (isNoteBody(semantics) && id && !id->empty() && note_.empty() && !skipping() &&
        std::any_of(refs_.begin(), refs_.end(),
                    [&](const NoteRef& ref) { return ref.target == *id; })) {
      endBlock();
      // Recorded after endBlock, so that the paragraph just finished is counted among the blocks
      // before the note.
      noteAt_.push_back(doc_.blocks.size());
      element.note = true;
      note_ = *id;
      // An id met a second time adds its text to the same note and is listed once.
      if (!noteText_.contains(note_)) noteOrder_.push_back(note_);
      // Creates the entry even if no text follows, because resolveNotes takes its presence to mean
      // that the note was read.
      noteText_[note_];
    }
  }

  static ListCounter listOf(const Token& token) {
    ListCounter list;
    if (token.name != "ol") return list;
    list.kind = '1';
    // An ordered list counts in digits unless its type is exactly one of the four letters.
    if (auto type = attribute(token.attributes, "type");
        type && type->size() == 1 &&
        std::string_view("aAiI").find((*type)[0]) != std::string_view::npos) {
      list.kind = (*type)[0];
    }
    if (auto start = attribute(token.attributes, "start")) {
      // At most five digits, so std::stoi stays in range. An empty, negative or malformed start
      // leaves the count at 1.
      if (!start->empty() && start->size() < 6 &&
          std::all_of(start->begin(), start->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        list.next = std::stoi(*start);
      }
    }
    return list;
  }

  bool skippedByMark(const Token& token, std::string_view name) const {
    if (token.attributes.empty()) return false;
    std::optional<std::string> cls = attribute(token.attributes, "class");
    if (cls && hasWord(*cls, "pg-boilerplate")) return true;
    std::optional<std::string> id = attribute(token.attributes, "id");
    if (id && (*id == "pg-header" || *id == "pg-footer")) return true;
    // Drops a picture caption placed inside a heading, so it does not become part of the title.
    // The class is searched for the letters anywhere, so "imgcaption" matches as well.
    if (heading_ > 0 && headingLevel(name) == 0 && cls &&
        asciiLowerCopy(*cls).find("caption") != std::string::npos) {
      return true;
    }
    return false;
  }

  // Starts from the parent's styling. The style attribute is applied after the tag name and can
  // overrule it: an i element with "font-style: normal" is upright.
  static void styleOf(const Token& token, Styling& styling) {
    const std::string& n = token.name;
    if (oneOf(n, {"i", "em", "cite", "dfn", "var", "u", "ins"})) styling.italic = true;
    if (n == "b" || n == "strong") styling.bold = true;
    if (!token.attributes.empty()) {
      if (std::optional<std::string> css = attribute(token.attributes, "style")) {
        applyStyle(*css, styling);
      }
    }
  }

  void close(const std::string& name) {
    if (capturingTitle_ && name == "title") {
      capturingTitle_ = false;
      std::vector<Run> one{{decodeHtmlEntities(titleText_), {}}};
      std::string t;
      for (const Run& r : normaliseRuns(one)) t += r.text;
      for (char& c : t) {
        if (c == '\n') c = ' ';
      }
      // An empty title leaves doc_.title unset, so a later title in the head can still be taken.
      if (!t.empty()) doc_.title = t;
      return;
    }
    // Without this test a stray end tag would match nothing and the loop below would empty the
    // whole stack.
    auto it = counts_.find(name);
    if (it == counts_.end() || it->second == 0) return;  // nothing of that name is open
    bool wasSkipping = skipping();
    // Also closes inner elements left open: in "<b><i>x</b>" the i goes with the b. Each popped
    // element takes back its own share of the counters.
    while (!stack_.empty()) {
      OpenElement top = std::move(stack_.back());
      stack_.pop_back();
      --counts_[top.name];
      if (top.skip) --skipDepth_;
      if (top.list) lists_.pop_back();
      if (top.mute) --muted_;
      if (top.note) note_.clear();
      if (top.name == name) break;
    }
    // An end tag inside a skipped element must not split the paragraph around that element.
    if (wasSkipping && skipping()) return;
    if (headingLevel(name) > 0 || isBlock(name)) endBlock();
  }

  // Turns the gathered runs into one block and resets the heading level. Nested block tags may
  // call it several times in a row: without text it adds no block.
  void endBlock() {
    std::vector<Run> runs = normaliseRuns(runs_);
    runs_.clear();
    int level = heading_;
    heading_ = 0;
    if (runs.empty()) return;
    HtmlBlock block;
    if (level > 0) {
      block.heading = true;
      block.level = level;
      // Heading text is taken without markup, so italics and bold are dropped, and breaks become
      // blanks to keep it on one line.
      for (const Run& r : runs) block.text += r.text;
      std::replace(block.text.begin(), block.text.end(), '\n', ' ');
    } else {
      block.text = paragraphText(runs);
    }
    if (!block.text.empty()) doc_.blocks.push_back(std::move(block));
  }

  TagScanner scanner_;
  HtmlDocument doc_;
  std::vector<OpenElement> stack_;
  // How many elements of each name are on stack_. It lets close() and the head and pre tests
  // answer without walking the stack, so it has to change with each push and pop.
  std::map<std::string, std::size_t, std::less<>> counts_;
  // The number of open elements that are skipped; text is read again when it is back at 0.
  int skipDepth_ = 0;
  // The level of the heading being gathered, or 0 for a paragraph.
  int heading_ = 0;
  std::vector<Run> runs_;
  std::vector<ListCounter> lists_;
  bool capturingTitle_ = false;
  std::string titleText_;
  int firstNote_ = 1;
  int muted_ = 0;
  // Whether the words of the muted element belong to refs_.back().
  bool refOpen_ = false;
  // Placeholders refer to these by index, so entries must not be removed or reordered before
  // resolveNotes.
  std::vector<NoteRef> refs_;
  std::string note_;                                  // the id of the note being read
  std::map<std::string, std::vector<Run>> noteText_;  // each note's styled text
  // The ids in page order, which the map above does not keep because it sorts by id.
  std::vector<std::string> noteOrder_;
  std::vector<std::size_t> noteAt_;  // the block each note body stood before
};

std::string lowered(std::string_view text) {
  return model::utf16ToUtf8(model::lowerCase(model::utf8ToUtf16(text)));
}

bool chapterTitle(const std::string& text) { return model::isChapterTitle(std::string_view(text)); }

std::size_t utf16Length(std::string_view text) { return model::utf8ToUtf16(text).size(); }

// Headings merged, a heading that follows a chapter title and is none itself.
std::vector<HtmlBlock> mergeHeadings(std::vector<HtmlBlock> blocks) {
  std::vector<HtmlBlock> out;
  bool lastMerged = false;
  for (HtmlBlock& block : blocks) {
    // The second heading must not outrank the first. If "Chapter 1" counts as a chapter title, an
    // h2 of that text and an h3 "The Storm" become "Chapter 1 — The Storm" at level 2.
    if (block.heading && !out.empty() && out.back().heading && !lastMerged &&
        block.level >= out.back().level && chapterTitle(out.back().text) &&
        !chapterTitle(block.text) && utf16Length(block.text) <= kMaxMergedHeading) {
      out.back().text += " — " + block.text;
      // Allows one merge per chapter title; a third heading in a row stays separate.
      lastMerged = true;
      continue;
    }
    lastMerged = false;
    out.push_back(std::move(block));
  }
  return out;
}

// Runs of three or more headings dropped, but for a last heading that leads a
// chapter.
std::vector<HtmlBlock> dropContentsRuns(std::vector<HtmlBlock> blocks) {
  std::vector<HtmlBlock> out;
  std::size_t i = 0;
  while (i < blocks.size()) {
    if (!blocks[i].heading) {
      out.push_back(std::move(blocks[i++]));
      continue;
    }
    std::size_t end = i;
    while (end < blocks.size() && blocks[end].heading) ++end;
    // One or two headings in a row are normal, such as a part above its chapter.
    if (end - i < 3) {
      for (; i < end; ++i) out.push_back(std::move(blocks[i]));
      continue;
    }
    const HtmlBlock& last = blocks[end - 1];
    bool followed = end < blocks.size();
    std::string lastLow = lowered(last.text);
    bool repeats = false;
    // A last heading whose text came earlier in the run is taken for the real one after its entry
    // in a contents list. "Preface", "One", "Two", "Preface" followed by text keeps the last
    // "Preface".
    for (std::size_t k = i; k + 1 < end && !repeats; ++k)
      repeats = lowered(blocks[k].text) == lastLow;
    // A run at the very end of the page leads no text and is dropped whole.
    if (followed &&
        (chapterTitle(lastLow) || model::hasAnyLabel(std::string_view(last.text)) || repeats)) {
      out.push_back(std::move(blocks[end - 1]));
    }
    i = end;
  }
  return out;
}

bool startsWithAt(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word;
}

// A frame line: "***", blanks, then `what` and "THE" or "THIS PROJECT GUTENBERG EBOOK".
bool isFrameLine(std::string_view line, std::string_view what) {
  line = trimmed(line);
  if (!line.starts_with("***")) return false;
  line = trimmed(line.substr(3));
  if (!startsWithAt(line, what)) return false;
  line = trimmed(line.substr(what.size()));
  return startsWithAt(line, "THE PROJECT GUTENBERG EBOOK") ||
         startsWithAt(line, "THIS PROJECT GUTENBERG EBOOK");
}

// The index of the first line of `text` that is a frame line, or npos.
std::size_t frameLine(std::string_view text, std::string_view what) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    // The result is the offset where the line begins, counted before its leading blanks are
    // trimmed.
    if (isFrameLine(line, what)) return start;
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::string_view::npos;
}

}  // namespace

// Keeps what lies between the two frame lines and takes the title from the text up to the first.
// Unless both lines are found, the blocks come back unchanged with stripped left unset.
GutenbergBlocks stripGutenbergBlocks(std::vector<HtmlBlock> blocks) {
  GutenbergBlocks out;
  // The value blocks.size() means not found, for both indexes.
  std::size_t start = blocks.size(), end = blocks.size();
  std::size_t startAt = 0, endAt = 0;
  for (std::size_t i = 0; i < blocks.size() && start == blocks.size(); ++i) {
    if ((startAt = frameLine(blocks[i].text, "START OF")) != std::string::npos) start = i;
  }
  for (std::size_t i = start; i < blocks.size() && end == blocks.size(); ++i) {
    std::string_view text = blocks[i].text;
    std::size_t from = i == start ? startAt + 3 : 0;
    std::size_t at = frameLine(text.substr(from), "END OF");
    if (at != std::string::npos) {
      end = i;
      // The search ran on a part of the block, so from is added to give an offset into the whole
      // text.
      endAt = from + at;
    }
  }
  if (start == blocks.size() || end == blocks.size()) {
    out.blocks = std::move(blocks);
    return out;
  }
  for (std::size_t i = 0; i <= start && !out.title; ++i) {
    std::string_view text = blocks[i].text;
    std::size_t at = text.find("Title:");
    // Accepts "Title:" at the start of a line only, so "Original Title:" is passed over.
    while (at != std::string_view::npos && at > 0 && text[at - 1] != '\n') {
      at = text.find("Title:", at + 1);
    }
    if (at == std::string_view::npos) continue;
    std::size_t lf = text.find('\n', at);
    std::string_view value =
        trimmed(text.substr(at + 6, lf == std::string_view::npos ? lf : lf - at - 6));
    if (!value.empty()) out.title = std::string(value);
  }
  auto afterLine = [](const std::string& text, std::size_t at) {
    std::size_t lf = text.find('\n', at);
    // trimmed gives a view into a temporary here, so it is copied to a string within the same
    // expression.
    return lf == std::string::npos ? std::string() : std::string(trimmed(text.substr(lf + 1)));
  };
  std::string head = afterLine(blocks[start].text, startAt);
  std::string tail =
      start == end ? std::string() : std::string(trimmed(blocks[end].text.substr(0, endAt)));
  // One block holds both frame lines. The text between them becomes the head and there is no tail,
  // so nothing is added twice.
  if (start == end) {
    std::size_t from = startAt;
    std::size_t lf = blocks[start].text.find('\n', from);
    head = lf == std::string::npos || lf + 1 > endAt
               ? std::string()
               : std::string(
                     trimmed(std::string_view(blocks[start].text).substr(lf + 1, endAt - lf - 1)));
  }
  if (!head.empty()) out.blocks.push_back({false, 0, head});
  for (std::size_t i = start + 1; i < end; ++i) out.blocks.push_back(std::move(blocks[i]));
  if (!tail.empty()) out.blocks.push_back({false, 0, tail});
  out.stripped = true;
  return out;
}

// Returns how many blocks come before the first labelled heading, or 0 when there is no such
// heading, it opens the page, or too much text comes before it.
std::size_t frontMatterEnd(const std::vector<HtmlBlock>& blocks) {
  std::size_t first = blocks.size();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].heading && model::hasAnyLabel(std::string_view(blocks[i].text))) {
      first = i;
      break;
    }
  }
  if (first == 0 || first == blocks.size()) return 0;
  std::int64_t before = 0, all = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::int64_t words = model::countWords(std::string_view(blocks[i].text));
    all += words;
    if (i < first) before += words;
  }
  // At most a fifth of the words may come first: of 1000 words, 200 still count as front matter
  // and 201 do not.
  return 5 * before <= all ? first : 0;
}

std::string frontMatterMarkdown(std::string_view title, const std::vector<HtmlBlock>& blocks,
                                std::size_t end) {
  if (end == 0) return "";
  std::string out = "# " + std::string(title) + "\n";
  // Headings are written as plain text without '#', so the title above remains the one heading
  // this part adds.
  for (std::size_t i = 0; i < end; ++i) out += "\n" + blocks[i].text + "\n";
  return out;
}

HtmlDocument readHtml(std::string_view html, int firstNote) {
  return HtmlWalker(html, firstNote).run();
}

bool isContentsHeading(std::string_view text) {
  std::string t(trimmed(text));
  // One closing full stop is allowed, so "Contents." matches. The rest must equal a listed name in
  // full, so a chapter called "Contents of the Chest" is left alone.
  if (!t.empty() && t.back() == '.') t.pop_back();
  std::string low = lowered(trimmed(t));
  return oneOf(low, {"contents", "table of contents", "sommaire", "table des matières",
                     "table des matieres", "inhalt", "inhaltsverzeichnis", "índice", "indice"});
}

// The order matters. A contents heading becomes a paragraph first, so it is not merged or counted
// in a run. Merging comes before dropping, so a chapter title and its subtitle count as one
// heading towards the limit of three.
std::vector<HtmlBlock> cleanBlocks(std::vector<HtmlBlock> blocks) {
  for (HtmlBlock& block : blocks) {
    if (block.heading && isContentsHeading(block.text)) {
      block.heading = false;
      block.level = 0;
    }
  }
  return dropContentsRuns(mergeHeadings(std::move(blocks)));
}

std::string blocksToMarkdown(const std::vector<HtmlBlock>& blocks,
                             const std::function<int(int)>& level) {
  std::string out;
  for (const HtmlBlock& block : blocks) {
    if (!out.empty()) out += "\n\n";
    if (block.heading) {
      // Without a mapping the block's own level is used. The clamp keeps the result within the six
      // levels Markdown has.
      int mapped = std::clamp(level ? level(block.level) : block.level, 1, 6);
      out.append(static_cast<std::size_t>(mapped), '#');
      out += ' ';
    }
    out += block.text;
  }
  if (!out.empty()) out += '\n';
  return out;
}

HtmlMarkdown htmlToMarkdown(std::string_view html, std::string_view frontMatterTitle) {
  HtmlDocument doc = readHtml(html);
  // The frame goes first, so that headings outside it do not affect the levels and counts below.
  GutenbergBlocks framed = stripGutenbergBlocks(std::move(doc.blocks));
  std::vector<HtmlBlock> blocks = cleanBlocks(std::move(framed.blocks));
  HtmlMarkdown out;
  out.gutenberg = framed.stripped;
  // A title from the frame is preferred to the one in the head.
  out.title = framed.title ? framed.title : doc.title;
  auto smallestLevel = [&] {
    // Seven lies below h6, so the first heading met replaces it. For levels 2, 1, 1 the result is
    // smallest 1, twice, among 3 headings.
    int smallest = 7, atSmallest = 0, headings = 0;
    for (const HtmlBlock& b : blocks) {
      if (!b.heading) continue;
      ++headings;
      if (b.level < smallest) {
        smallest = b.level;
        atSmallest = 0;
      }
      if (b.level == smallest) ++atSmallest;
    }
    return std::tuple{smallest, atSmallest, headings};
  };
  int smallest = 7, atSmallest = 0, headings = 0;
  std::tie(smallest, atSmallest, headings) = smallestLevel();
  if (headings == 0) {
    out.md = blocksToMarkdown(blocks);
    return out;
  }
  // A lone heading of the smallest level over the others is the book's title;
  // a frame's credits may come before it.
  auto first =
      std::find_if(blocks.begin(), blocks.end(), [](const HtmlBlock& b) { return b.heading; });
  bool onlyFramedBefore = first == blocks.begin() || framed.stripped;
  // With levels 1, 2, 2 the h1 is taken out as the title, and the h2 headings become the top
  // level.
  if (atSmallest == 1 && headings >= 2 && first->level == smallest && onlyFramedBefore) {
    if (!framed.title) out.title = first->text;
    blocks.erase(first);
    // The levels must be taken again, since the block that held the smallest is gone.
    std::tie(smallest, atSmallest, headings) = smallestLevel();
  }
  // Front matter only in a page whose headings are mostly labelled ("Chapter
  // 1"): in a dictionary, the letter C is no chapter.
  std::size_t labelled =
      static_cast<std::size_t>(std::count_if(blocks.begin(), blocks.end(), [](const HtmlBlock& b) {
        return b.heading && model::hasAnyLabel(std::string_view(b.text));
      }));
  // Half is enough: 3 labelled headings out of 6 pass, 2 out of 6 do not.
  std::size_t frontEnd =
      2 * labelled >= static_cast<std::size_t>(headings) ? frontMatterEnd(blocks) : 0;
  if (frontEnd > 0) {
    std::vector<HtmlBlock> front(blocks.begin(),
                                 blocks.begin() + static_cast<std::ptrdiff_t>(frontEnd));
    blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(frontEnd));
    // Headings moved to the front part no longer count, neither for the level nor for the number
    // reported.
    std::tie(smallest, atSmallest, headings) = smallestLevel();
    out.md = frontMatterMarkdown(frontMatterTitle, front, front.size()) + "\n";
  }
  out.headings = headings;
  // Shifts the levels so that the smallest left becomes 1: with smallest 2, an h3 is written with
  // two '#'.
  out.md += blocksToMarkdown(blocks, [smallest](int l) { return l - smallest + 1; });
  return out;
}

// Adds to the counts given, so several pages can be summed. It scans the raw page rather than the
// tokens, so images in skipped parts are included; an end tag does not match because of its slash.
void addHtmlLossCounts(std::string_view html, LossCounts& counts) {
  auto count = [&](std::string_view tag) {
    std::int64_t n = 0;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
      ++at;
      if (asciiLowerCopy(html.substr(at, tag.size())) == tag) ++n;
    }
    return n;
  };
  counts[std::string(kLossImages)] += count("img");
  counts[std::string(kLossTableLayout)] += count("table");
}

LossCounts htmlLossCounts(std::string_view html) {
  LossCounts counts;
  addHtmlLossCounts(html, counts);
  return counts;
}

ReadResult readHtmlFile(const FileInput& input) {
  std::string text = decodeText(input.bytes);
  ReadContext fallback;
  // The fallback is declared outside the expression because context is a reference and must stay
  // valid to the end.
  const ReadContext& context = input.context ? *input.context : fallback;
  HtmlMarkdown md = htmlToMarkdown(text, context.frontMatterTitle);
  // A page with no text left gives an empty result instead of a source.
  if (trimmed(md.md).empty()) return std::optional<ImportSource>();
  ImportSource source =
      structuredSource(input.title, md.md, md.headings, "html", md.title.value_or(""), context);
  // Counted on the decoded page, since the Markdown no longer shows what was left out.
  source.losses = htmlLossCounts(text);
  if (md.gutenberg) source.plain = PlainInfo{0, true};
  return std::optional<ImportSource>(std::move(source));
}

void registerHtmlReader(ReaderRegistry& registry) { registry.addExtension("html", readHtmlFile); }

}  // namespace velisk::import
