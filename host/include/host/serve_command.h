// `velisk serve [--port N] [--data-dir DIR]`: the core and the embedded
// interface on loopback, until SIGINT or SIGTERM.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velisk::host {

// Runs the subcommand with the arguments after "serve". Prints exactly one
// line to `out` once listening ("Velisk is served at http://127.0.0.1:PORT/?token=TOKEN"),
// then blocks until SIGINT or SIGTERM and stops cleanly (exit code 0).
// Usage errors give 2, start-up failures 1, with a line on `err`.
int runServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
