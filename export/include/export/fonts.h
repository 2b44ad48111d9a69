// Where writers get the bytes of a shipped font file: the caller passes a
// reader (the host reads the application's embedded assets; tests read the
// build folder), so this library holds no font data itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velisk::exporter {

// The bytes of the asset at `path` ("fonts/<id>/latin-400-normal.ttf",
// "fonts/<id>/OFL.txt"), or std::nullopt when it cannot be read.
using FontFileReader = std::function<std::optional<std::string>(std::string_view path)>;

}  // namespace velisk::exporter
