// Depth-first walks over a parsed part with an explicit stack, so that no depth
// of nesting recurses.
#pragma once

#include <vector>

#include "import/xml.h"

namespace velisk::import::docx {

enum class Visit { kEnter, kSkip };

// Calls `visit` (XmlNode element) -> Visit for every element under `root` (root
// excluded), in document order; kSkip leaves the element's children out.
template <typename Visitor>
void walkElements(XmlNode root, Visitor&& visit) {
  std::vector<XmlNode> cursors{root.firstChild()};
  while (!cursors.empty()) {
    XmlNode node = cursors.back();
    if (!node) {
      cursors.pop_back();
      continue;
    }
    cursors.back() = node.nextSibling();
    if (node.isElement() && visit(node) == Visit::kEnter) cursors.push_back(node.firstChild());
  }
}

}  // namespace velisk::import::docx
