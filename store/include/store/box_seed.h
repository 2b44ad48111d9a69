// The fallback box: a new model seeded by the model's seeding (one chapter
// holding one empty scene, titled in the interface's language).
#pragma once

#include <memory>

#include "i18n/catalogue.h"
#include "model/project_model.h"

namespace velisk::store {

// A new model of `env`, seeded with model::seedNewBox in the language of
// `catalogue` ("Chapter 1" / "Scene 1" in English).
std::unique_ptr<model::ProjectModel> newSeededBox(
    model::ModelEnv env, const i18n::Catalogue& catalogue = i18n::Catalogue());

}  // namespace velisk::store
