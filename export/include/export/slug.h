// Slugs of titles for file names and book identifiers. The rule lives in the
// model (it names past versions too); the writers take it from here.
#pragma once

#include <string>
#include <string_view>

#include "model/slug.h"

namespace velisk::exporter {

// Lower-cased, accents dropped, every run of characters other than a-z and 0-9
// made one "-", no "-" at either end; "untitled" when empty; reserved device
// names get "-manuscrit".
inline std::string slugOf(std::string_view text) { return model::slugOf(text); }

}  // namespace velisk::exporter
