// libFuzzer target of the XML reader: any input parses or fails with one of the
// two messages, and the tree it builds can be walked to the end without recursion.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "import/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velisk::import::XmlNode;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velisk::Result<velisk::import::XmlTree> tree = velisk::import::XmlTree::parse(text);
  if (!tree.isOk()) {
    const std::string message = tree.status().message();
    if (message != velisk::import::kXmlNoRoot &&
        !message.starts_with(velisk::import::kXmlUnclosed)) {
      std::abort();
    }
    return 0;
  }
  std::size_t seen = 0;
  std::vector<XmlNode> stack{tree->root()};
  while (!stack.empty()) {
    XmlNode node = stack.back();
    stack.pop_back();
    ++seen;
    for (const auto& attribute : node.attributes()) (void)node.attribute(attribute.name);
    (void)velisk::import::textOf(node);
    for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
      stack.push_back(child);
    }
  }
  if (seen > tree->size()) std::abort();
  return 0;
}
