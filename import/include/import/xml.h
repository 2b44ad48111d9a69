// The lenient XML reader the document readers share: a tree of elements and texts
// read from a string, with a few lookups over direct children. It validates
// nothing; it fails only when an element is never closed or no element exists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::import {

// The two messages of an unreadable document, which the import pipeline
// recognises: kXmlNoRoot alone, kXmlUnclosed followed by "<name>".
inline constexpr std::string_view kXmlNoRoot = "no root element in XML";
inline constexpr std::string_view kXmlUnclosed = "unclosed element in XML: ";

class XmlTree;

struct XmlAttribute {
  std::string_view name;   // as written, prefix included ("w:val")
  std::string_view value;  // entity-decoded
};

// A handle on one node of an XmlTree: an element or a text. A default handle is
// "nothing" (false). Valid as long as its tree lives; cheap to copy.
class XmlNode {
 public:
  XmlNode() = default;
  explicit operator bool() const { return tree_ != nullptr; }
  bool isElement() const;
  bool isText() const { return *this && !isElement(); }
  // The qualified name as written ("w:p"); empty for a text.
  std::string_view name() const;
  // The decoded text of a text node; empty for an element.
  std::string_view value() const;
  std::span<const XmlAttribute> attributes() const;
  // The value of the attribute of that exact name, or nothing.
  std::optional<std::string_view> attribute(std::string_view name) const;
  // Document order: the first child, and the next node with the same parent.
  XmlNode firstChild() const;
  XmlNode nextSibling() const;
  bool operator==(const XmlNode&) const = default;

 private:
  friend class XmlTree;
  XmlNode(const XmlTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
  const XmlTree* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

// A parsed document. Owns every node and string in flat arrays, so a document
// of any depth is built, walked and freed without recursion. Immutable once
// parsed; any thread may read it. Moving keeps handles valid.
class XmlTree {
 public:
  XmlTree(XmlTree&&) noexcept = default;
  XmlTree& operator=(XmlTree&&) noexcept = default;
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  // Reads `text` (not kept). Comments, processing instructions, document type
  // declarations and CDATA sections are skipped; texts made only of white
  // space are kept only under an element whose own "xml:space" is "preserve".
  // Fails (kCorruption) with kXmlNoRoot, or kXmlUnclosed and "<name>" for the
  // innermost element still open at the end. Closing tags are not compared
  // with their opening names.
  static Result<XmlTree> parse(std::string_view text);

  // The first top-level element.
  XmlNode root() const { return node(root_); }
  // Number of nodes (elements and texts) in the tree.
  std::size_t size() const { return nodes_.size(); }

 private:
  friend class XmlNode;
  friend class XmlParser;
  struct Node {
    std::uint32_t nameBegin = 0;  // element name or text value, in chars_
    std::uint32_t nameLength = 0;
    std::uint32_t attributeBegin = 0;
    std::uint32_t attributeCount = 0;
    std::uint32_t firstChild = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t nextSibling = kNone;
    bool element = true;
  };
  static constexpr std::uint32_t kNone = UINT32_MAX;

  XmlTree() = default;
  XmlNode node(std::uint32_t index) const {
    return index == kNone ? XmlNode() : XmlNode(this, index);
  }

  std::vector<Node> nodes_;
  // Every name and value, end to end; held by pointer so that moving the tree
  // keeps the views into it valid.
  std::unique_ptr<std::string> chars_;
  std::vector<XmlAttribute> attributes_;  // views into *chars_
  std::uint32_t root_ = kNone;
};

// The first child element named exactly `name`, or nothing (also for nothing).
XmlNode findChild(XmlNode element, std::string_view name);
// Every child element named exactly `name`, in order.
std::vector<XmlNode> childElements(XmlNode element, std::string_view name);
// The element's own text children joined (texts inside child elements are left
// out); empty for nothing.
std::string textOf(XmlNode element);

// The five predefined entities and the numeric references ("&#233;", "&#xE9;")
// decoded, appended to `out`. Any other reference, a capital "X" or one of more
// than 16 digits stays as written; a reference to 0, to a surrogate or above
// U+10FFFF gives nothing.
void appendDecodedXml(std::string_view text, std::string& out);

}  // namespace velisk::import
