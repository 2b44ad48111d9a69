// The entries of a ZIP held in memory, for the writers' tests.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace velisk::exporter::testing {

// The entries of `bytes` in their order, as {name, content}; empty when it is
// not a readable archive.
inline std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!zip) {
    if (source) zip_source_free(source);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string text(static_cast<std::size_t>(stat.size), '\0');
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (!file) continue;
    zip_fread(file, text.data(), stat.size);
    zip_fclose(file);
    entries.emplace_back(stat.name, std::move(text));
  }
  zip_discard(zip);
  return entries;
}

// The content of the entry `name`, or "" when there is none.
inline std::string zipEntry(const std::string& bytes, const std::string& name) {
  for (auto& [entry, text] : zipEntries(bytes)) {
    if (entry == name) return text;
  }
  return "";
}

}  // namespace velisk::exporter::testing
