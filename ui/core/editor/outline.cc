// The book's tree, read by the write view.
#include "editor/outline.h"

#include <algorithm>

namespace velisk::editor {

// Holds the nodes in a map keyed by id, and the methods move through the tree by looking ids up
// again with node(). Ancestor queries climb the parent links, while walk() goes down the children
// lists, so the two must describe the same tree for the answers to agree. docsUnder and treeOrder
// are both built on walk() and so share its order, a folder before what it holds.
Outline::Outline(std::string manuscriptId, std::string inboxId, std::string trashId,
                 std::vector<OutlineNode> nodes)
    : manuscriptId_(std::move(manuscriptId)),
      inboxId_(std::move(inboxId)),
      trashId_(std::move(trashId)) {
  for (OutlineNode& n : nodes) {
    // The key gets its own copy, so the node moved into the map keeps its id too.
    std::string id = n.id;
    nodes_.emplace(std::move(id), std::move(n));
  }
}

const OutlineNode* Outline::node(const std::string& id) const {
  const auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

std::vector<std::string> Outline::ancestors(const std::string& id) const {
  std::vector<std::string> chain;
  const OutlineNode* n = node(id);
  // A parent chain longer than the tree would mean a cycle: stop there.
  while (n != nullptr && !n->parent.empty() && chain.size() < nodes_.size()) {
    chain.push_back(n->parent);
    n = node(n->parent);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

void Outline::walk(const std::string& id, std::vector<std::string>& out) const {
  const OutlineNode* n = node(id);
  // An unknown id adds nothing; the size limit ends the descent when children lists form a cycle.
  if (n == nullptr || out.size() > nodes_.size()) return;
  out.push_back(id);
  for (const std::string& child : n->children) walk(child, out);
}

std::vector<std::string> Outline::docsUnder(const std::string& id) const {
  std::vector<std::string> all;
  walk(id, all);
  std::vector<std::string> docs;
  for (const std::string& each : all) {
    // walk() lists just ids it found, so node() is not null here. A doc's own id yields that doc.
    if (!node(each)->isFolder) docs.push_back(each);
  }
  return docs;
}

std::vector<std::string> Outline::treeOrder() const {
  std::vector<std::string> order;
  for (const std::string* root : {&manuscriptId_, &inboxId_, &trashId_}) walk(*root, order);
  return order;
}

}  // namespace velisk::editor
