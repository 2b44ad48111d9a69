// The box's seeding: one chapter holding one empty scene.
#include "store/box_seed.h"

#include <string>

namespace velisk::store {

Status seedBox(model::ProjectModel& model, std::string_view chapterTitle,
               std::string_view sceneTitle) {
  Result<std::string> chapter = model.addFolder(model.rootId(), std::string(chapterTitle));
  if (!chapter.isOk()) return chapter.status();
  return model.addDoc(*chapter, std::string(sceneTitle)).status();
}

std::unique_ptr<model::ProjectModel> newSeededBox(model::ModelEnv env) {
  std::unique_ptr<model::ProjectModel> model = model::ProjectModel::create(std::move(env));
  (void)seedBox(*model);  // cannot fail: a new model has its Manuscript root
  return model;
}

}  // namespace velisk::store
