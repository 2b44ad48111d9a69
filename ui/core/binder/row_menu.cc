// The items of a Manuscript row's menu.
#include "binder/binder.h"

#include <vector>

namespace velisk::binder {
namespace {

// The label follows the count: 0 gives the plain button text, 1 a singular text without a number,
// and 3 gives "history_badge_many" carrying 3 as its argument.
MenuItem versionsItem(std::size_t checkpoints) {
  if (checkpoints == 0) return {MenuAction::kVersions, "btn_versions", std::nullopt};
  if (checkpoints == 1) return {MenuAction::kVersions, "history_badge_one", std::nullopt};
  return {MenuAction::kVersions, "history_badge_many", checkpoints};
}

}  // namespace

std::vector<MenuItem> rowMenu(model::NodeKind kind, bool readOnly, bool canCutChapter,
                              std::size_t checkpoints, const model::VocabularyKeys& vocabulary) {
  const MenuItem versions = versionsItem(checkpoints);
  const MenuItem trash{MenuAction::kTrash, "tt_trash", std::nullopt};
  // Tested before the kind, so a read-only folder or doc offers its versions and nothing that
  // would change the project.
  if (readOnly) return {versions};
  // Folders return here, so they get no duplicate item and canCutChapter has no effect on them.
  if (kind == model::NodeKind::kFolder) {
    return {{MenuAction::kNest, vocabulary.newGroupInside, std::nullopt}, versions, trash};
  }
  const MenuItem duplicate{MenuAction::kDuplicate, "tt_duplicate", std::nullopt};
  if (canCutChapter) {
    return {duplicate, {MenuAction::kCutChapter, "tt_cut_chapter", std::nullopt}, versions, trash};
  }
  return {duplicate, versions, trash};
}

}  // namespace velisk::binder
