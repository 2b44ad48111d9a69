// The Final Draft reader: one pass of the tag tokenizer over the `Content`
// element, each `Paragraph` written by its type in the screenplay form.
#include <unicode/unistr.h>

#include <cctype>
#include <optional>
#include <vector>

#include "import/fdx.h"
#include "import/pipeline.h"
#include "import/tags.h"

namespace velisk::import {
namespace {

// Turns a Final Draft script into Fountain text and counts its styled runs. FdxReader walks the
// tags and gathers one Paragraph at a time, with the summaries and notes found inside it, and
// endParagraph hands it to FdxWriter. The writer holds a speech back until another kind of
// paragraph ends it, because its lines must stay together, and finish joins the pieces with blank
// lines. An empty result tells readFdxFile that there was nothing to read. The loss count is a
// second walk over the same part of the document.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Line feeds and the blanks around them made single blanks, trimmed.
std::string joinLines(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t lf = text.find_first_of("\r\n", i);
    if (lf == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    std::string_view before = text.substr(i, lf - i);
    while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
      before.remove_suffix(1);
    out += before;
    // Skips every blank and line break that follows, so "to \r\n\n  the door" becomes "to the
    // door" with one blank. Blanks within a line are kept.
    std::size_t next = lf;
    while (next < text.size() && isBlank(text[next])) ++next;
    out += ' ';
    i = next;
  }
  return trim(out);
}

// Goes through ICU so that letters outside ASCII change as well: "José" gives "JOSÉ".
std::string upper(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper()
      .toUTF8String(out);
  return out;
}

// A scene heading the screenplay form recognises without a leading ".".
bool isPlainSceneHeading(std::string_view text) {
  std::string low = asciiLowerCopy(text);
  for (std::string_view prefix :
       {"int./ext", "int/ext", "ext./int", "ext/int", "i/e", "int", "ext", "est"}) {
    // The prefix must be followed by a dot or a blank, so "INT. HOUSE" matches, while "Interior"
    // and a bare "INT" do not.
    if (!low.starts_with(prefix) || low.size() == prefix.size()) continue;
    char next = low[prefix.size()];
    if (next != '.' && !isBlank(next)) continue;
    // Must be in capitals, since "est" is also an ordinary word in some languages: "EST. HARBOUR"
    // matches, "est. 1920" does not.
    if (prefix == "est" && !text.starts_with("EST")) continue;
    return true;
  }
  return false;
}

// A line the screenplay form would take as a scene heading.
bool looksLikeSceneHeading(std::string_view text) {
  if (isPlainSceneHeading(text)) return true;
  // A letter or digit must follow the dot, so a line that opens with an ellipsis is not taken for
  // a heading.
  return text.size() > 1 && text[0] == '.' && std::isalnum(static_cast<unsigned char>(text[1]));
}

// The number is written between two "#" marks, so only letters, digits, dots and hyphens may stand
// in it: "12A" passes, "12 A" does not.
bool isSceneNumber(std::string_view number) {
  if (number.empty()) return false;
  for (char c : number) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

struct Paragraph {
  // Stands when the tag has no type or an empty one.
  std::string type = "Action";
  std::string number;
  std::string text;
  // One entry for each paragraph of a summary, possibly empty. Used for scene headings.
  std::vector<std::string> summary;
  // Each note is already wrapped in its "%%" marks.
  std::vector<std::string> notes;
};

class FdxWriter {
 public:
  void add(Paragraph p) {
    std::string text = joinLines(p.text);
    std::string notes;
    for (const std::string& n : p.notes) notes += (notes.empty() ? "" : " ") + n;
    // Without text only the notes are written, as a piece of their own, and no scene is counted.
    // With no notes either, the speech in progress stays open, so an empty paragraph does not
    // split it.
    if (text.empty()) {
      if (!notes.empty()) {
        endDialogue();
        pieces_.push_back(notes);
      }
      return;
    }
    auto withNotes = [&](std::string line) { return notes.empty() ? line : line + " " + notes; };
    if (p.type != "Scene Heading" && looksLikeSceneHeading(text)) {
      text = "!" + text;  // the screenplay form's mark of a line that is not a heading
    }
    const std::string& type = p.type;
    if (type == "Dialogue" || type == "Parenthetical") {
      std::string line = text;
      if (type == "Parenthetical" && !(line.starts_with("(") && line.ends_with(")"))) {
        line = "(" + line + ")";
      }
      // Character, parenthetical and dialogue gather in one piece, as in "JOHN\n(softly)\nHello.",
      // because a blank line would end the speech in Fountain.
      dialogue_ += (dialogue_.empty() ? "" : "\n") + withNotes(line);
      return;
    }
    // The pending speech must be stored before this paragraph, or the two would change places. A
    // new character ends the speech of the one before in the same way.
    endDialogue();
    if (type == "Character") {
      dialogue_ = withNotes(upper(text));
    } else if (type == "Scene Heading") {
      ++scenes_;
      // A heading without a known prefix gets a leading dot to force it: "HOUSE" becomes ".HOUSE".
      // With the number 12, "INT. HOUSE" becomes "INT. HOUSE #12#".
      std::string line = isPlainSceneHeading(text) ? text : "." + text;
      std::string number = trim(p.number);
      if (isSceneNumber(number)) line += " #" + number + "#";
      // All summary paragraphs go on one line, since "=" marks a single line as a synopsis. Notes
      // follow on their own line, which keeps the heading line free of them.
      std::string summary;
      for (const std::string& s : p.summary) {
        if (!s.empty()) summary += (summary.empty() ? "" : " ") + s;
      }
      if (!summary.empty()) line += "\n= " + summary;
      if (!notes.empty()) line += "\n" + notes;
      pieces_.push_back(line);
    } else if (type == "Transition") {
      pieces_.push_back(withNotes("> " + upper(text)));
    } else {
      pieces_.push_back(withNotes(text));
    }
  }

  FdxScreenplay finish() {
    // A script that ends in dialogue still has its last speech waiting here.
    endDialogue();
    FdxScreenplay out;
    for (const std::string& piece : pieces_) out.text += (out.text.empty() ? "" : "\n\n") + piece;
    if (!out.text.empty()) out.text += '\n';
    out.scenes = scenes_;
    return out;
  }

 private:
  void endDialogue() {
    if (!dialogue_.empty()) pieces_.push_back(std::move(dialogue_));
    // A moved-from string has no promised content, so it is emptied before the next speech.
    dialogue_.clear();
  }
  std::vector<std::string> pieces_;
  std::string dialogue_;
  int scenes_ = 0;
};

// The inner text of the first `Content` element, or the whole text.
std::string_view contentOf(std::string_view xml) {
  std::size_t at = 0;
  while ((at = xml.find("<Content", at)) != std::string_view::npos) {
    // Eight is the length of "<Content". The character after it is checked so that a longer name
    // such as "<Contents" is passed over.
    std::size_t after = at + 8;
    if (after < xml.size() && (xml[after] == '>' || isBlank(xml[after]) || xml[after] == '/'))
      break;
    at = after;
  }
  if (at == std::string_view::npos) return xml;
  std::size_t open = xml.find('>', at);
  if (open == std::string_view::npos) return {};
  // Without a closing tag the rest of the text is taken. The result is a view into the caller's
  // text, which must outlive it.
  std::size_t close = xml.find("</Content>", open);
  return xml.substr(open + 1,
                    close == std::string_view::npos ? std::string_view::npos : close - open - 1);
}

// The walk: script paragraphs, the paragraphs of a summary or a note inside
// them, and the text of their `Text` runs.
class FdxReader {
 public:
  FdxScreenplay read(std::string_view content) {
    TagScanner scanner(content);
    Token token;
    while (scanner.next(token)) {
      if (token.kind == TokenKind::kText) {
        // Text outside a `Text` run, such as the indentation between tags, is ignored.
        if (inText_) target() += decodeHtmlEntities(token.text);
      } else if (token.kind == TokenKind::kOpen) {
        open(token);
      } else {
        close(token.name);
      }
    }
    // Writes a paragraph whose closing tag never came. After a normal close this does nothing.
    endParagraph();
    return writer_.finish();
  }

 private:
  bool nested() const { return summaryDepth_ > 0 || note_.has_value(); }

  // Inside a summary or note, text goes to inner_ and leaves the script paragraph untouched. Text
  // outside any paragraph lands there too and is dropped when the next nested paragraph opens.
  std::string& target() { return nested() ? inner_ : (paragraph_ ? paragraph_->text : inner_); }

  void open(const Token& token) {
    const std::string& name = token.name;
    if (name == "text") {
      inText_ = !token.selfClosing;
    } else if (name == "paragraph") {
      if (nested()) {
        inner_.clear();
      } else {
        // A script paragraph inside another ends the outer one first, so the two are written one
        // after the other.
        endParagraph();
        paragraph_ = Paragraph{};
        if (auto type = attribute(token.attributes, "type"); type && !type->empty()) {
          paragraph_->type = *type;
        }
        paragraph_->number = attribute(token.attributes, "number").value_or("");
        // No closing tag follows a self-closing one, so it ends here.
        if (token.selfClosing) endParagraph();
      }
    } else if (name == "summary" && !token.selfClosing) {
      ++summaryDepth_;
    } else if (name == "scriptnote" && !token.selfClosing && !note_) {
      note_ = Note{trim(attribute(token.attributes, "name").value_or("")), {}};
    }
  }

  void close(const std::string& name) {
    if (name == "text") {
      inText_ = false;
    } else if (name == "paragraph") {
      if (nested()) {
        std::string text = joinLines(inner_);
        inner_.clear();
        // A note inside a summary keeps its own text, because the note is tested first.
        if (note_) {
          if (!text.empty()) note_->parts.push_back(text);
        } else if (paragraph_) {
          paragraph_->summary.push_back(text);
        }
      } else {
        endParagraph();
      }
    } else if (name == "summary" && summaryDepth_ > 0) {
      --summaryDepth_;
    } else if (name == "scriptnote" && note_) {
      std::string text;
      for (const std::string& part : note_->parts) text += (text.empty() ? "" : " ") + part;
      // A note named "Ann" with the parts "Cut this" and "soon" becomes "%%Ann: Cut this soon%%".
      // One without text, or outside a paragraph, is dropped.
      if (!text.empty() && paragraph_) {
        paragraph_->notes.push_back("%%" + (note_->name.empty() ? "" : note_->name + ": ") + text +
                                    "%%");
      }
      note_.reset();
    }
  }

  // May be called with no paragraph open. The reset after the move keeps the same paragraph from
  // being written twice.
  void endParagraph() {
    if (paragraph_) writer_.add(std::move(*paragraph_));
    paragraph_.reset();
    inText_ = false;
  }

  struct Note {
    std::string name;
    std::vector<std::string> parts;
  };
  FdxWriter writer_;
  std::optional<Paragraph> paragraph_;
  std::optional<Note> note_;
  int summaryDepth_ = 0;
  bool inText_ = false;
  // Text of the summary or note paragraph being read, emptied at both its start and its end.
  std::string inner_;
};

ReadResult readFdxFile(const FileInput& input) {
  std::string xml = decodeText(input.bytes);
  FdxScreenplay play = fdxToFountain(xml);
  if (play.text.empty()) return std::optional<ImportSource>();
  ImportSource source;
  source.kind = SourceKind::kMarkdown;
  source.name = nfcName(input.title);
  source.text = std::move(play.text);
  source.source = "fdx";
  source.losses = fdxLossCounts(xml);
  return std::optional<ImportSource>(std::move(source));
}

}  // namespace

// Each call gets a fresh reader, since depth, notes and pieces written build up in its members.
FdxScreenplay fdxToFountain(std::string_view xml) { return FdxReader().read(contentOf(xml)); }

LossCounts fdxLossCounts(std::string_view xml) {
  // Counts runs, not characters, and a style of blanks alone does not count. The entry is returned
  // even when the count is zero.
  std::int64_t styled = 0;
  TagScanner scanner(contentOf(xml));
  Token token;
  while (scanner.next(token)) {
    if (token.kind != TokenKind::kOpen || token.name != "text") continue;
    std::optional<std::string> style = attribute(token.attributes, "style");
    if (style && !trim(*style).empty()) ++styled;
  }
  return {{std::string(kLossBodyFormatting), styled}};
}

void registerFdxReader(ReaderRegistry& registry) { registry.addExtension("fdx", readFdxFile); }

}  // namespace velisk::import
