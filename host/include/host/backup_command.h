// `velisk backup`: today's backup of the default box from the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velisk::host {

// `velisk backup [--data-dir DIR] [--force] [--list]`: reads the default box
// without changing it and writes today's backup into the data folder's
// "backups" (and the chosen copy folder), or lists the backups. Exit 0 when
// written or already there, 1 on failure, 2 on a usage error.
int runBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
