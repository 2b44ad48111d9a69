// Passage labels: a name given to a range of a scene's text, anchored by stable
// cursors so that it follows the text through later edits on every device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "model/project_model.h"

namespace velisk::model {

// One labelled passage as it stands now.
struct Passage {
  std::string id;         // "ep-" + 16 hex digits
  std::string etiquette;  // the name as typed
  std::string node;       // the doc holding the passage
  std::string etat;       // "en-place", "modifie" or "efface"
  std::u16string citation;
  // Present unless the passage is gone ("efface").
  std::optional<std::uint32_t> start, end;
  std::optional<std::u16string> texte;
};

// The name as labels are compared: trimmed, accents removed, lower-cased.
std::string normalizeLabelName(const std::string& name);

// Labels [start, end) of the doc's text with `name`; commit "cp:etiquette".
// Fails with "étiquette vide", "plage [{start}, {end}) hors du texte" or
// "plage [{start}, {end}) sans curseur". Returns the new entry's key.
Result<std::string> labelPassage(ProjectModel& model, const std::string& docId, std::uint32_t start,
                                 std::uint32_t end, const std::string& name);

// The distinct label names (one per normalised name, spelled as in the entry
// with the smallest key), in French collation order.
std::vector<std::string> labelNames(ProjectModel& model);

// Every passage labelled `name`, resolved against the current text, ordered by
// the doc's place in `sceneOrder` (docs not in it last), then start, then key.
std::vector<Passage> passagesOfLabel(ProjectModel& model, const std::string& name,
                                     const std::vector<std::string>& sceneOrder);

}  // namespace velisk::model
