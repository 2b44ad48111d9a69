// A binder document's text: footnote definitions split off the converted
// content, inline footnotes and comment anchors resolved, notes and comments
// appended as notes to self, and every footnote renumbered from the project's
// running counter.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/names.h"
#include "import/scriv.h"

namespace velisk::import {
namespace {

// Builds one document's markup from its converted content, its notes and its comments. The text is
// first split into body and footnote definitions; a Resolver then replaces the inline marks in the
// body and adds new definitions to the same Split, so definitions may be written out only after
// resolve has run. Footnotes carry temporary labels until renumber gives them final numbers from a
// counter the caller keeps across documents.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// "[^" digits "]" at `at`: the length of the marker, or 0.
std::size_t footnoteMarker(std::string_view text, std::size_t at) {
  if (text.compare(at, 2, "[^") != 0) return 0;
  // At most nine digits are taken, so a label fits an int and std::stoi cannot overflow on it; a
  // longer one fails the bracket test and stays plain text. "[^12]" gives 5.
  std::size_t end = at + 2;
  while (end < text.size() && isDigit(text[end]) && end - at < 11) ++end;
  if (end == at + 2 || end >= text.size() || text[end] != ']') return 0;
  return end + 1 - at;
}

struct Definition {
  std::string label;
  std::string text;
};

struct Split {
  std::string body;
  std::vector<Definition> definitions;
};

// Lines "[^n]: text" (with the indented lines after them) are definitions;
// the rest is the body.
Split splitDefinitions(std::string_view content) {
  Split split;
  // Points at the last definition while its indented lines are being read. Adding to the vector
  // may move its elements, so the pointer is set anew after each addition.
  Definition* open = nullptr;
  while (true) {
    std::size_t feed = content.find('\n');
    std::string_view line = content.substr(0, feed);
    std::size_t marker = footnoteMarker(line, 0);
    if (marker > 0 && marker < line.size() && line[marker] == ':') {
      // The label is the marker without its three signs: for "[^12]:" the marker is 5 long, and
      // two characters from position 2 give "12".
      split.definitions.push_back(
          {std::string(line.substr(2, marker - 3)), std::string(trimmed(line.substr(marker + 1)))});
      open = &split.definitions.back();
    } else if (open && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      open->text += "\n" + std::string(line);
    } else {
      // A blank or unindented line ends the definition, so indented text after a gap belongs to
      // the body.
      open = nullptr;
      split.body += std::string(line) + "\n";
    }
    if (feed == std::string_view::npos) break;
    content.remove_prefix(feed + 1);
  }
  while (!split.body.empty() && isBlank(split.body.back())) split.body.pop_back();
  return split;
}

// Holds references to the Split and the comments, so both must outlive it. What it adds to the
// Split is read by the caller afterwards.
class Resolver {
 public:
  Resolver(Split& split, const std::map<std::string, ScrivComment>& comments)
      : split_(split), comments_(comments) {
    // New labels start above the largest one defined: with definitions 1 and 2 the next is 3.
    for (const Definition& d : split.definitions) next_ = std::max(next_, std::stoi(d.label) + 1);
    next_ = std::max<int>(next_, static_cast<int>(split.definitions.size()) + 1);
  }

  // The body with inline footnotes and comment anchors replaced.
  std::string resolve() {
    const std::string& body = split_.body;
    std::string out;
    std::size_t pos = 0;
    while (pos < body.size()) {
      if (body.compare(pos, kFnOpen.size(), kFnOpen) == 0) {
        std::size_t close = body.find(kFnClose, pos);
        // An opening mark without its end is no footnote; it falls through to the plain copy below
        // and stays in the text.
        if (close != std::string::npos) {
          std::size_t start = pos + kFnOpen.size();
          out += newFootnote(collapseBlanks(std::string_view(body).substr(start, close - start)));
          pos = close + kFnClose.size();
          continue;
        }
      }
      if (body.compare(pos, kAnchorOpen.size(), kAnchorOpen) == 0) {
        std::size_t close = body.find("]]", pos);
        if (close != std::string::npos) {
          std::size_t start = pos + kAnchorOpen.size();
          anchor(body.substr(start, close - start), out);
          pos = close + 2;
          continue;
        }
      }
      out += body[pos++];
    }
    return out;
  }

  // Filled while resolve runs; asked earlier, it would make every comment look unanchored.
  const std::set<std::string>& used() const { return used_; }

 private:
  static constexpr std::string_view kFnOpen = "{\\Scrv_fn=";
  static constexpr std::string_view kFnClose = "\\end_Scrv_fn}";
  static constexpr std::string_view kAnchorOpen = "[[scrivcmt:";

  std::string newFootnote(std::string text) {
    std::string label = std::to_string(next_++);
    split_.definitions.push_back({label, std::move(text)});
    return "[^" + label + "]";
  }

  void anchor(const std::string& id, std::string& out) {
    auto found = comments_.find(id);
    // The anchor of an unknown comment vanishes without a trace: "X[[scrivcmt:nope]]" becomes "X".
    if (found == comments_.end()) return;
    // Marked so that the comment is not appended a second time at the end of the document.
    used_.insert(id);
    if (found->second.footnote) {
      out += newFootnote(found->second.text);
      return;
    }
    // Sets the note apart from the word before it, without doubling a blank that is already there.
    if (!out.empty() && !isBlank(out.back())) out += ' ';
    out += "%%" + found->second.text + "%%";
  }

  Split& split_;
  const std::map<std::string, ScrivComment>& comments_;
  std::set<std::string> used_;
  int next_ = 1;
};

// Every reference, in order of first appearance, takes the next number of the
// counter; definitions follow; a definition without reference takes the next
// number too.
std::string renumber(const std::string& text, int& counter) {
  std::map<std::string, int> numbers;
  std::vector<std::pair<std::size_t, std::size_t>> markers;
  for (std::size_t at = text.find("[^"); at != std::string::npos; at = text.find("[^", at + 1)) {
    std::size_t length = footnoteMarker(text, at);
    if (length == 0) continue;
    markers.emplace_back(at, length);
    bool definition = at + length < text.size() && text[at + length] == ':';
    std::string label = text.substr(at + 2, length - 3);
    // Definitions are passed over here so that the order of references decides: with the counter
    // at 0, "B[^2] A[^1]" maps 2 to 1 and 1 to 2.
    if (!definition && !numbers.contains(label)) numbers[label] = ++counter;
  }
  std::string out;
  std::size_t pos = 0;
  // The second pass rewrites by the positions found in the old text, so a new number is not
  // mistaken for an old label when two of them swap.
  for (auto [at, length] : markers) {
    std::string label = text.substr(at + 2, length - 3);
    if (!numbers.contains(label)) numbers[label] = ++counter;
    out.append(text, pos, at - pos);
    out += "[^" + std::to_string(numbers[label]) + "]";
    pos = at + length;
  }
  out.append(text, pos);
  return out;
}

}  // namespace

std::string scrivDocumentText(std::string_view content, std::string_view notes,
                              const std::map<std::string, ScrivComment>& comments,
                              int& footnoteCounter) {
  // Footnotes that touch are one note cut in two; removing the seam joins "one" and " more" into
  // "one more" before the marks are resolved.
  Split split = splitDefinitions(replaceAll(std::string(content), "\\end_Scrv_fn}{\\Scrv_fn=", ""));
  Resolver resolver(split, comments);
  std::vector<std::string> paragraphs;
  std::string body = resolver.resolve();
  if (!trimmed(body).empty()) paragraphs.push_back(body);
  if (!trimmed(notes).empty()) paragraphs.push_back("%%" + std::string(trimmed(notes)) + "%%");
  // Comments without an anchor in the body follow in the order of their ids, so the result does
  // not vary between runs.
  for (const auto& [id, comment] : comments) {
    if (!resolver.used().contains(id) && !trimmed(comment.text).empty()) {
      paragraphs.push_back("%%" + comment.text + "%%");
    }
  }
  for (const Definition& d : split.definitions) {
    paragraphs.push_back("[^" + d.label + "]: " + d.text);
  }
  std::string text;
  for (const std::string& p : paragraphs) text += (text.empty() ? "" : "\n\n") + p;
  return renumber(text, footnoteCounter);
}

}  // namespace velisk::import
