// The lenient XML reader: one cursor over the text, an explicit stack of open
// elements and a flat node arena, so that no depth of nesting recurses.
//
// Invariants of a parsed tree:
// (1) Every view (names, values, attributes) points into *chars_, which was
//     reserved once to the input's length and never reallocated: a decoded
//     string is never longer than what it was decoded from.
// (2) A node's children are linked firstChild -> nextSibling ... -> lastChild,
//     in document order; a top-level node has no parent and no sibling link.
#include "import/xml.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "import/safe_input.h"

namespace velisk::import {
namespace {

// Parses XML text into flat arrays and gives access to them through XmlNode, a handle made of a
// tree and an index. XmlParser::run looks at the characters at pos_ and calls the matching reader,
// which moves pos_ on. openElement attaches a node under the top of open_ and pushes it unless it
// closes itself; closeElement pops it. Faulty markup is mostly tolerated: parsing fails only when
// elements are left open or no root is found. findChild, childElements and textOf follow the
// sibling links and look at direct children only.
bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allSpace(std::string_view text) { return std::all_of(text.begin(), text.end(), isXmlSpace); }

int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A numeric reference at `text` (which starts "&#"): the number of characters it
// takes, or 0 when it is no reference (it then stays as written).
std::size_t decodeNumeric(std::string_view text, std::string& out) {
  constexpr std::size_t kMaxDigits = 16;  // 16 hex digits still fit in 64 bits
  // Only a small "x" marks hexadecimal. "&#X41;" has no decimal digit after "&#", so it stays as
  // written.
  const bool hex = text.size() > 2 && text[2] == 'x';
  std::size_t i = hex ? 3 : 2;
  const std::size_t first = i;
  std::uint64_t value = 0;
  while (i < text.size() && digitValue(text[i], hex) >= 0) {
    // A further digit could overflow the value, so the reference is refused before it is added.
    // Leading zeros count towards the limit.
    if (i - first == kMaxDigits) return 0;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digitValue(text[i], hex));
    ++i;
  }
  if (i == first || i >= text.size() || text[i] != ';') return 0;
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // "&#x41;" gives 0x41, appends "A" and returns 6. Zero, a surrogate or a value past 0x10FFFF
  // appends nothing, yet its characters are still taken, so it vanishes from the text.
  if (value != 0 && !surrogate && value <= 0x10FFFF) {
    appendUtf8(out, static_cast<std::uint32_t>(value));
  }
  return i + 1;
}

struct NamedEntity {
  std::string_view written;
  char value;
};
// Each entity shrinks to one character, which helps keep the decoded text no longer than the
// input, as invariant 1 needs.
constexpr NamedEntity kNamedEntities[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

// The reference at `text` (which starts "&"): characters taken, or 0.
std::size_t decodeReference(std::string_view text, std::string& out) {
  if (text.starts_with("&#")) return decodeNumeric(text, out);
  for (const NamedEntity& entity : kNamedEntities) {
    if (text.starts_with(entity.written)) {
      out.push_back(entity.value);
      return entity.written.size();
    }
  }
  return 0;
}

}  // namespace

// Decodes in one pass and does not look at its own output again: "&amp;lt;" becomes "&lt;",
// because the "lt;" after the first reference is copied as plain text.
void appendDecodedXml(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, amp - i));
    const std::size_t taken = decodeReference(text.substr(amp), out);
    if (taken == 0) out.push_back('&');
    // An "&" that starts no reference was copied above and still counts as one character, or the
    // loop would find it again without end.
    i = amp + std::max<std::size_t>(taken, 1);
  }
}

// Builds one XmlTree from a text; see XmlTree::parse.
class XmlParser {
 public:
  explicit XmlParser(std::string_view text) : text_(text) {
    // The string lives on the heap so that moving the tree leaves it in place. A short string may
    // keep its characters inside the object itself, and views into it would break if the object
    // moved.
    tree_.chars_ = std::make_unique<std::string>();
    tree_.chars_->reserve(text.size());
  }

  Result<XmlTree> run() {
    while (pos_ < text_.size()) {
      if (text_[pos_] != '<') {
        readText();
      } else if (startsWith("<!--")) {
        // The search starts after the 4 opening characters, so the dashes of "<!-->" cannot also
        // serve as its end.
        skipPast("-->", 4);
      } else if (startsWith("<?")) {
        skipPast("?>", 2);
      } else if (startsWith("<![CDATA[")) {
        // A CDATA section ends at "]]>" only: a ">" inside it ends nothing.
        skipPast("]]>", 9);
      } else if (startsWith("<!")) {
        skipPast(">", 2);
      } else if (startsWith("</")) {
        if (open_.empty()) break;  // a stray closing tag ends the top level
        closeElement();
      } else {
        openElement();
      }
    }
    // This test comes before the one for a root, so "<a><b>" is reported as unclosed, and the
    // message names "<b>", the innermost element.
    if (!open_.empty()) {
      const XmlNode innermost = tree_.node(open_.back().node);
      return Status::corruption(std::string(kXmlUnclosed) + "<" + std::string(innermost.name()) +
                                ">");
    }
    if (tree_.root_ == XmlTree::kNone) return Status::corruption(kXmlNoRoot);
    return std::move(tree_);
  }

 private:
  // An element whose closing tag has not been read. The flag comes from the element's own
  // attribute and is not inherited from its parents.
  struct Open {
    std::uint32_t node;
    bool preserve;  // its own xml:space is "preserve"
  };

  bool startsWith(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
  void skipPast(std::string_view end, std::size_t from) {
    const std::size_t at = text_.find(end, pos_ + from);
    // Without the end mark the cursor goes to the end of the text, which also ends the loop in
    // run.
    pos_ = at == std::string_view::npos ? text_.size() : at + end.size();
  }
  void skipSpace() {
    while (pos_ < text_.size() && isXmlSpace(text_[pos_])) ++pos_;
  }
  // Stops before the delimiter and leaves it unread. The result is empty when the cursor already
  // stands on one, so a caller that loops must move on by itself.
  std::string_view readName() {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isXmlSpace(c) || c == '/' || c == '>' || c == '=') break;
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

  // Copies into the arena's characters; the view stays valid (invariant 1).
  std::string_view keep(std::string_view raw, bool decode) {
    std::string& chars = *tree_.chars_;
    const std::size_t start = chars.size();
    if (decode) {
      appendDecodedXml(raw, chars);
    } else {
      chars.append(raw);
    }
    return std::string_view(chars.data() + start, chars.size() - start);
  }

  std::uint32_t addNode(std::string_view nameOrValue, bool element) {
    XmlTree::Node node;
    // Element names and text values share these two fields, and the element flag tells which one
    // is meant. An offset is stored, not a pointer.
    node.nameBegin = static_cast<std::uint32_t>(nameOrValue.data() - tree_.chars_->data());
    node.nameLength = static_cast<std::uint32_t>(nameOrValue.size());
    node.element = element;
    // An element's attributes start at the present end of the shared array. They stay in one run
    // because readAttributes finishes before another node is added.
    node.attributeBegin = static_cast<std::uint32_t>(tree_.attributes_.size());
    const auto index = static_cast<std::uint32_t>(tree_.nodes_.size());
    tree_.nodes_.push_back(node);
    return index;
  }

  void attach(std::uint32_t child) {
    if (open_.empty()) {
      // The first top-level element becomes the root. Later ones are still parsed and stored, but
      // nothing links to them.
      if (tree_.root_ == XmlTree::kNone && tree_.nodes_[child].element) tree_.root_ = child;
      return;
    }
    XmlTree::Node& parent = tree_.nodes_[open_.back().node];
    // Keeping lastChild lets a child be added without a walk along its siblings.
    if (parent.lastChild == XmlTree::kNone) {
      parent.firstChild = child;
    } else {
      tree_.nodes_[parent.lastChild].nextSibling = child;
    }
    parent.lastChild = child;
  }

  void readText() {
    const std::size_t end = std::min(text_.find('<', pos_), text_.size());
    const std::string_view raw = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (open_.empty()) return;  // text outside the root is not part of the tree
    // The test is on the raw text, so a space written as "&#32;" is not blank and is kept, while
    // the indentation between tags is dropped.
    if (!open_.back().preserve && allSpace(raw)) return;
    attach(addNode(keep(raw, true), false));
  }

  void openElement() {
    ++pos_;
    const std::uint32_t index = addNode(keep(readName(), false), true);
    readAttributes(index);
    skipSpace();
    // Attached before the push below, while the top of open_ is still the parent.
    attach(index);
    if (startsWith("/>")) {
      // A self-closing element is not pushed, as no closing tag will come to pop it.
      pos_ += 2;
      return;
    }
    if (pos_ < text_.size()) ++pos_;  // the ">"
    const std::optional<std::string_view> space = tree_.node(index).attribute("xml:space");
    open_.push_back({index, space && *space == "preserve"});
  }

  void readAttributes(std::uint32_t element) {
    std::unordered_map<std::string_view, std::size_t> seen;  // used past a few names
    while (true) {
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] == '>' || text_[pos_] == '/') return;
      const std::string_view rawName = readName();
      // Here the cursor stands on a stray "=". Stepping over it keeps the loop moving.
      if (rawName.empty()) {
        ++pos_;
        continue;
      }
      skipSpace();
      std::string_view rawValue;
      bool quoted = false;
      if (pos_ < text_.size() && text_[pos_] == '=') {
        ++pos_;
        skipSpace();
        if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
          // With no closing quote the value runs to the end of the text, and the cursor is clamped
          // there.
          const std::size_t close = std::min(text_.find(text_[pos_], pos_ + 1), text_.size());
          rawValue = text_.substr(pos_ + 1, close - pos_ - 1);
          pos_ = std::min(close + 1, text_.size());
          quoted = true;
        }
      }
      // A name without a quoted value is kept, with an empty value.
      setAttribute(element, rawName, quoted ? rawValue : std::string_view(), seen);
    }
  }

  // A repeated name keeps its last value.
  void setAttribute(std::uint32_t element, std::string_view rawName, std::string_view rawValue,
                    std::unordered_map<std::string_view, std::size_t>& seen) {
    constexpr std::uint32_t kScanLimit = 8;
    XmlTree::Node& node = tree_.nodes_[element];
    auto& attributes = tree_.attributes_;
    std::optional<std::size_t> existing;
    // Up to 8 stored attributes a plain scan is enough. Past that, the map is filled once from all
    // stored so far and then kept up to date, so that an element with a great many names does not
    // cost quadratic time.
    if (node.attributeCount <= kScanLimit) {
      // The element being read is the newest one, so its attributes are the tail of the array and
      // the scan may run to the end.
      for (std::size_t i = node.attributeBegin; i < attributes.size(); ++i) {
        if (attributes[i].name == rawName) existing = i;
      }
    } else {
      if (seen.empty()) {
        for (std::size_t i = node.attributeBegin; i < attributes.size(); ++i) {
          seen[attributes[i].name] = i;
        }
      }
      if (auto found = seen.find(rawName); found != seen.end()) existing = found->second;
    }
    const std::string_view value = keep(rawValue, true);
    if (existing) {
      // The new value takes the place of the old one at the same position. The old characters stay
      // in the buffer unused, which the reserved length allows for, since each piece of input is
      // copied at most once.
      attributes[*existing].value = value;
      return;
    }
    const XmlAttribute added{keep(rawName, false), value};
    attributes.push_back(added);
    ++node.attributeCount;
    // The key is the stored name, whose characters stay put for the life of the tree. An empty map
    // means that the scan is still in use.
    if (!seen.empty()) seen[added.name] = attributes.size() - 1;
  }

  // The closing tag's name is not compared with the opening one.
  void closeElement() {
    // run has made sure that an element is open. As names are not compared, "<a><b></a></b>"
    // parses with b inside a.
    pos_ += 2;
    readName();
    skipPast(">", 0);
    open_.pop_back();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Open> open_;
  XmlTree tree_;
};

Result<XmlTree> XmlTree::parse(std::string_view text) { return XmlParser(text).run(); }

// A default handle has no tree and answers false here, so the accessors below can give empty
// results for it. Other handles read through the tree, which must outlive them.
bool XmlNode::isElement() const { return tree_ != nullptr && tree_->nodes_[index_].element; }

std::string_view XmlNode::name() const {
  if (!isElement()) return {};
  const XmlTree::Node& node = tree_->nodes_[index_];
  return std::string_view(tree_->chars_->data() + node.nameBegin, node.nameLength);
}

std::string_view XmlNode::value() const {
  if (!isText()) return {};
  const XmlTree::Node& node = tree_->nodes_[index_];
  return std::string_view(tree_->chars_->data() + node.nameBegin, node.nameLength);
}

std::span<const XmlAttribute> XmlNode::attributes() const {
  if (!isElement()) return {};
  const XmlTree::Node& node = tree_->nodes_[index_];
  return std::span<const XmlAttribute>(tree_->attributes_.data() + node.attributeBegin,
                                       node.attributeCount);
}

// An absent attribute gives nullopt, while one written without a value gives an empty view.
std::optional<std::string_view> XmlNode::attribute(std::string_view name) const {
  for (const XmlAttribute& attribute : attributes()) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

XmlNode XmlNode::firstChild() const {
  // The last link in a chain is kNone; loops over children rely on node() turning it into a handle
  // that tests false.
  return tree_ ? tree_->node(tree_->nodes_[index_].firstChild) : XmlNode();
}

XmlNode XmlNode::nextSibling() const {
  return tree_ ? tree_->node(tree_->nodes_[index_].nextSibling) : XmlNode();
}

// Returns the first match in document order, or an empty handle. That handle has no children
// either, so calls can be nested without a test at each level.
XmlNode findChild(XmlNode element, std::string_view name) {
  for (XmlNode child = element.firstChild(); child; child = child.nextSibling()) {
    if (child.isElement() && child.name() == name) return child;
  }
  return {};
}

std::vector<XmlNode> childElements(XmlNode element, std::string_view name) {
  std::vector<XmlNode> found;
  for (XmlNode child = element.firstChild(); child; child = child.nextSibling()) {
    if (child.isElement() && child.name() == name) found.push_back(child);
  }
  return found;
}

// Text inside child elements is left out: for "<p>a<b>c</b>d</p>" the result for p is "ad".
std::string textOf(XmlNode element) {
  std::string text;
  for (XmlNode child = element.firstChild(); child; child = child.nextSibling()) {
    if (child.isText()) text.append(child.value());
  }
  return text;
}

}  // namespace velisk::import
