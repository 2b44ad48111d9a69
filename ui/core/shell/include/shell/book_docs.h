// The docs the reading view reads: those of the Manuscript, then of the Inbox.
#pragma once

#include <string>
#include <vector>

#include "model/project.h"

namespace velisk::shell {

// The docs under `root`, depth first in tree order.
std::vector<model::NodePtr> docsUnder(const model::Project& project, const std::string& root);
// The docs of the Manuscript then of the Inbox, depth first in tree order.
std::vector<model::NodePtr> bookDocs(const model::Project& project);

}  // namespace velisk::shell
