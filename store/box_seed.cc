// The fallback box, seeded by the model.
#include "store/box_seed.h"

#include "model/vocabulary.h"

namespace velisk::store {

std::unique_ptr<model::ProjectModel> newSeededBox(model::ModelEnv env,
                                                  const i18n::Catalogue& catalogue) {
  std::unique_ptr<model::ProjectModel> model = model::ProjectModel::create(std::move(env));
  (void)model::seedNewBox(*model, catalogue);  // cannot fail: a new model has its Manuscript
  return model;
}

}  // namespace velisk::store
