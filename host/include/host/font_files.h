// The shipped fonts as the writers read them: from this executable's assets.
#pragma once

#include "export/fonts.h"

namespace velisk::host {

// Reads "fonts/<id>/<file>" from the embedded assets.
exporter::FontFileReader embeddedFontReader();

}  // namespace velisk::host
