// The box's seeding: what a new box holds before the writer types anything.
#pragma once

#include <memory>
#include <string_view>

#include "base/status.h"
#include "model/project_model.h"

namespace velisk::store {

inline constexpr std::string_view kSeedChapterTitle = "Chapter 1";
inline constexpr std::string_view kSeedSceneTitle = "Scene 1";

// Adds one chapter titled `chapterTitle` holding one empty scene titled
// `sceneTitle` at the end of the Manuscript (two commits without origin: the
// model's addFolder and addDoc). The titles come from the interface language
// at the time of seeding.
// TODO: move into the model's structural operations.
Status seedBox(model::ProjectModel& model, std::string_view chapterTitle = kSeedChapterTitle,
               std::string_view sceneTitle = kSeedSceneTitle);

// A new model of `env` seeded as above: the fallback box.
std::unique_ptr<model::ProjectModel> newSeededBox(model::ModelEnv env);

}  // namespace velisk::store
