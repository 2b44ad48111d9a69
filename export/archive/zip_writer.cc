// The ZIP archive through libzip over an in-memory source: entries added from
// buffers, fixed DOS dates and attributes, the finished bytes read back.
#include "export/zip_writer.h"

#include <zip.h>

#include <memory>
#include <set>

namespace velisk::exporter {
namespace {

constexpr zip_uint16_t kDosTime = 0;  // 00:00:00
constexpr zip_uint32_t kUnixFileMode = 0100644;
// The fastest level: the files are text, and a book-length export is written
// while the writer waits; level 6 makes them 2-4% smaller at twice the time.
constexpr zip_uint32_t kDeflateLevel = 1;

// The deleter gives up one reference, so a source the archive still holds would survive it.
struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

Status zipFailure(std::string_view what, zip_error_t* error) {
  // The message belongs to the error object, so it is copied into the status here, before the
  // caller frees the archive that owns it.
  return Status::ioError(std::string(what) + ": " + zip_error_strerror(error));
}

Status checkPaths(const std::vector<ZipEntry>& entries) {
  // The views point into the entries' own paths, which outlive this set.
  std::set<std::string_view> seen;
  for (const ZipEntry& entry : entries) {
    if (entry.path.empty() || entry.path.front() == '/')
      return Status::invalidArgument("invalid archive path: " + entry.path);
    if (!seen.insert(entry.path).second)
      return Status::invalidArgument("duplicate archive path: " + entry.path);
  }
  return Status::ok();
}

// Packs the date as DOS does: seven bits of years since 1980, four of month, five of day.
// 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 22639.
zip_uint16_t dosDate(ZipStamp stamp) {
  return static_cast<zip_uint16_t>(((stamp.year - 1980) << 9) | (stamp.month << 5) | stamp.day);
}

Status addEntry(zip_t* archive, const ZipEntry& entry, zip_uint16_t date) {
  // The last argument, 0, leaves the buffer with the caller. libzip reads it only at zip_close, so
  // the entries must stay unchanged until then.
  zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
  if (!data) return zipFailure(entry.path, zip_get_error(archive));
  zip_int64_t index = zip_file_add(archive, entry.path.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // A successful add hands the source to the archive; after a failed one it is still ours to
    // free.
    zip_source_free(data);
    return zipFailure(entry.path, zip_get_error(archive));
  }
  auto at = static_cast<zip_uint64_t>(index);
  // The chain stops at the first failing call, so the archive's error describes that call. The
  // mode is shifted by 16 because Unix attributes sit in the upper half of the field.
  bool ok =
      zip_set_file_compression(archive, at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               entry.deflate ? kDeflateLevel : 0) == 0 &&
      zip_file_set_dostime(archive, at, kDosTime, date, 0) == 0 &&
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, kUnixFileMode << 16) == 0;
  return ok ? Status::ok() : zipFailure(entry.path, zip_get_error(archive));
}

Result<std::string> readSource(zip_source_t* source) {
  if (zip_source_open(source) != 0) return zipFailure("archive", zip_source_error(source));
  std::string out;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size only saves reallocations; without it the loop still reads to the end.
  if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) out.reserve(stat.size);
  char chunk[1 << 16];
  zip_int64_t n;
  while ((n = zip_source_read(source, chunk, sizeof chunk)) > 0)
    out.append(chunk, static_cast<std::size_t>(n));
  zip_source_close(source);
  if (n < 0) return zipFailure("archive", zip_source_error(source));
  return out;
}

}  // namespace

Result<std::string> writeZip(const std::vector<ZipEntry>& entries, ZipStamp stamp) {
  VELISK_RETURN_IF_ERROR(checkPaths(entries));
  // libzip writes nothing for an archive without entries: the end record alone.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  SourcePtr memory(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!memory) return zipFailure("archive", &error);
  zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error);
  if (!archive) return zipFailure("archive", &error);
  zip_source_keep(memory.get());  // the archive's close would otherwise free it
  for (const ZipEntry& entry : entries) {
    Status added = addEntry(archive, entry, dosDate(stamp));
    if (!added.isOk()) {
      // Drops the archive and its own reference to the source; the other is released by the smart
      // pointer.
      zip_discard(archive);
      return added;
    }
  }
  if (zip_close(archive) != 0) {
    // The status is built before the discard, since a failed close leaves the archive, with its
    // error, still allocated.
    Status failed = zipFailure("archive", zip_get_error(archive));
    zip_discard(archive);
    return failed;
  }
  return readSource(memory.get());
}

}  // namespace velisk::exporter
