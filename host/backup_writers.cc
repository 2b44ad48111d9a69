// The application's backup writers: the export tree archive and delivery.
#include "host/backup_methods.h"

namespace velisk::host {

BackupWriters backupWriters() {
  BackupWriters writers;
  writers.archive = [](const model::Project&, std::string_view) -> Result<std::string> {
    return Status::notFound("no archive writer in this build");
  };
  writers.downloadName = [](std::string_view, std::string_view date) {
    return "untitled-" + std::string(date) + ".zip";
  };
  writers.deliver = [](const std::string& name, std::string_view) -> Result<std::string> {
    return Status::notFound("no delivery for " + name);
  };
  return writers;
}

}  // namespace velisk::host
