// `velisk compile`: the compiled book (identity, chapters, blocks) of a box,
// read without writing anything.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velisk::host {

// `velisk compile [--data-dir DIR | --box FILE] [--preset ID] [--scope NODE-ID]
// [--json]`. Exit codes: 0 printed, 1 the box cannot be read or the preset or
// scope is unknown, 2 a bad argument.
int runCompile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
