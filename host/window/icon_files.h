// The application icon as the desktop platforms package it: an ICO file
// (Windows) and an ICNS file (macOS), each holding the PNG icons as they are.
#pragma once

#include <span>
#include <string>

#include "window_icons.h"

namespace velisk::host {

// ICO: one PNG entry per icon (sizes up to 256; 256 is written as 0).
std::string icoFile(std::span<const WindowIcon> icons);

// ICNS: 32 as "icp5", 128 as "ic07", 256 as "ic13" (128 at double density);
// other sizes are left out.
std::string icnsFile(std::span<const WindowIcon> icons);

}  // namespace velisk::host
