#include "host/font_files.h"

#include "host/assets.h"

namespace velisk::host {

exporter::FontFileReader embeddedFontReader() {
  return [](std::string_view path) -> std::optional<std::string> {
    std::string key = "/" + std::string(path);
    const EmbeddedAsset* asset = findAsset(embeddedAssets(), key);
    if (!asset) return std::nullopt;
    Result<std::string> bytes = decompressAsset(*asset);
    if (!bytes.isOk()) return std::nullopt;
    return std::move(*bytes);
  };
}

}  // namespace velisk::host
