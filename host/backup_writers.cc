// The application's backup writers: the export tree archive with its README,
// the README read back for a download's name, and delivery to the download
// folder.
#include <zip.h>

#include <memory>

#include "export/archive.h"
#include "export/delivery.h"
#include "export/slug.h"
#include "host/backup_methods.h"
#include "host/file_access.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

// The README is a few hundred bytes; anything larger is not ours.
constexpr zip_uint64_t kMaxReadmeBytes = 64 * 1024;

// Reads README.md out of an archive held in memory. The source is created with a free flag of 0,
// so libzip uses the caller's bytes in place and `archive` must stay alive until the return.
Result<std::string> readReadme(std::string_view archive) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!source) return Status::corruption("not a backup archive");
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!zip) {
    // A failed open leaves the source with the caller, so it is freed here. After a successful
    // open the archive owns it.
    zip_source_free(source);
    return Status::corruption("not a backup archive");
  }
  // From here on each return discards the archive, and the source with it.
  std::unique_ptr<zip_t, decltype(&zip_discard)> owned(zip, &zip_discard);
  zip_stat_t stat;
  // zip_stat can succeed without knowing the size, so its valid bit is tested before `size` is
  // used. The limit is applied before the string below is allocated from that size.
  if (zip_stat(zip, "README.md", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      stat.size > kMaxReadmeBytes) {
    return Status::notFound("no README.md in the backup");
  }
  zip_file_t* file = zip_fopen(zip, "README.md", 0);
  if (!file) return Status::notFound("no README.md in the backup");
  std::string text(static_cast<std::size_t>(stat.size), '\0');
  zip_int64_t read = zip_fread(file, text.data(), stat.size);
  zip_fclose(file);
  // The sign is tested first, because the cast would turn -1 into a huge count. A short read is
  // refused too, as the rest of `text` would still be zero bytes.
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return Status::corruption("the backup's README.md cannot be read");
  }
  return text;
}

}  // namespace

// The writers capture nothing, so they can be copied and kept without tying them to another
// object's lifetime.
BackupWriters backupWriters() {
  BackupWriters writers;
  writers.archive = [](const model::Project& project, store::Day day) -> Result<std::string> {
    exporter::CalendarDate date{static_cast<int>(day.year()),
                                static_cast<int>(unsigned(day.month())),
                                static_cast<int>(unsigned(day.day()))};
    return exporter::zipArchive(exporter::backupEntries(project, date));
  };
  writers.readme = readReadme;
  writers.downloadName = [](std::string_view title, std::string_view date) {
    return exporter::slugOf(title) + "-" + std::string(date) + ".zip";
  };
  writers.deliver = [](const std::string& name, std::string_view bytes) -> Result<std::string> {
    std::string folder = desktopDownloadFolder(store::processEnvironment());
    Result<std::string> written = exporter::deliverToFolder(folder, name, bytes);
    if (!written.isOk()) return written.status();
    // The path uses the name that deliverToFolder returned, not the one asked for, so it follows
    // the file if the two differ.
    return folder + "/" + *written;
  };
  return writers;
}

}  // namespace velisk::host
