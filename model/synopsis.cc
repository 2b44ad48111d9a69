// Synopsis seals over the markup's note-free text.
#include "model/synopsis.h"

#include <cstdint>

#include "model/markup.h"

namespace velisk::model {
namespace {

// An empty string has no such character either, so it counts as blank too.
bool isBlank(const std::string& s) {
  return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

// Digits are put in front as the remainders come, so 40 gives "4", then "14". The do-while makes 0
// yield "0" rather than an empty string.
std::string base36(std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[n % 36]);
    n /= 36;
  } while (n > 0);
  return out;
}

}  // namespace

// The hash takes in whole UTF-16 units, not bytes, and the length counts units as well. Stored
// seals are compared as strings, so any change here makes existing ones look changed.
std::string textFingerprint(std::u16string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char16_t unit : text) {
    hash ^= unit;
    hash *= 16777619u;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return base36(text.size()) + "-" + hex;
}

std::string synopsisSeal(std::u16string_view sceneText) {
  return textFingerprint(stripNotes(sceneText));
}

// A synopsis without a seal reads as "a_jour": with nothing to compare, it is not reported as
// changed.
std::string synopsisState(const NodeMeta* meta, std::u16string_view sceneText) {
  if (!meta || !meta->synopsis || isBlank(*meta->synopsis)) return "aucun";
  if (!meta->synopsisSeal || *meta->synopsisSeal == synopsisSeal(sceneText)) return "a_jour";
  return "change";
}

std::string synopsisState(const Node& node) {
  return synopsisState(node.meta ? &*node.meta : nullptr, node.content);
}

std::vector<std::string> changedScenes(const Project& project) {
  std::vector<std::string> changed;
  std::vector<std::string> pending{project.rootId};
  while (!pending.empty()) {
    const Node* node = project.node(pending.back());
    pending.pop_back();
    if (!node) continue;
    if (node->isDoc() && synopsisState(*node) == "change") changed.push_back(node->id);
    // Children go on the stack in reverse so that the first is popped next, which gives a
    // depth-first walk in reading order.
    pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
  }
  return changed;
}

// For a blank synopsis the patch fields hold an empty inner optional, which means remove; an unset
// field would mean leave alone.
void patchSynopsis(MetaPatch& patch, ProjectModel& model, const std::string& id,
                   const std::string& synopsis) {
  if (isBlank(synopsis)) {
    const Patch<std::string> removed{std::optional<std::string>()};
    patch.synopsis = removed;
    patch.synopsisSeal = removed;
    patch.synopsisIA = removed;
    return;
  }
  patch.synopsis = std::optional<std::string>(synopsis);
  ProjectPtr project = model.toProject();
  const Node* node = project->node(id);
  std::optional<std::string> seal;
  // A folder gets no seal, so its synopsis never turns to "change".
  if (!node || !node->isFolder()) seal = synopsisSeal(model.text(id));
  patch.synopsisSeal = seal;
}

Status setSynopsis(ProjectModel& model, const std::string& id, const std::string& synopsis) {
  MetaPatch patch;
  patchSynopsis(patch, model, id, synopsis);
  return model.setMeta(id, patch);
}

// Folders and synopses that are not "change" return ok before any write, so the version stays the
// same.
Status confirmSynopsis(ProjectModel& model, const std::string& id) {
  ProjectPtr project = model.toProject();
  const Node* node = project->node(id);
  if (!node) return Status::notFound("unknown node: " + id);
  if (!node->isDoc() || synopsisState(*node) != "change") {
    return Status::ok();
  }
  MetaPatch patch;
  patch.synopsisSeal = std::optional<std::string>(synopsisSeal(node->content));
  return model.setMeta(id, patch);
}

}  // namespace velisk::model
