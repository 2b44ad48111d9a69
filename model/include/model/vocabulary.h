// The box's vocabulary by mode (scene/chapter, section/chapter, article/section,
// scene/sequence), default titles for new nodes, screenplay scene numbers, and
// seeding and recognising a new box's seed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "i18n/catalogue.h"
#include "model/project.h"
#include "model/project_model.h"

namespace velisk::model {

enum class BoxMode { kNovel, kResearch, kDaily, kScript };

// "novel", "research", "daily" or "script"; std::nullopt for anything else.
std::optional<BoxMode> parseBoxMode(std::string_view text);
std::string_view boxModeName(BoxMode mode);

// The Manuscript's `mode`, else the writer's stored answer to "what are you
// writing?" (one of the four modes), else novel.
BoxMode boxMode(const Project& project, std::optional<std::string_view> storedCategory);

// The message keys of a mode's vocabulary.
struct VocabularyKeys {
  std::string unitNumbered;   // "Scene {n}"
  std::string groupNumbered;  // "Chapter {n}"
  std::string newUnit;
  std::string newGroup;
  std::string newGroupInside;
};
VocabularyKeys vocabularyKeys(BoxMode mode);

// The title of a new doc (a unit) or folder (a group) in `parent`: the numbered
// text for n = that kind's children of `parent` + 1, raised while any node of
// that kind in the box already has that exact title.
std::string defaultTitle(const Project& project, const std::string& parent, NodeKind kind,
                         BoxMode mode, const i18n::Catalogue& catalogue);

// The screenplay number of a new scene at `position` among the Manuscript's
// scenes, given the other scenes' numbers in reading order. Callers give it
// only when every other scene has a number.
std::string sceneNumberFor(const std::vector<std::string>& others, std::size_t position);

// Seeds a new box: one chapter titled "seed_chapter" holding one empty scene
// titled "seed_scene", in the catalogue's language.
Status seedNewBox(ProjectModel& model, const i18n::Catalogue& catalogue);

// Whether the box still holds only its seed (in any of the six languages).
bool isSeedOnly(const Project& project);

}  // namespace velisk::model
