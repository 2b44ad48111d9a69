// The OpenDocument reader: the text styles first, then one pass of the tag
// tokenizer (prefixes kept) over the document body.
#include <algorithm>
#include <initializer_list>
#include <map>

#include "import/html.h"
#include "import/odt.h"
#include "import/pipeline.h"
#include "import/tags.h"

namespace velisk::import {
namespace {

// Limit on the open-element stack; deeper elements are not pushed.
constexpr std::size_t kMaxDepth = 512;
// Longest run of blanks one text:s may produce, however large its count.
constexpr int kMaxSpaces = 8;

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose whole content is left out. The note citation is among them because open() writes
// its own number for each note.
bool isSkipped(std::string_view name) {
  return oneOf(name, {"office:automatic-styles", "office:styles", "office:font-face-decls",
                      "office:scripts", "office:annotation", "text:tracked-changes",
                      "text:table-of-content", "text:alphabetical-index", "text:illustration-index",
                      "text:user-index", "text:bibliography", "text:object-index",
                      "text:table-index", "draw:frame", "text:note-citation"});
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Accepts "bold" and "bolder", or a number from 600 up. At most four digits are let through, so
// std::stoi can neither throw nor overflow; "normal" is not bold.
bool isWeightBold(std::string_view weight) {
  if (weight.starts_with("bold")) return true;
  if (weight.empty() || weight.size() > 4 ||
      !std::all_of(weight.begin(), weight.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  return std::stoi(std::string(weight)) >= 600;
}

using StyleMap = std::map<std::string, Styling, std::less<>>;

// Each style:style with italic, an underline or bold in its text properties.
StyleMap textStyles(std::string_view xml) {
  StyleMap styles;
  TagScanner scanner(xml, false);
  Token token;
  std::string current;
  while (scanner.next(token)) {
    if (token.kind == TokenKind::kClose) {
      // Clearing the name at the close keeps text properties outside a style:style from being
      // stored under the last style seen.
      if (token.name == "style:style") current.clear();
      continue;
    }
    if (token.kind != TokenKind::kOpen) continue;
    if (token.name == "style:style") {
      current = attribute(token.attributes, "style:name").value_or("");
    } else if (token.name == "style:text-properties" && !current.empty()) {
      Styling s;
      std::string fontStyle = attribute(token.attributes, "fo:font-style").value_or("");
      std::string underline =
          attribute(token.attributes, "style:text-underline-style").value_or("none");
      // Styling as used here carries italic and bold, so an underline is shown as italic.
      s.italic = fontStyle == "italic" || fontStyle == "oblique" ||
                 (!underline.empty() && underline != "none");
      s.bold = isWeightBold(attribute(token.attributes, "fo:font-weight").value_or(""));
      // Plain styles are not stored, so an element naming one keeps the styling of its parent in
      // open().
      if (s.italic || s.bold) styles[current] = s;
    }
  }
  return styles;
}

// One entry of the stack. The style is the effective one, inheritance included; skip marks only
// the element that started a skipped part, not those inside it.
struct OpenElement {
  std::string name;
  Styling style;
  bool skip = false;
};

// Turns the tag stream into Markdown blocks. Text collects in runs_ until a paragraph or heading
// ends and endBlock() makes a block of it. Note bodies collect apart in note_, so a note in
// mid-paragraph does not disturb the runs around it. The stack carries inherited styling and tells
// when a skipped part ends. One walker serves one run(), since nothing is reset.
class OdtWalker {
 public:
  OdtWalker(std::string_view xml, StyleMap styles)
      : scanner_(xml, false), styles_(std::move(styles)) {}

  OdtMarkdown run() {
    Token token;
    while (scanner_.next(token)) {
      if (token.kind == TokenKind::kText) {
        text(decodeHtmlEntities(token.text));
      } else if (token.kind == TokenKind::kOpen) {
        open(token);
      } else {
        close(token.name);
      }
    }
    // Flushes text that no closing paragraph or heading has ended.
    endBlock();
    OdtMarkdown out;
    for (const std::string& block : blocks_) out.md += (out.md.empty() ? "" : "\n\n") + block;
    // Definitions come after all blocks, numbered from 1 to match the references open() wrote.
    for (std::size_t i = 0; i < notes_.size(); ++i) {
      out.md += (out.md.empty() ? "" : "\n\n") + std::string("[^") + std::to_string(i + 1) +
                "]: " + notes_[i];
    }
    if (!out.md.empty()) out.md += '\n';
    out.headings = headings_;
    out.footnotes = static_cast<int>(notes_.size());
    return out;
  }

 private:
  Styling style() const { return stack_.empty() ? Styling{} : stack_.back().style; }
  bool skipping() const { return skipDepth_ > 0; }
  bool inNote() const { return noteDepth_ > 0; }

  void text(const std::string& piece) {
    if (skipping() || piece.empty()) return;
    // Note text is gathered without its styling.
    if (inNote()) {
      note_ += piece;
      return;
    }
    Styling s = style();
    bool content = piece.find_first_not_of(" \t\n\r") != std::string::npos;
    // A piece of white space joins the run before it whatever its style, so bold "a", plain " ",
    // bold "b" become one bold run instead of three.
    if (!runs_.empty() && (!content || (runs_.back().style.italic == s.italic &&
                                        runs_.back().style.bold == s.bold))) {
      runs_.back().text += piece;
    } else {
      runs_.push_back({piece, s});
    }
  }

  void open(const Token& token) {
    const std::string& name = token.name;
    if (skipping() && !token.selfClosing) {
      // Elements inside a skipped part are still pushed, so that their closing tags match them.
      // Otherwise the close of a draw:frame nested in another would end the skipping too early.
      // They carry no skip mark, as the outer element already has it.
      if (stack_.size() < kMaxDepth) push(name, style(), false);
      return;
    }
    if (skipping()) return;
    if (name == "text:s") {
      std::string count = attribute(token.attributes, "text:c").value_or("1");
      int n = 1;
      if (!count.empty() && count.size() <= 2 &&
          std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        n = std::stoi(count);
      } else if (!count.empty()) {
        n = kMaxSpaces;
      }
      // No count gives one blank, "3" gives three, "12" is clamped to eight, and "0" adds nothing.
      // Anything longer than two characters or not numeric counts as eight.
      text(std::string(static_cast<std::size_t>(std::clamp(n, 0, kMaxSpaces)), ' '));
    } else if (name == "text:tab") {
      text(" ");
    } else if (name == "text:line-break") {
      if (!inNote()) text("\n");
    } else if (name == "text:note") {
      // The number this note will have once endNote() stores it: with two notes stored, the third
      // reference reads "[^3]".
      if (!inNote()) text("[^" + std::to_string(notes_.size() + 1) + "]");
    } else if (name == "text:note-body") {
      // A self-closing body has no closing tag to bring noteDepth_ down again, so it must not
      // raise it.
      if (!token.selfClosing) {
        ++noteDepth_;
        note_.clear();
      }
    } else if (name == "text:h" && !inNote()) {
      // Must come before heading_ is set, because endBlock() resets it and would otherwise give
      // pending text this level.
      endBlock();
      std::string level = attribute(token.attributes, "text:outline-level").value_or("1");
      int n = 1;
      if (!level.empty() && level.size() <= 2 &&
          std::all_of(level.begin(), level.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        n = std::stoi(level);
      }
      // Markdown has six heading levels: "9" becomes 6 and "0" becomes 1. A missing or unusable
      // level counts as 1.
      heading_ = std::clamp(n, 1, 6);
    } else if (name == "text:p" && !inNote()) {
      endBlock();
    }
    // A self-closing element has no closing tag that would pop it.
    if (token.selfClosing || stack_.size() >= kMaxDepth) return;
    Styling s = style();
    if (oneOf(name, {"text:span", "text:p", "text:h"})) {
      if (auto styleName = attribute(token.attributes, "text:style-name")) {
        auto it = styles_.find(*styleName);
        // The named style replaces the inherited one rather than adding to it: an italic span
        // inside a bold paragraph comes out italic only.
        if (it != styles_.end()) s = it->second;
      }
    }
    push(name, s, isSkipped(name));
  }

  // The only place that grows the stack. counts_ and skipDepth_ must change with it, and close()
  // undoes all three.
  void push(const std::string& name, Styling s, bool skip) {
    stack_.push_back({name, s, skip});
    ++counts_[name];
    if (skip) ++skipDepth_;
  }

  void close(const std::string& name) {
    auto it = counts_.find(name);
    // A closing tag with no open partner is ignored; without this check the loop below would empty
    // the whole stack looking for it.
    if (it == counts_.end() || it->second == 0) return;
    // Taken before popping, since afterwards the end of a skipped element looks like visible
    // content.
    bool wasSkipping = skipping();
    while (!stack_.empty()) {
      OpenElement top = std::move(stack_.back());
      stack_.pop_back();
      --counts_[top.name];
      if (top.skip) --skipDepth_;
      // Checked for each popped element, so a note body left open still ends when an element
      // around it closes.
      if (top.name == "text:note-body" && !wasSkipping && noteDepth_ > 0) endNote();
      if (top.name == name) break;
    }
    // A paragraph inside a note or a skipped part must not end the paragraph around it.
    if (wasSkipping || inNote()) return;
    if (name == "text:p" || name == "text:h") endBlock();
  }

  // Stores the gathered note as one line, since it becomes a single "[^n]: " definition. An empty
  // note is stored as well: leaving it out would shift the numbers of those after it.
  void endNote() {
    --noteDepth_;
    if (noteDepth_ > 0) return;
    std::vector<Run> one{{note_, {}}};
    std::string text;
    for (const Run& r : normaliseRuns(one)) text += r.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    notes_.push_back(std::string(trimmed(text)));
    note_.clear();
  }

  void endBlock() {
    std::vector<Run> runs = normaliseRuns(runs_);
    runs_.clear();
    int level = heading_;
    // Reset even when the block turns out empty, so that the level does not pass to the next
    // paragraph.
    heading_ = 0;
    if (runs.empty()) return;
    std::string text;
    if (level > 0) {
      // A heading drops its bold but keeps italic. Its line breaks become spaces below, because a
      // "#" heading ends with its line.
      for (Run& r : runs) r.style.bold = false;
      text = paragraphText(runs, true);
      std::replace(text.begin(), text.end(), '\n', ' ');
      // An empty heading is neither written nor counted.
      if (text.empty()) return;
      ++headings_;
      text = std::string(static_cast<std::size_t>(level), '#') + " " + text;
    } else {
      text = paragraphText(runs, true);
      if (text.empty()) return;
    }
    blocks_.push_back(std::move(text));
  }

  TagScanner scanner_;
  StyleMap styles_;
  std::vector<OpenElement> stack_;
  // Open elements on the stack by name, so close() can spot an unmatched tag without a search.
  std::map<std::string, std::size_t, std::less<>> counts_;
  int skipDepth_ = 0;
  int noteDepth_ = 0;
  // Level of the heading being read, or 0 in a paragraph.
  int heading_ = 0;
  int headings_ = 0;
  std::vector<Run> runs_;
  std::string note_;
  std::vector<std::string> notes_;
  std::vector<std::string> blocks_;
};

// Occurrences of a tag start `<name` followed by white space, ">" or "/".
std::int64_t tagStarts(std::string_view xml, std::string_view name) {
  std::int64_t n = 0;
  std::string open = "<" + std::string(name);
  for (std::size_t at = 0; (at = xml.find(open, at)) != std::string_view::npos;) {
    at += open.size();
    // The character after the name decides, so "<table:table-cell" does not count as
    // "table:table". A name cut off by the end of the text does not count either.
    char next = at < xml.size() ? xml[at] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/')
      ++n;
  }
  return n;
}

// An entry that is missing or cannot be read gives an empty optional; only one that is too large
// gives an error, so that callers can pass that reason on.
Result<std::optional<std::string>> entry(ZipArchive& archive, std::string_view name) {
  if (!archive.contains(name)) return std::optional<std::string>();
  Result<std::string> bytes = archive.read(name);
  if (!bytes.isOk()) {
    if (bytes.status().message().starts_with(kTooLargeMessage)) return bytes.status();
    return std::optional<std::string>();
  }
  return std::optional<std::string>(decodeText(*bytes));
}

// Joins the text pieces of the first dc:title up to its closing tag; without one the title is "".
std::string metaTitle(std::string_view meta) {
  TagScanner scanner(meta, false);
  Token token;
  bool inTitle = false;
  std::string title;
  while (scanner.next(token)) {
    if (token.kind == TokenKind::kOpen && token.name == "dc:title" && !token.selfClosing) {
      inTitle = true;
    } else if (token.kind == TokenKind::kClose && token.name == "dc:title" && inTitle) {
      break;
    } else if (token.kind == TokenKind::kText && inTitle) {
      title += decodeHtmlEntities(token.text);
    }
  }
  return std::string(trimmed(title));
}

ReadResult readOdtArchive(const ArchiveInput& input) {
  Result<OdtMarkdown> md = odtToMarkdown(*input.archive);
  if (!md.isOk()) return md.status();
  // A document without text gives no source rather than an error.
  if (trimmed(md->md).empty()) return std::optional<ImportSource>();
  Result<std::optional<std::string>> content = entry(*input.archive, "content.xml");
  ReadContext fallback;
  // The caller may pass no context; the default one lives until the function returns, long enough
  // for the reference.
  const ReadContext& context = input.context ? *input.context : fallback;
  ImportSource source =
      structuredSource(input.title, md->md, md->headings, "odt", md->title, context);
  // The counts need the raw XML, as images and comments are already gone from the Markdown.
  // Failing to read it again costs only the counts.
  if (content.isOk() && *content) source.losses = odtLossCounts(**content);
  return std::optional<ImportSource>(std::move(source));
}

}  // namespace

OdtMarkdown odtContentToMarkdown(std::string_view contentXml) {
  // Reads the XML twice: the walker needs the complete style map before it meets the first
  // paragraph.
  return OdtWalker(contentXml, textStyles(contentXml)).run();
}

Result<OdtMarkdown> odtToMarkdown(ZipArchive& archive) {
  Result<std::optional<std::string>> content = entry(archive, "content.xml");
  if (!content.isOk()) return content.status();
  // Without content.xml there is no document, whereas a missing meta.xml below only leaves the
  // title unset.
  if (!*content) return Status::notFound("odt: content.xml missing");
  OdtMarkdown out = odtContentToMarkdown(**content);
  Result<std::optional<std::string>> meta = entry(archive, "meta.xml");
  if (!meta.isOk()) return meta.status();
  if (*meta) out.title = metaTitle(**meta);
  return out;
}

// Counts start tags in the raw XML, so those inside skipped elements are included.
LossCounts odtLossCounts(std::string_view contentXml) {
  return {{std::string(kLossImages), tagStarts(contentXml, "draw:image")},
          {std::string(kLossTableLayout), tagStarts(contentXml, "table:table")},
          {std::string(kLossComments), tagStarts(contentXml, "office:annotation")}};
}

void registerOdtReader(ReaderRegistry& registry) {
  // Takes archives that are already open; the extension handler below opens the bytes itself and
  // then goes the same way.
  registry.addArchiveKind("odt", readOdtArchive);
  // A .odt that is no readable archive is nothing readable, not a kind to export first.
  registry.addExtension("odt", [](const FileInput& input) -> ReadResult {
    auto archive = ZipArchive::open(input.bytes);
    if (!archive.isOk()) {
      // Only the size limit is reported as an error; other failures to open give no source.
      if (archive.status().message().starts_with(kTooLargeMessage)) return archive.status();
      return std::optional<ImportSource>();
    }
    // The archive pointer refers to a local, so it is valid only during this call.
    return readOdtArchive({input.name, input.title, &*archive, input.bytes, input.context});
  });
}

}  // namespace velisk::import
