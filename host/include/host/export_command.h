// `velisk export`: one export of a box from the command line, through the
// same jobs and delivery as the export panel.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "store/data_folder.h"

namespace velisk::host {

// `velisk export PRESET [--data-dir DIR | --box FILE] [--scope NODE-ID]
// [--content livre|synopsis|plan] [--checkpoint ID] [--password-file FILE]
// [-o FILE]`; with --checkpoint, the box as it was then, under the version's name.
// Opens the box without writing to it, makes the file, and writes it to FILE
// or delivers it into the download folder (never replacing a file), printing
// where it went. A protected export reads its password from FILE or, without
// it, from `in` (one line). Exit codes: 0 done; 2 usage errors and an empty
// book or scope (the catalogue's message); 1 any other failure.
int runExport(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const store::EnvironmentLookup& environment);

}  // namespace velisk::host
