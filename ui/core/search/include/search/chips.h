// The chips under a blank search field: the box's tags, sorted, and the names
// scenes link to, the most mentioned first, then by name.
#pragma once

#include <string>
#include <vector>

#include "model/markup_refs.h"
#include "model/project.h"

namespace velisk::search {

struct Chips {
  std::vector<std::u16string> tags;   // without "#"
  std::vector<std::u16string> names;  // link targets
};

// Over the docs of the Manuscript and the Inbox, read through `refs`.
Chips chipsOf(const model::Project& project, model::RefsCache& refs);

}  // namespace velisk::search
