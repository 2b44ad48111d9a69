// The walk that builds a section's rows, shared by the public entry functions
// and the cache (which hands back a previous row for a node that did not change).
#pragma once

#include <functional>
#include <string>

#include "binder/binder.h"

namespace velisk::binder {

// A previous row to keep for `node` at `level`, or nullptr to build a new one.
using ReuseRow = std::function<EntryPtr(const model::NodePtr& node, int level)>;

// The rows under `rootId`, depth first. `collapsed` nullptr: every folder is
// entered. `reuse` may be empty. When `nodes` is given, it receives the node of
// each row, in row order.
Entries sectionEntries(const model::Project& project, const std::string& rootId,
                       const store::DerivedView& figures, const CollapsedSet* collapsed,
                       bool foldersOnly, bool inInbox, const ReuseRow& reuse,
                       std::vector<model::NodePtr>* nodes = nullptr);

// The words of doc `id` in `figures` (0 when it has none).
std::int64_t wordsOf(const store::DerivedView& figures, const std::string& id);

}  // namespace velisk::binder
