// File-name slugs of titles, the book slug, and the file name of an exported
// past version.
#pragma once

#include <string>
#include <string_view>

#include "model/project.h"
#include "model/project_model.h"

namespace velisk::model {

// Lower-cased, accents dropped (NFD, marks U+0300-U+036F removed), every run of
// characters other than a-z and 0-9 made one "-", no "-" at either end;
// "untitled" when empty; reserved device names get "-manuscrit".
std::string slugOf(std::string_view text);

// The slug of the Manuscript's trimmed title, taken as empty when it is
// "Manuscript".
std::string bookSlug(const Project& project);

// "<book slug>-<YYYY-MM-DD of `at`, UTC>-<label slug>.<extension>".
std::string versionFileName(const Project& project, const CheckpointRecord& checkpoint,
                            std::string_view extension);

}  // namespace velisk::model
