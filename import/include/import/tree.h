// The tree an import becomes before it is copied into the box: folders and docs
// with their titles, texts (scene text markup, UTF-8), meta and goals. Readers
// that build trees themselves (Scrivener, the tree archive) yield one too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/project.h"

namespace velisk::import {

struct ImportNode {
  model::NodeKind kind = model::NodeKind::kDoc;
  std::string title;
  std::string text;  // docs only
  std::optional<model::NodeMeta> meta;
  std::optional<double> goal;
  std::vector<ImportNode> children;  // folders only

  bool isFolder() const { return kind == model::NodeKind::kFolder; }
};

// The nodes that go under the import folder, in order.
struct ImportTree {
  std::vector<ImportNode> nodes;
  // Nodes that go to the box's Trash (a project's trashed items), in order.
  std::vector<ImportNode> trashed;
  // Nodes that go to the end of the box's Inbox, in order.
  std::vector<ImportNode> inbox;
  // Meta for the Manuscript root (author, book style), set only where the box
  // has no value of its own.
  std::optional<model::NodeMeta> rootMeta;
};

// Number of docs at any depth.
std::size_t docCount(const std::vector<ImportNode>& nodes);

}  // namespace velisk::import
