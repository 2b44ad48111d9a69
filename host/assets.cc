// Looking up and decompressing the embedded interface files.
#include "host/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace velisk::host {

// Finds a file by binary search in a table that must be sorted by path; the result points into
// that table, and an unknown path gives nullptr. The entry's Brotli bytes are unpacked into a new
// string on each call and checked against the announced size. The content type is worked out
// separately, from the path's extension alone.
const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view path) {
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  return it != table.end() && it->path == path ? &*it : nullptr;
}

Result<std::string> decompressAsset(const EmbeddedAsset& asset) {
  // One spare byte reveals a stream longer than announced.
  std::string out(asset.size + 1, '\0');
  // In: the room in the buffer. Out: the bytes written.
  std::size_t decodedSize = out.size();
  BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decodedSize,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  // With a size of 100 the buffer holds 101: a stream of 101 bytes decodes but has the wrong size,
  // a longer one runs out of room, and a shorter one is caught by the size too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != asset.size) {
    return Status::corruption("embedded asset does not decode: " + std::string(asset.path));
  }
  out.resize(decodedSize);
  return out;
}

std::string_view contentTypeForPath(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
  }};
  std::size_t slash = path.rfind('/');
  // Only the last segment counts, so the dot in "/dir.d/noext" is not taken for an extension.
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot);
    // The match is exact and case-sensitive: ".PNG" falls through to the default.
    for (const auto& [ext, type] : kTypes) {
      if (ext == extension) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace velisk::host
