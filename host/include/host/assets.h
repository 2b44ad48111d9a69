// The interface's files compiled into the executable: a table from path
// ("/index.html", "/assets/main.js") to Brotli-compressed bytes and a content
// type, generated at build time from the interface's built files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::host {

// One embedded file. Points into static storage; never freed.
struct EmbeddedAsset {
  std::string_view path;                     // from the root of the interface, starts with '/'
  std::string_view contentType;              // the Content-Type it is served with
  std::span<const std::uint8_t> compressed;  // Brotli stream
  std::size_t size;                          // bytes once decompressed
};

// The table of this executable, sorted by path (generated).
std::span<const EmbeddedAsset> embeddedAssets();

// The asset of `table` at `path`, or nullptr. `table` must be sorted by path.
const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view path);

// The bytes of `asset`. Errors: kCorruption when the stream does not decode to
// exactly `asset.size` bytes.
Result<std::string> decompressAsset(const EmbeddedAsset& asset);

// The Content-Type for a file name by its extension ("application/octet-stream"
// when unknown); text types carry "; charset=utf-8".
std::string_view contentTypeForPath(std::string_view path);

}  // namespace velisk::host
