// The `velisk` command line: parses arguments and runs one subcommand on the
// shared libraries. Kept apart from main() so tests can drive it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velisk::host {

// Runs `velisk <args...>` and returns the process exit code. Writes results to
// `out` and diagnostics to `err`.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
