// The Project view: node lookup through the copy-on-write table, the lineage
// of declared views, and reading the display settings.
#include "model/project.h"

#include <algorithm>

namespace velisk::model {

NodeTable::NodeTable(NodeMapById nodes)
    : base_(std::make_shared<const NodeMapById>(std::move(nodes))) {}

// A linear search is enough, because withReplaced keeps the overlay within kMaxOverlay entries.
const NodePtr* NodeTable::findInOverlay(const std::string& id) const {
  if (!overlay_) return nullptr;
  for (const NodePtr& node : *overlay_) {
    if (node->id == id) return &node;
  }
  return nullptr;
}

const NodePtr* NodeTable::find(const std::string& id) const {
  // The overlay has to be asked first: the base may still hold the older version of the same node.
  if (const NodePtr* replaced = findInOverlay(id)) return replaced;
  if (!base_) return nullptr;
  auto it = base_->find(id);
  return it == base_->end() ? nullptr : &it->second;
}

// Leaves this table as it is and returns a new one, so views that hold the old table keep seeing
// the old nodes. While the overlay is small, only that short list is copied and the base is
// shared.
NodeTable NodeTable::withReplaced(const std::vector<NodePtr>& replacements) const {
  std::vector<NodePtr> overlay = overlay_ ? *overlay_ : std::vector<NodePtr>();
  for (const NodePtr& node : replacements) {
    // Replacing in place keeps each id at most once in the overlay, so repeated edits of one doc
    // do not make it grow.
    auto same = std::find_if(overlay.begin(), overlay.end(),
                             [&](const NodePtr& n) { return n->id == node->id; });
    if (same != overlay.end()) {
      *same = node;
    } else {
      overlay.push_back(node);
    }
  }
  NodeTable next;
  if (overlay.size() <= kMaxOverlay) {
    next.base_ = base_;
    next.overlay_ = std::make_shared<const std::vector<NodePtr>>(std::move(overlay));
    return next;
  }
  // Fold the overlay into a new base once it grows past its bound.
  NodeMapById merged = base_ ? *base_ : NodeMapById();
  // Overlay nodes overwrite their base versions; the new table starts without an overlay.
  for (const NodePtr& node : overlay) merged[node->id] = node;
  return NodeTable(std::move(merged));
}

const Node* Project::node(const std::string& id) const {
  const NodePtr* found = nodes.find(id);
  return found ? found->get() : nullptr;
}

NodePtr Project::nodePtr(const std::string& id) const {
  const NodePtr* found = nodes.find(id);
  return found ? *found : nullptr;
}

bool NodeMeta::empty() const { return *this == NodeMeta(); }

DisplaySettings displaySettings(const NodeMeta* meta) {
  DisplaySettings settings;
  if (!meta || !meta->display) return settings;
  const auto& stored = *meta->display;
  auto pick = [&](const char* key, std::string& field, std::initializer_list<const char*> allowed) {
    auto it = stored.find(key);
    if (it == stored.end()) return;
    for (const char* value : allowed) {
      // A value outside the allowed list is ignored and the default stays.
      if (it->second == value) field = value;
    }
  };
  pick("chapterTitles", settings.chapterTitles, {"shown", "several", "hidden"});
  pick("sceneTitles", settings.sceneTitles, {"hidden", "shown"});
  pick("sceneBreak", settings.sceneBreak, {"blank", "rule", "asterism"});
  pick("chapterBreak", settings.chapterBreak, {"blank", "rule"});
  auto font = [&](const char* key) -> std::optional<std::string> {
    auto it = stored.find(key);
    if (it == stored.end()) return std::nullopt;
    const std::string& v = it->second;
    auto first = v.find_first_not_of(" \t\n\r");
    // A font name made of blanks only counts as not set; otherwise the blanks around it are cut,
    // so "  Serif " gives "Serif".
    if (first == std::string::npos) return std::nullopt;
    return v.substr(first, v.find_last_not_of(" \t\n\r") - first + 1);
  };
  settings.font = font("font");
  settings.chapterFont = font("chapterFont");
  return settings;
}

// Numbers the new view and records which docs changed since the one before; std::nullopt means
// that anything may have changed. Beyond kMaxSteps the oldest step is dropped.
std::uint64_t Lineage::declare(std::optional<std::vector<std::string>> changedDocs) {
  if (steps_.size() == kMaxSteps) steps_.erase(steps_.begin());
  steps_.push_back({next_, std::move(changedDocs)});
  return next_++;
}

std::optional<std::vector<std::string>> Lineage::changedBetween(const Project& a,
                                                                const Project& b) {
  if (&a == &b) return std::vector<std::string>();
  // Views are comparable only within one lineage, and step 0 marks a view that was never declared.
  if (a.step == 0 || b.step == 0 || !a.lineage || a.lineage != b.lineage) return std::nullopt;
  if (a.step > b.step) return std::nullopt;
  const auto& steps = a.lineage->steps_;
  // Every step after `a` must still be recorded. From step 3 to step 5, steps 4 and 5 are needed;
  // if the oldest one left is 5, the answer is unknown.
  if (steps.empty() || steps.front().number > a.step + 1) return std::nullopt;
  std::vector<std::string> changed;
  for (const Step& step : steps) {
    if (step.number <= a.step || step.number > b.step) continue;
    // One step with unknown changes makes the whole span unknown.
    if (!step.changedDocs) return std::nullopt;
    for (const std::string& id : *step.changedDocs) {
      if (std::find(changed.begin(), changed.end(), id) == changed.end()) changed.push_back(id);
    }
  }
  return changed;
}

}  // namespace velisk::model
