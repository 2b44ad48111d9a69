// The XML reader: the tree it builds, its two errors, entities, and documents
// deep or wide enough to break a recursive reader.
#include "import/xml.h"

#include <gtest/gtest.h>

#include <string>

namespace velisk::import {
namespace {

// Runs XmlTree::parse on short literal documents and on generated ones with a million elements,
// then checks the outcome through node handles and the helpers childElements, findChild and
// textOf. Accepted documents go through one helper that records a failure when the parse is
// refused; refused ones go through another that turns the whole result into a string, so one
// comparison covers it. The tests share no state, and each keeps its tree alive while it reads
// nodes from it.
XmlTree parsed(std::string_view text) {
  Result<XmlTree> tree = XmlTree::parse(text);
  EXPECT_TRUE(tree.isOk()) << tree.status().toString();
  return std::move(tree).value();
}

// A document that parses gives "(parsed)" instead of a message, so a wrongly accepted one shows up
// as a plain mismatch.
std::string errorOf(std::string_view text) {
  Result<XmlTree> tree = XmlTree::parse(text);
  return tree.isOk() ? "(parsed)" : tree.status().message();
}

TEST(Xml, RootAfterDeclarationCommentAndDoctype) {
  // The ">" inside the comment would end it early in a reader that looks for the first ">" and not
  // for "-->". The attributes use both kinds of quotes.
  XmlTree tree = parsed(
      "<?xml version=\"1.0\"?>\n<!-- a > b -->\n<!DOCTYPE doc>\n<w:doc a='1' b=\"x\">"
      "<w:p/>text<w:p/></w:doc>");
  XmlNode root = tree.root();
  EXPECT_EQ(root.name(), "w:doc");
  EXPECT_EQ(root.attribute("a"), "1");
  EXPECT_EQ(root.attribute("b"), "x");
  EXPECT_FALSE(root.attribute("c"));
  EXPECT_EQ(childElements(root, "w:p").size(), 2u);
  EXPECT_EQ(textOf(root), "text");
  EXPECT_FALSE(findChild(root, "w:r"));
  // A child that is not found gives a handle that tests false and still reads as empty text, so
  // lookups can be chained without a check between them.
  EXPECT_EQ(textOf(findChild(root, "w:r")), "");
}

TEST(Xml, WhiteSpaceTextsSurviveOnlyUnderPreserve) {
  XmlTree tree = parsed(
      "<r><t xml:space=\"preserve\"> </t><t> </t><u xml:space='preserve'>"
      "<v> </v></u></r>");
  std::vector<XmlNode> texts = childElements(tree.root(), "t");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(textOf(texts[0]), " ");
  // The blank text is dropped altogether: the element has no child at all, not a child with empty
  // text.
  EXPECT_FALSE(texts[1].firstChild());
  // Only the element's own attribute counts, not an ancestor's.
  EXPECT_FALSE(findChild(findChild(tree.root(), "u"), "v").firstChild());
}

TEST(Xml, TheTwoErrors) {
  EXPECT_EQ(errorOf("<a><b></c></a>"), "(parsed)");  // closing names are not compared
  // The innermost element still open is the one named, here b and not a.
  EXPECT_EQ(errorOf("<a><b>"), "unclosed element in XML: <b>");
  EXPECT_EQ(errorOf("<doc x=\"1\">text"), "unclosed element in XML: <doc>");
  EXPECT_EQ(errorOf(""), "no root element in XML");
  EXPECT_EQ(errorOf("<!-- only a comment -->"), "no root element in XML");
  EXPECT_EQ(errorOf("just text"), "no root element in XML");
  // A comment without its end takes in the rest of the input, so the <a></a> after it never
  // becomes a root.
  EXPECT_EQ(errorOf("<!-- unterminated <a></a>"), "no root element in XML");
}

TEST(Xml, AttributesAsWritten) {
  XmlTree tree = parsed("<a k=\"1\" k='2' bare v=unquoted w:val=\"&lt;&amp;\"/>");
  XmlNode a = tree.root();
  EXPECT_EQ(a.attribute("k"), "2");  // a repeated name keeps its last value
  EXPECT_EQ(a.attribute("bare"), "");
  EXPECT_EQ(a.attribute("v"), "");
  EXPECT_EQ(a.attribute("unquoted"), "");  // an unquoted value reads as a name
  EXPECT_EQ(a.attribute("w:val"), "<&");
}

TEST(Xml, ManyRepeatedAttributesKeepTheLast) {
  std::string text = "<a";
  // Each of the 50 names is written 40 times. The last round runs from 1950 to 1999, which gives
  // n0 the value 1950 and n49 the value 1999.
  for (int i = 0; i < 2000; ++i)
    text += " n" + std::to_string(i % 50) + "=\"" + std::to_string(i) + "\"";
  text += "/>";
  XmlTree tree = parsed(text);
  EXPECT_EQ(tree.root().attributes().size(), 50u);
  EXPECT_EQ(tree.root().attribute("n0"), "1950");
  EXPECT_EQ(tree.root().attribute("n49"), "1999");
}

TEST(Xml, Entities) {
  struct Case {
    std::string_view written;
    std::string_view decoded;
  };
  // Both 233 and xE9 name the same character, two bytes in UTF-8. A surrogate (xD800) and a number
  // past x10FFFF (1114112 is x110000) decode to nothing, while a reference without digits or
  // without its semicolon stays as written.
  const Case cases[] = {
      {"&#233;", "\xC3\xA9"},
      {"&#xE9;&#xe9;", "\xC3\xA9\xC3\xA9"},
      {"&nbsp;", "&nbsp;"},  // named references other than five stay
      {"&#XE9;", "&#XE9;"},  // a capital X stays
      {"&amp;lt;", "&lt;"},  // decoded once
      {"a &lt; b &gt; c &quot;&apos;", "a < b > c \"'"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#0;|&#xD800;|&#x110000;|&#1114112;", "|||"},    // no character: nothing
      {"&#00000000000000233;", "&#00000000000000233;"},  // too many digits stay
      {"&#0000000000000233;", "\xC3\xA9"},               // sixteen digits are read
      {"&#;&#x;&#12&", "&#;&#x;&#12&"},
  };
  for (const Case& c : cases) {
    // The decoder appends, so every case needs a fresh string.
    std::string out;
    appendDecodedXml(c.written, out);
    EXPECT_EQ(out, c.decoded) << c.written;
  }
  XmlTree tree = parsed("<t>caf&#233; &nbsp;</t>");
  EXPECT_EQ(textOf(tree.root()), "caf\xC3\xA9 &nbsp;");
}

TEST(Xml, CdataEndsAtItsOwnCloseOnly) {
  // The text after a ">" inside the section must not leak into the document.
  XmlTree tree = parsed("<a><![CDATA[x > leaked <b>]]>kept</a>");
  EXPECT_EQ(textOf(tree.root()), "kept");
  EXPECT_FALSE(findChild(tree.root(), "b"));
  // An unclosed section swallows the </a> after it, which leaves a open.
  EXPECT_EQ(errorOf("<a><![CDATA[never closed</a>"), "unclosed element in XML: <a>");
}

TEST(Xml, StraysAreAccepted) {
  XmlTree tree = parsed("<a>x & y<b/><x:c undeclared:p='1' p='2'/></a>");
  EXPECT_EQ(textOf(tree.root()), "x & y");
  EXPECT_TRUE(findChild(tree.root(), "b"));
  // The prefix is part of the attribute's name, so "undeclared:p" and "p" do not overwrite each
  // other.
  EXPECT_EQ(findChild(tree.root(), "x:c").attribute("undeclared:p"), "1");
  EXPECT_EQ(parsed("<a/></stray><b>").root().name(), "a");  // a stray close ends the top
}

TEST(Xml, MillionDeepDocumentNeitherRecursesNorOverflows) {
  constexpr int kDepth = 1'000'000;
  std::string text;
  // Each level takes three characters to open and four to close; the 16 spare ones cover the text
  // in the middle.
  text.reserve(kDepth * 7 + 16);
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  text += "deep";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  XmlTree tree = parsed(text);
  XmlNode node = tree.root();
  int depth = 1;
  // The innermost element's first child is the text, so the walk needs the isElement test to stop
  // there.
  while (node.firstChild() && node.firstChild().isElement()) {
    node = node.firstChild();
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(textOf(node), "deep");
  // Cutting to three characters per level leaves exactly the opening tags.
  text.resize(kDepth * 3);  // never closed
  EXPECT_EQ(errorOf(text), "unclosed element in XML: <a>");
}

TEST(Xml, MillionRepeatedElements) {
  constexpr int kCount = 1'000'000;
  std::string text = "<r>";
  for (int i = 0; i < kCount; ++i) text += "<w:p w:val=\"1\"/>";
  text += "</r>";
  XmlTree tree = parsed(text);
  EXPECT_EQ(childElements(tree.root(), "w:p").size(), static_cast<std::size_t>(kCount));
}

TEST(Xml, HandlesStayValidAfterTheTreeMoves) {
  Result<XmlTree> read = XmlTree::parse("<a k='v'>t</a>");
  ASSERT_TRUE(read.isOk());
  // The tree moves twice, out of the result and then into another variable, and the nodes are read
  // from its final place.
  XmlTree tree = std::move(read).value();
  XmlTree moved = std::move(tree);
  EXPECT_EQ(moved.root().attribute("k"), "v");
  EXPECT_EQ(textOf(moved.root()), "t");
}

}  // namespace
}  // namespace velisk::import
