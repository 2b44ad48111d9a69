// Multi-selection by ⌘/Ctrl-click and Shift-click, and revealing a node.
#include "binder/binder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velisk::binder {
namespace {

// The index of the row showing `id`, or std::nullopt when no row does, as for a node inside a
// collapsed folder.
std::optional<std::size_t> rowOf(const Entries& rows, const std::string& id) {
  auto row = std::find_if(rows.begin(), rows.end(), [&](const EntryPtr& e) { return e->id == id; });
  if (row == rows.end()) return std::nullopt;
  return static_cast<std::size_t>(row - rows.begin());
}

// The ancestors of `id` below the root they stand under, outermost first, and
// that root. A damaged tree (a loop) yields what was walked before the loop.
struct Ancestry {
  std::vector<std::string> ancestors;
  std::string root;
};

Ancestry ancestryOf(const model::Project& project, const std::string& id) {
  Ancestry lineage;
  const model::Node* node = project.node(id);
  // Each turn adds one ancestor, so a list longer than the project's node count proves a loop. The
  // walk then stops with `root` still empty, which reveal treats as outside the Manuscript.
  while (node && node->parent && lineage.ancestors.size() <= project.nodes.size()) {
    const model::Node* parent = project.node(*node->parent);
    // A parent without a parent of its own is the root: it is recorded in `root` and kept out of
    // `ancestors`. A parent id that finds no node is recorded the same way.
    if (!parent || !parent->parent) {
      lineage.root = *node->parent;
      break;
    }
    lineage.ancestors.push_back(parent->id);
    node = parent;
  }
  std::reverse(lineage.ancestors.begin(), lineage.ancestors.end());
  return lineage;
}

}  // namespace

std::vector<std::string> openNodes(const std::optional<std::string>& selected,
                                   const std::optional<MultiSelection>& multi) {
  if (!selected) return {};
  // A multi-selection counts only while its primary is the selected node; one left from an earlier
  // selection is ignored.
  if (multi && multi->primary == *selected && !multi->ids.empty()) return multi->ids;
  return {*selected};
}

MultiSelection toggleSelection(const std::string& primary,
                               const std::optional<MultiSelection>& current,
                               const std::string& clicked) {
  MultiSelection next = current && current->primary == primary && !current->ids.empty()
                            ? *current
                            : MultiSelection{primary, {primary}};
  auto in = std::find(next.ids.begin(), next.ids.end(), clicked);
  if (in == next.ids.end()) {
    next.ids.push_back(clicked);
    return next;
  }
  // The clicked row is the only one selected here, so it stays. This also guarantees that an id
  // remains for front() after the erase below.
  if (next.ids.size() == 1) return next;
  next.ids.erase(in);
  // Removing the primary hands the role to the earliest remaining choice: {a, b} with primary a
  // becomes {b} with primary b.
  if (clicked == next.primary) next.primary = next.ids.front();
  return next;
}

std::optional<MultiSelection> rangeSelection(const Entries& rows, const std::string& primary,
                                             const std::string& clicked) {
  std::optional<std::size_t> from = rowOf(rows, primary);
  std::optional<std::size_t> to = rowOf(rows, clicked);
  if (!from || !to) return std::nullopt;
  MultiSelection range{primary, {}};
  if (*to >= *from) {
    for (std::size_t i = *from; i <= *to; ++i) range.ids.push_back(rows[i]->id);
  } else {
    // The test compares before it decrements, so the unsigned index can reach row 0 without the
    // loop running on. From 2 to 0, i starts at 3 and the body sees 2, 1, 0.
    for (std::size_t i = *from + 1; i-- > *to;) range.ids.push_back(rows[i]->id);
  }
  return range;
}

// Works out which folders stay collapsed and which row to scroll to; the caller's set is copied,
// not changed. An unknown id or a root gives no scroll target. A node outside the Manuscript is
// its own target and leaves the folders as they are, even with `unfold`.
Reveal reveal(const model::Project& project, const CollapsedSet& collapsed, const std::string& id,
              bool unfold, bool foldersOnly) {
  Reveal result{collapsed, std::nullopt};
  const model::Node* node = project.node(id);
  if (!node) return result;
  Ancestry lineage = ancestryOf(project, id);
  if (lineage.root != project.rootId) {
    if (!node->parent) return result;  // a root has no row
    result.scrollTo = id;
    return result;
  }
  if (unfold) {
    for (const std::string& ancestor : lineage.ancestors) result.collapsed.erase(ancestor);
  }
  // The outermost collapsed ancestor is the nearest one still visible.
  for (const std::string& ancestor : lineage.ancestors) {
    // The list runs from the outermost folder inwards, so the first hit is the row to show. After
    // unfolding, none of these folders is in the set and the loop finds nothing.
    if (result.collapsed.contains(ancestor)) {
      result.scrollTo = ancestor;
      return result;
    }
  }
  // A doc has no row in a folders-only list, so its parent folder stands in for it. A doc directly
  // under the Manuscript root has no such folder and gives no target.
  if (node->isDoc() && foldersOnly) {
    if (!lineage.ancestors.empty()) result.scrollTo = lineage.ancestors.back();
    return result;
  }
  result.scrollTo = id;
  return result;
}

}  // namespace velisk::binder
