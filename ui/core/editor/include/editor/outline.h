// The book's tree as the write view reads it: the three roots and, for each
// node, its kind, parent and children in order. Built by the caller from its
// project view; read only, so it may be shared by any thread once built.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace velisk::editor {

struct OutlineNode {
  std::string id;
  bool isFolder = false;
  std::string parent;  // empty for a root
  std::vector<std::string> children;
};

class Outline {
 public:
  // `nodes` holds every node, roots included; the roots are given by id.
  Outline(std::string manuscriptId, std::string inboxId, std::string trashId,
          std::vector<OutlineNode> nodes);

  const std::string& manuscriptId() const { return manuscriptId_; }
  // The node, or nullptr when `id` is unknown.
  const OutlineNode* node(const std::string& id) const;
  // The folders from the node's root down to its parent (empty for a root or
  // an unknown id).
  std::vector<std::string> ancestors(const std::string& id) const;
  // The docs under `id` (itself included when a doc), depth first.
  std::vector<std::string> docsUnder(const std::string& id) const;
  // Every node in tree order: the Manuscript, then the Inbox, then the Trash,
  // each depth first.
  std::vector<std::string> treeOrder() const;

 private:
  void walk(const std::string& id, std::vector<std::string>& out) const;

  std::string manuscriptId_;
  std::string inboxId_;
  std::string trashId_;
  std::unordered_map<std::string, OutlineNode> nodes_;
};

}  // namespace velisk::editor
