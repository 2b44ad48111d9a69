// A past version of the box compared with the present: which scenes were
// added, changed or removed, and one scene's text word by word.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "host/protocol.h"
#include "model/project.h"

namespace velisk::host {

enum class DocChange { kAdded, kModified, kRemoved };

struct ChangedDoc {
  std::string id;
  std::string title;
  DocChange change = DocChange::kModified;
  // The past title of a modified doc whose title changed (empty otherwise).
  std::string pastTitle;
};

// The docs under the Manuscript, then under the Inbox, depth first in tree order.
std::vector<std::string> comparedDocs(const model::Project& project);

// Present docs not in the past ("added") or whose text or title differs
// ("modified"), in present order; then past docs gone from the present
// ("removed"), in past order.
std::vector<ChangedDoc> changedDocs(const model::Project& past, const model::Project& present);

// {changes: [{id, title, change, pastTitle when renamed}], doc, runs: [{kind, text}]}: the runs of
// `doc` (the first changed doc when none; the whole Manuscript and Inbox
// when it is the Manuscript's id; no runs when nothing changed). A doc in
// neither view fails kNotFound.
Result<Json> compareJson(const model::Project& past, const model::Project& present,
                         const std::optional<std::string>& doc);

}  // namespace velisk::host
