// `velisk import`: reads files and folders with the import readers, prints a
// preview or the import Markdown, or places them into the box and prints the
// report.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velisk::host {

// Exit codes: 0 done, 2 nothing readable, 3 an unsupported kind, 4 a read
// failure, 1 anything else (bad arguments, the box cannot be opened or saved).
int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
