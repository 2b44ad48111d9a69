// The tree an import becomes before it is copied into the box: folders and docs
// with their titles, texts (scene text markup, UTF-8), meta and goals. Readers
// that build trees themselves (Scrivener, the tree archive) yield one too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/project.h"

namespace velisk::import {

// An earlier version of a doc, brought in as one of its scene snapshots.
struct ImportSnapshot {
  std::string title;
  double at = 0;     // milliseconds since the epoch, 0 when unknown
  std::string text;  // scene text markup, UTF-8
};

struct ImportNode {
  model::NodeKind kind = model::NodeKind::kDoc;
  std::string title;
  std::string text;  // docs only
  std::optional<model::NodeMeta> meta;
  std::optional<double> goal;
  std::vector<ImportNode> children;       // folders only
  std::vector<ImportSnapshot> snapshots;  // docs only, in the order they are pushed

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
  // Snapshots whose document is gone, kept on empty docs in a folder of
  // recovered files.
  std::int64_t snapshotsRecovered = 0;
};

// Number of docs at any depth.
std::size_t docCount(const std::vector<ImportNode>& nodes);
// Number of snapshots carried by docs at any depth.
std::size_t snapshotCount(const std::vector<ImportNode>& nodes);

}  // namespace velisk::import
