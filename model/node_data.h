// The stored form of a tree node's data map: reading kind, title, goal and
// metadata with their types (wrong types are dropped), and writing a patch.
#pragma once

#include <optional>
#include <string>

#include "base/status.h"
#include "crdt/doc.h"
#include "model/project.h"
#include "model/project_model.h"

namespace velisk::model {

NodeKind readKind(const crdt::ValueMap& data);
std::string readTitle(const crdt::ValueMap& data);
std::optional<double> readGoal(const crdt::ValueMap& data);
// std::nullopt when no field is present.
std::optional<NodeMeta> readMeta(const crdt::ValueMap& data);
// True when the node (and its subtree) is hidden from the view.
bool isHidden(const crdt::ValueMap& data);

// A patch that writes every field of `meta` (for recreating a node).
MetaPatch patchFromMeta(const NodeMeta& meta);

// Applies every field present in `patch` to the node's data map (pending,
// not committed).
Status writeMeta(crdt::MapRef data, const MetaPatch& patch);

}  // namespace velisk::model
