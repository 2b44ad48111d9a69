// The file-system methods of the core ("fs.*") and "downloads.save", each
// path checked by a FileAccessPolicy before it is touched.
#pragma once

#include <string>

#include "host/file_access.h"
#include "host/protocol.h"
#include "store/data_folder.h"

namespace velisk::host {

// Adds "fs.exists", "fs.mkdir", "fs.read", "fs.readText", "fs.readDir",
// "fs.write", "fs.remove" and "downloads.save" (docs/protocol.md). A path is
// absolute, or relative to `dataFolder` when the params carry base "data".
// `policy` must outlive the dispatcher; `environment` gives the base of the
// download folder of "downloads.save". Core thread only.
void addFsMethods(Dispatcher& dispatcher, const FileAccessPolicy* policy, std::string dataFolder,
                  store::EnvironmentLookup environment);

}  // namespace velisk::host
