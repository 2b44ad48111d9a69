// Import Markdown to a tree, and the text functions around it.
#include "import/markdown.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <variant>

#include "model/markup.h"

namespace velisk::import {
namespace {

// Builds import trees from Markdown by cutting the text into lines, hanging paragraphs on a stack
// of open headings, and turning those headings into folders and docs. A single text loses its
// front matter first, then its book title, and only then is parsed; the preview outline goes
// through the same steps, so both follow one set of rules. Several files become either one folder
// each or one scene each. Soft-break unwrapping and comment conversion are separate passes from
// text to text, and meta is laid over a finished tree by title. The line helpers return views, so
// the text they were given must outlive them.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\r'; }

// Any byte from 0x80 up counts as a letter, so a key may start with a non-ASCII UTF-8 character
// without being decoded.
bool isKeyStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}
bool isKeyChar(char c) {
  return isKeyStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
         c == ' ';
}

// A key line: a letter, key characters, optional blanks, ":", then the end or
// white space and a value. Sets key and value (trimmed).
bool keyLine(std::string_view line, std::string* key, std::string* value) {
  if (line.empty() || !isKeyStart(line[0])) return false;
  std::size_t colon = line.find(':');
  // Only the first colon splits the line: "title: Dawn: A Novel" gives the key "title" and the
  // value "Dawn: A Novel".
  if (colon == std::string_view::npos) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    if (!isKeyChar(line[i]) && line[i] != '\t') return false;
  }
  std::string_view after = line.substr(colon + 1);
  if (!after.empty() && !isSpace(after[0])) return false;
  if (key) *key = std::string(trimView(line.substr(0, colon)));
  if (value) *value = std::string(trimView(after));
  return true;
}

// Tells whether a line may stand inside a front matter block: blank, indented, a "#" comment, a
// list item or a key line. One line of prose is enough to refuse the block, so a scene that opens
// with a "---" rule keeps its text. The blank test comes first because the later ones read
// line[0].
bool frontMatterLineOk(std::string_view line) {
  if (isBlankLine(line) || isSpace(line[0]) || line[0] == '#') return true;
  if (line == "-" || (line.size() > 1 && line[0] == '-' && isSpace(line[1]))) return true;
  return keyLine(line, nullptr, nullptr);
}

// Joins with "\n" whatever the line ends were, as splitLines has already removed a "\r". A `from`
// at or past the end gives an empty string.
std::string joinLines(const std::vector<std::string_view>& lines, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (i > from) out += '\n';
    out += lines[i];
  }
  return out;
}

bool isFenceLine(std::string_view line);

// ---- The heading tree of a body (steps 1 and 2 of the conversion).

struct MdNode {
  std::string title;
  int level = 0;
  // Paragraphs grouped by the form feeds between them. It starts with one empty piece so that
  // pieces.back() is valid before any text arrives.
  std::vector<std::vector<std::string>> pieces{1};
  std::vector<std::unique_ptr<MdNode>> children;

  // Joins all pieces as if there were no form feeds; under a heading they don't split the text
  // into docs. Only the pieces before the first heading become docs of their own, in fromMarkdown.
  std::string ownText() const {
    std::string out;
    for (const auto& piece : pieces) {
      for (const std::string& para : piece) {
        if (!out.empty()) out += "\n\n";
        out += para;
      }
    }
    return out;
  }
};

// Takes the front matter off before looking for the title, since the title test needs the headings
// to be the first non-blank lines. The returned view points into `storage`, which the caller must
// keep alive while it uses the view.
std::string_view bodyOf(std::string_view text, std::string& storage) {
  FrontMatter fm = splitMarkdownFrontmatter(text);
  BookTitle bt = splitMarkdownTitle(fm.body);
  storage = std::move(bt.body);
  return storage;
}

bool isCommentSection(std::string_view line) {
  // The search for "#" comes first so that most prose lines are spared the conversion to UTF-16.
  return line.find('#') != std::string_view::npos &&
         model::isCommentSectionLine(model::utf8ToUtf16(line));
}

// "[^", an optional "c" and digits, "]:" at the start of the line.
bool isDefinitionLine(std::string_view line) {
  if (!line.starts_with("[^")) return false;
  std::size_t i = 2;
  if (i < line.size() && line[i] == 'c') ++i;
  std::size_t digits = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  // At least one digit is required: "[^3]:" and "[^c12]:" pass, "[^c]:" and "[^note]:" do not.
  return i > digits && line.substr(i, 2) == "]:";
}

// Walks the lines once, collecting a paragraph in `para` until a blank line, a form feed, a
// heading or the end closes it onto the innermost open heading. `titles`, when given, receives
// each heading title in document order. The result owns copies of its strings, so `body` is needed
// only during the call.
std::unique_ptr<MdNode> parse(std::string_view body, std::vector<std::string>* titles) {
  auto book = std::make_unique<MdNode>();
  // The chain of open headings, outermost first, with the book at the bottom. The raw pointers
  // stay valid because each node is held by a unique_ptr, whatever happens to the vectors of
  // children.
  std::vector<MdNode*> stack{book.get()};
  std::vector<std::string_view> para;
  // An indented paragraph after a note's definition continues that note
  // (its later paragraphs), so it keeps its indent.
  bool inDefinition = false;
  auto close = [&] {
    if (para.empty()) return;
    // Reading front().front() is sound because blank lines never enter `para`, so its first line
    // has at least one character.
    bool continues = inDefinition && isSpace(para.front().front());
    // The state lasts through a run of indented paragraphs; the first one that is neither indented
    // nor a definition ends it.
    inDefinition = continues || std::any_of(para.begin(), para.end(),
                                            [](std::string_view l) { return isDefinitionLine(l); });
    std::string joined = joinLines(para, 0);
    para.clear();
    std::size_t a = continues ? 0 : joined.find_first_not_of(" \t\r\n\f\v");
    // A paragraph can still turn out empty here: a line of two form feeds is neither blank nor a
    // form feed line, but trims to nothing.
    if (a == std::string::npos) return;
    std::size_t b = joined.find_last_not_of(" \t\r\n\f\v");
    stack.back()->pieces.back().push_back(joined.substr(a, b - a + 1));
  };
  bool inFence = false;
  for (std::string_view line : splitLines(body)) {
    int level;
    std::string title;
    // A "#" line inside a fenced code block is code (a shell comment), not a heading.
    if (isFenceLine(line)) inFence = !inFence;
    // The comments section closing a document is part of its last doc.
    if (!inFence && !isCommentSection(line) && isHeadingLine(line, &level, &title)) {
      inDefinition = false;
      close();
      while (stack.size() > 1 && stack.back()->level >= level) stack.pop_back();
      auto node = std::make_unique<MdNode>();
      // The loop above has closed headings of the same or a deeper level. With "# A", "### B", "##
      // C", the "##" closes B (3 >= 2) but not A (1 < 2), so C becomes A's second child. Levels
      // therefore strictly increase down the tree, which limits its depth to six headings.
      node->title = title;
      node->level = level;
      if (titles) titles->push_back(title);
      MdNode* raw = node.get();
      stack.back()->children.push_back(std::move(node));
      stack.push_back(raw);
    } else if (isFormFeedLine(line)) {
      close();
      // A new piece starts only if the current one holds text, so repeated form feeds don't pile
      // up empty pieces. A form feed at the very end still leaves one, which is why readers of
      // `pieces` skip empty ones.
      if (!stack.back()->pieces.back().empty()) stack.back()->pieces.emplace_back();
    } else if (isBlankLine(line)) {
      close();
    } else {
      para.push_back(line);
    }
  }
  // The last paragraph has no blank line after it to close it when the text ends without one.
  close();
  return book;
}

ImportNode docNode(std::string title, std::string text) {
  ImportNode doc;
  doc.kind = model::NodeKind::kDoc;
  doc.title = std::move(title);
  doc.text = std::move(text);
  return doc;
}

// A heading with no headings below it becomes a doc; one with any becomes a folder, and its own
// text moves into an untitled first doc. "# Part", "Intro", "## One" gives the folder "Part"
// holding an untitled doc with "Intro" and the doc "One".
ImportNode toNode(const MdNode& node) {
  if (node.children.empty()) return docNode(node.title, node.ownText());
  ImportNode folder;
  folder.kind = model::NodeKind::kFolder;
  folder.title = node.title;
  std::string own = node.ownText();
  if (!own.empty()) folder.children.push_back(docNode("", std::move(own)));
  for (const auto& child : node.children) folder.children.push_back(toNode(*child));
  return folder;
}

// Counts the docs that toNode would make, without making them. The two must change together: a
// leaf counts as one even without text, a folder adds one only when it has text of its own.
std::int64_t countDocs(const MdNode& node) {
  if (node.children.empty()) return 1;
  std::int64_t n = node.ownText().empty() ? 0 : 1;
  for (const auto& child : node.children) n += countDocs(*child);
  return n;
}

// Block lines of the unwrapping: `forStop` applies the rule that only a list
// item numbered 1 interrupts a paragraph.
bool isBlockLine(std::string_view line, bool forStop) {
  std::size_t indent = 0;
  while (indent < line.size() && indent < 3 && line[indent] == ' ') ++indent;
  std::string_view s = line.substr(indent);
  if (s.empty()) return false;
  if (isHeadingLine(s)) return true;
  if (s[0] == '>' || s[0] == '|') return true;
  if ((s[0] == '-' || s[0] == '*' || s[0] == '+') && s.size() > 1 && isSpace(s[1])) return true;
  std::size_t digits = 0;
  while (digits < s.size() && digits < 10 && std::isdigit(static_cast<unsigned char>(s[digits]))) {
    ++digits;
  }
  if (digits >= 1 && digits <= 9 && digits + 1 < s.size() &&
      (s[digits] == '.' || s[digits] == ')') && isSpace(s[digits + 1])) {
    // At the start of a paragraph any number of one to nine digits makes a list item. Inside one
    // only "1" does, so a wrapped sentence that continues with "1984. That year" is joined rather
    // than cut.
    return !forStop || s.substr(0, digits) == "1";
  }
  // Rules: three or more of one of "-", "*", "_", blanks after each allowed.
  for (char mark : {'-', '*', '_'}) {
    int count = 0;
    bool only = true;
    for (char c : s) {
      if (c == mark) {
        ++count;
      } else if (!isSpace(c)) {
        only = false;
        break;
      }
    }
    // Both the count and the first character are checked, so "- - -" and "***" pass while "--"
    // does not.
    if (only && count >= 3 && s[0] == mark) return true;
  }
  std::string_view t = s;
  while (!t.empty() && isSpace(t.back())) t.remove_suffix(1);
  // A row of "=" underlines a heading; joining it to the line above would turn it into prose.
  if (t.size() >= 3 && t.find_first_not_of('=') == std::string_view::npos) return true;
  if (s.starts_with("[^")) {
    std::size_t close = s.find(']');
    // Accepts any label of at least one character, unlike isDefinitionLine: "[^a]:" has its
    // bracket at index 3 and passes, "[^]:" has it at 2 and does not.
    if (close != std::string_view::npos && close > 2 && close + 1 < s.size() &&
        s[close + 1] == ':') {
      return true;
    }
  }
  return false;
}

bool isFenceLine(std::string_view line) {
  std::size_t indent = 0;
  while (indent < line.size() && indent < 3 && line[indent] == ' ') ++indent;
  std::string_view s = line.substr(indent);
  return s.starts_with("```") || s.starts_with("~~~");
}

// Two trailing spaces or a backslash ask for a line break that must survive unwrapping. splitLines
// has removed the "\r" by then, so Windows line ends don't hide them.
bool endsInHardBreak(std::string_view s) { return s.ends_with("  ") || s.ends_with('\\'); }

// Lists each folder before its children, the order in which headings were read. The pointers go
// into the nodes' own vectors, so no node may be added or removed while `order` is in use.
void preOrder(std::vector<ImportNode>& nodes, std::vector<ImportNode*>& order) {
  for (ImportNode& node : nodes) {
    order.push_back(&node);
    preOrder(node.children, order);
  }
}

}  // namespace

// Text ending in a newline yields a final empty line, and empty text yields one empty line, so
// joining the lines again restores the last newline. A "\r" is removed only just before the "\n"
// or at the end of the text; alone it doesn't split.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

// Leaves form feeds in place. isBlankLine and isFormFeedLine rely on this: a line holding only
// "\f" must be a page break, not a blank line.
std::string_view trimView(std::string_view s) {
  while (!s.empty() && (isSpace(s.front()) || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (isSpace(s.back()) || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

bool isBlankLine(std::string_view line) { return trimView(line).empty(); }

bool isHeadingLine(std::string_view line, int* level, std::string* title) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == '#') ++n;
  // "#tag" fails for want of a blank, "#" alone has nothing after it, and seven marks are too
  // many; "# " passes with an empty title. `level` and `title` are left untouched on failure.
  if (n < 1 || n > 6 || n >= line.size() || !(line[n] == ' ' || line[n] == '\t')) return false;
  if (level) *level = static_cast<int>(n);
  if (title) {
    // A closing run of "#" after a blank is no part of the title.
    std::string_view t = trimView(line.substr(n));
    std::size_t hashes = t.size();
    while (hashes > 0 && t[hashes - 1] == '#') --hashes;
    // The run goes only if a blank precedes it or it is the whole title: "## One ##" gives "One",
    // "# C#" keeps "C#", and "# ##" gives an empty title.
    if (hashes < t.size() && (hashes == 0 || t[hashes - 1] == ' ' || t[hashes - 1] == '\t')) {
      t = trimView(t.substr(0, hashes));
    }
    *title = std::string(t);
  }
  return true;
}

bool isFormFeedLine(std::string_view line) { return trimView(line) == "\f"; }

bool holdsMarkdownHeading(std::string_view text) {
  std::string title;
  for (std::string_view line : splitLines(text)) {
    // A heading without a title doesn't count, so a lone "# " gives false.
    if (isHeadingLine(line, nullptr, &title) && !title.empty()) return true;
  }
  return false;
}

// Accepts a block only when it is closed, each line inside fits, and at least one key has a value.
// Otherwise the whole text comes back as the body, byte for byte. The checks finish before
// anything is stored, so a refused block leaves no meta behind.
FrontMatter splitMarkdownFrontmatter(std::string_view text) {
  FrontMatter out;
  std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty() || trimView(lines[0]) != "---") {
    out.body = std::string(text);
    return out;
  }
  std::size_t close = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view t = trimView(lines[i]);
    if (t == "---" || t == "...") {
      close = i;
      break;
    }
  }
  bool ok = close > 0;
  bool anyValue = false;
  for (std::size_t i = 1; ok && i < close; ++i) {
    std::string key, value;
    if (!frontMatterLineOk(lines[i])) ok = false;
    if (keyLine(lines[i], &key, &value) && !value.empty()) anyValue = true;
  }
  if (!ok || !anyValue) {
    out.body = std::string(text);
    return out;
  }
  for (std::size_t i = 1; i < close; ++i) {
    std::string key, value;
    // Indented lines and list items are allowed in the block but give no meta, as keyLine needs a
    // letter in the first column. A key written twice keeps its last value.
    if (keyLine(lines[i], &key, &value) && !value.empty()) out.meta[key] = value;
  }
  out.body = joinLines(lines, close + 1);
  return out;
}

// Takes a first level 1 heading as the book's title only when the next non-blank line is another
// one. "# My Book", "# Chapter One" gives the title "My Book" and a body starting at "# Chapter
// One"; "# Chapter One" followed by prose is a chapter and stays.
BookTitle splitMarkdownTitle(std::string_view text) {
  BookTitle out;
  std::vector<std::string_view> lines = splitLines(text);
  std::size_t first = 0;
  while (first < lines.size() && isBlankLine(lines[first])) ++first;
  std::size_t second = first + 1;
  while (second < lines.size() && isBlankLine(lines[second])) ++second;
  int level1 = 0, level2 = 0;
  std::string title;
  // The bound on `second` must be tested first: it also covers lines[first], which doesn't exist
  // when all lines are blank.
  if (second < lines.size() && isHeadingLine(lines[first], &level1, &title) && level1 == 1 &&
      isHeadingLine(lines[second], &level2) && level2 == 1 && !title.empty()) {
    out.title = title;
    out.body = joinLines(lines, second);
    return out;
  }
  out.body = std::string(text);
  return out;
}

// Joins the lines of each wrapped paragraph with single spaces, and passes fenced code, blank
// lines and block lines through as they are.
std::string unwrapSoftBreaks(std::string_view text) {
  std::vector<std::string_view> lines = splitLines(text);
  std::string out;
  bool inFence = false;
  auto emit = [&](std::string_view line) {
    if (!out.empty()) out += '\n';
    out += line;
  };
  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view line = lines[i];
    if (isFenceLine(line)) {
      inFence = !inFence;
      emit(line);
      ++i;
      continue;
    }
    // `forStop` is false here because this line starts a block of its own, where a list item may
    // carry any number.
    if (inFence || isBlankLine(line) || isBlockLine(line, false)) {
      emit(line);
      ++i;
      continue;
    }
    std::string para(line);
    ++i;
    // `para` is tested again after each join, so a hard break at the end of any line stops the
    // joining there and its marks are kept.
    while (i < lines.size() && !endsInHardBreak(para)) {
      std::string_view next = lines[i];
      if (isBlankLine(next) || isFenceLine(next) || isBlockLine(next, true)) break;
      while (!para.empty() && isSpace(para.back())) para.pop_back();
      std::size_t lead = 0;
      while (lead < next.size() && isSpace(next[lead])) ++lead;
      para += ' ';
      para += next.substr(lead);
      ++i;
    }
    emit(para);
  }
  // Text made only of newlines emits nothing, as emit adds a separator only once `out` has
  // content; this gives such text one newline back.
  if (text.ends_with('\n') && !out.ends_with('\n')) out += '\n';
  return out;
}

// Rewrites each "<!-- note -->" as "%%note%%", leaving fenced code and code spans alone. Comments
// with nothing in them are dropped.
std::string htmlCommentsAsNotes(std::string_view text) {
  if (text.find("<!--") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool inFence = false;
  std::size_t lineStart = 0;  // where the current line began, in `text`
  std::size_t i = 0;
  while (i < text.size()) {
    if (i == 0 || text[i - 1] == '\n') {
      lineStart = i;
      std::size_t nl = text.find('\n', i);
      // The fence state changes only at a line start. A comment is jumped over in one step, so
      // fence marks at the start of lines inside it don't count.
      if (isFenceLine(text.substr(i, nl == std::string_view::npos ? nl : nl - i))) {
        inFence = !inFence;
      }
    }
    // Inside a code span when an odd number of backticks precede on the line.
    const auto ticks = std::count(text.begin() + static_cast<std::ptrdiff_t>(lineStart),
                                  text.begin() + static_cast<std::ptrdiff_t>(i), '`');
    std::size_t close = std::string_view::npos;
    if (!inFence && ticks % 2 == 0 && text.substr(i).starts_with("<!--")) {
      close = text.find("-->", i + 4);
    }
    // Covers ordinary characters as well as a "<!--" that is never closed, which stays in the text
    // as written.
    if (close == std::string_view::npos) {
      out += text[i++];
      continue;
    }
    std::string inner(text.substr(i + 4, close - i - 4));
    // A note taken from a comment over several lines has to fit on one line.
    std::replace(inner.begin(), inner.end(), '\n', ' ');
    std::string_view note = trimView(inner);
    while (!note.empty() && note.front() == '-') note.remove_prefix(1);
    while (!note.empty() && note.back() == '-') note.remove_suffix(1);
    // Trimmed a second time because removing extra dashes uncovers blanks: "<!--- check --->"
    // leaves "- check -", then " check ", then "check".
    note = trimView(note);
    if (note.find("%%") != std::string_view::npos) {
      out += text.substr(i, close + 3 - i);  // a note cannot hold its own marks
    } else if (!note.empty()) {
      out += "%%" + std::string(note) + "%%";
    }
    std::size_t lastNl = text.rfind('\n', close);
    // After a comment that spans lines, `lineStart` must move to its last line, or backticks from
    // the line where it began would still count for the text after it.
    if (lastNl != std::string_view::npos && lastNl > i) lineStart = lastNl + 1;
    i = close + 3;
  }
  return out;
}

ImportTree fromMarkdown(std::string_view text) {
  std::string storage;
  auto book = parse(bodyOf(text, storage), nullptr);
  ImportTree tree;
  for (const auto& piece : book->pieces) {
    // A trailing or only piece may be empty; a doc for it would be blank.
    if (piece.empty()) continue;
    std::string joined;
    for (const std::string& para : piece) {
      if (!joined.empty()) joined += "\n\n";
      joined += para;
    }
    tree.nodes.push_back(docNode("", std::move(joined)));
  }
  for (const auto& child : book->children) tree.nodes.push_back(toNode(*child));
  // Runs last, when the docs of the whole tree are in place.
  gatherNoteDefinitions(tree);
  return tree;
}

// Follows fromMarkdown step by step without building nodes: one doc per non-empty piece before the
// first heading, then countDocs for each top heading. A book title that bodyOf removed isn't among
// the titles.
MarkdownOutline markdownOutline(std::string_view text) {
  std::string storage;
  MarkdownOutline out;
  auto book = parse(bodyOf(text, storage), &out.titles);
  for (const auto& piece : book->pieces) out.docCount += piece.empty() ? 0 : 1;
  for (const auto& child : book->children) out.docCount += countDocs(*child);
  return out;
}

ImportTree fromMarkdownFiles(const std::vector<MarkdownFile>& files) {
  ImportTree tree;
  for (const MarkdownFile& file : files) {
    ImportNode folder;
    folder.kind = model::NodeKind::kFolder;
    std::size_t dot = file.name.rfind('.');
    // Only the last extension goes: "Part 1.2.md" becomes "Part 1.2". A name whose only dot comes
    // first, such as ".notes", is kept whole.
    folder.title = dot == std::string::npos || dot == 0 ? file.name : file.name.substr(0, dot);
    folder.children = fromMarkdown(file.text).nodes;
    tree.nodes.push_back(std::move(folder));
  }
  return tree;
}

namespace {

// The scene of one file of a folder.
ImportNode sceneOfFile(const MarkdownFile& file) {
  std::string body = splitMarkdownFrontmatter(file.text).body;
  std::vector<std::string_view> lines = splitLines(body);
  std::size_t first = 0;
  while (first < lines.size() && isBlankLine(lines[first])) ++first;
  std::size_t dot = file.name.rfind('.');
  std::string title = dot == std::string::npos || dot == 0 ? file.name : file.name.substr(0, dot);
  std::string heading;
  if (first < lines.size() && isHeadingLine(lines[first], nullptr, &heading) && !heading.empty()) {
    title = heading;
    ++first;
  }
  std::string text = joinLines(lines, first);
  // Only newlines are trimmed at the front, so an indent on the first line survives.
  std::size_t a = text.find_first_not_of("\n");
  std::size_t b = text.find_last_not_of(" \t\r\n");
  return docNode(title, a == std::string::npos ? "" : text.substr(a, b - a + 1));
}

}  // namespace

// Rebuilds the folder hierarchy from each file's path. Children keep the order of `files`, and a
// folder stands where its first file put it.
ImportTree filesAsScenes(const std::vector<MarkdownFile>& files) {
  // Folders by path, each pointing at its place in its parent's children;
  // children are kept in lists of their own until the end (no pointer moves).
  struct Slot {
    std::string title;
    std::vector<std::variant<std::size_t, ImportNode>> children;  // a folder slot or a doc
  };
  std::vector<Slot> slots(1);  // 0: the top
  // Keys are whole paths from the top, so "Part 1/Drafts" and "Part 2/Drafts" are two folders
  // although they share a name.
  std::map<std::string, std::size_t> byPath{{"", 0}};
  for (const MarkdownFile& file : files) {
    std::size_t at = 0;
    std::string path;
    std::string_view rest = file.folder;
    while (!rest.empty()) {
      std::size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      // Empty parts from doubled or outer slashes are skipped, so "A//B" and "A/B" name the same
      // folder.
      if (part.empty()) continue;
      path += "/" + std::string(part);
      auto found = byPath.find(path);
      if (found == byPath.end()) {
        slots.push_back({std::string(part), {}});
        found = byPath.emplace(path, slots.size() - 1).first;
        // Indexes `slots` afresh because the push_back above may have moved its elements; a
        // reference taken earlier would dangle.
        slots[at].children.emplace_back(found->second);
      }
      at = found->second;
    }
    slots[at].children.emplace_back(sceneOfFile(file));
  }
  std::function<std::vector<ImportNode>(std::size_t)> build = [&](std::size_t index) {
    std::vector<ImportNode> out;
    for (auto& child : slots[index].children) {
      if (auto* doc = std::get_if<ImportNode>(&child)) {
        // Docs are moved out of the slots, so `build` can run only once over them.
        out.push_back(std::move(*doc));
        continue;
      }
      std::size_t sub = std::get<std::size_t>(child);
      ImportNode folder;
      folder.kind = model::NodeKind::kFolder;
      folder.title = slots[sub].title;
      folder.children = build(sub);
      out.push_back(std::move(folder));
    }
    return out;
  };
  ImportTree tree;
  tree.nodes = build(0);
  return tree;
}

// Gives the "front-matter" role to the opening heading when its title equals `frontMatterTitle`
// exactly, and nothing otherwise. The entry names its node by title, for withNodeMeta to find.
std::vector<NodeMetaEntry> openingMeta(std::string_view text, std::string_view frontMatterTitle) {
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  std::string_view rest = text.substr(start);
  std::string_view first = rest.substr(0, rest.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  std::string title;
  if (!isHeadingLine(first, nullptr, &title) || title != frontMatterTitle) return {};
  NodeMetaEntry entry;
  entry.title = std::string(frontMatterTitle);
  entry.meta.role = "front-matter";
  return {entry};
}

// Fields set in `patch` overwrite those in `meta`; unset ones leave them as they are. A field
// missing from the list below is silently not merged, so a new one has to be added here.
void mergeMeta(model::NodeMeta& meta, const model::NodeMeta& patch) {
#define VELISK_MERGE(field) \
  if (patch.field) meta.field = patch.field;
  VELISK_MERGE(synopsis)
  VELISK_MERGE(synopsisSeal)
  VELISK_MERGE(synopsisIA)
  VELISK_MERGE(status)
  VELISK_MERGE(label)
  VELISK_MERGE(sectionType)
  VELISK_MERGE(includeInCompile)
  VELISK_MERGE(goalKind)
  VELISK_MERGE(deadline)
  VELISK_MERGE(sceneNumber)
  VELISK_MERGE(language)
  VELISK_MERGE(mode)
  VELISK_MERGE(author)
  VELISK_MERGE(role)
  VELISK_MERGE(capturedAt)
  VELISK_MERGE(keywords)
  VELISK_MERGE(bookStyle)
  VELISK_MERGE(labelNames)
  VELISK_MERGE(display)
#undef VELISK_MERGE
}

void withNodeMeta(ImportTree& tree, const std::vector<NodeMetaEntry>& entries) {
  std::vector<ImportNode*> order;
  // Covers only the nodes for the import folder; the trashed and inbox lists are not searched.
  preOrder(tree.nodes, order);
  std::size_t cursor = 0;
  for (const NodeMetaEntry& entry : entries) {
    // Searching from `cursor` gives repeated titles their own entries: with two chapters "One" and
    // two entries "One", the first goes to index 0 and the second to index 1. An entry without a
    // match leaves `cursor` alone, so the next one still searches the same range.
    for (std::size_t i = cursor; i < order.size(); ++i) {
      if (order[i]->title != entry.title) continue;
      if (!entry.meta.empty()) {
        if (!order[i]->meta) order[i]->meta.emplace();
        mergeMeta(*order[i]->meta, entry.meta);
      }
      // Moves on even when the entry's meta is empty. Such an entry holds the place of its node,
      // so that a later one with the same title reaches the next node.
      cursor = i + 1;
      break;
    }
  }
}

}  // namespace velisk::import
