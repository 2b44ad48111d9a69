// The window's icons: PNG files drawn at build time by tools/make_icons.cc
// and compiled in (32, 128 and 256 pixels square, 256 being 128 at double density).
#pragma once

#include <cstddef>
#include <span>

namespace velisk::host {

struct WindowIcon {
  int size;  // pixels, square
  const unsigned char* png;
  std::size_t length;
};

// The icons, smallest first.
std::span<const WindowIcon> windowIcons();

}  // namespace velisk::host
