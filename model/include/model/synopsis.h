// The synopsis of a scene and its seal: a fingerprint of the scene text at the
// moment the synopsis was written, so the board can show "changed since".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "model/project.h"
#include "model/project_model.h"

namespace velisk::model {

// FNV-1a 32-bit over UTF-16 units, written as the length in base 36, "-", and
// 8 lower-case hexadecimal digits.
std::string textFingerprint(std::u16string_view text);

// The fingerprint of the text without its notes to self.
std::string synopsisSeal(std::u16string_view sceneText);

// "aucun" (blank), "a_jour" (no seal or the seal matches) or "change".
std::string synopsisState(const NodeMeta* meta, std::u16string_view sceneText);

// The synopsis state of a node: a folder's is "aucun" or "a_jour" (no seal).
std::string synopsisState(const Node& node);

// The scenes of the Manuscript whose synopsis is in state "change", depth
// first in tree order.
std::vector<std::string> changedScenes(const Project& project);

// Writes into `patch` the synopsis with the seal of the scene's current text
// (a folder's synopsis carries no seal), or, for a blank text, the deletion of
// the synopsis, its seal and its provenance mark together.
void patchSynopsis(MetaPatch& patch, ProjectModel& model, const std::string& id,
                   const std::string& synopsis);

// Stores the synopsis with the seal of the scene's current text; a blank text
// deletes the synopsis, its seal and its provenance mark together. One commit.
Status setSynopsis(ProjectModel& model, const std::string& id, const std::string& synopsis);

// "still true": seals the scene's synopsis with its current text, one commit.
// Nothing happens (no commit) for a folder, a scene without a synopsis, or a
// seal that already matches. NotFound for an unknown node.
Status confirmSynopsis(ProjectModel& model, const std::string& id);

}  // namespace velisk::model
