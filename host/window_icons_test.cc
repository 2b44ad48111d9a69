// The generated window icons: three PNG files of the promised sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "window/window_icons.h"

namespace velisk::host {
namespace {

std::uint32_t bigEndian(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

TEST(WindowIconsTest, ThreePngsOfTheirSizes) {
  const int expected[] = {32, 128, 256};
  ASSERT_EQ(windowIcons().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const WindowIcon& icon = windowIcons()[i];
    EXPECT_EQ(icon.size, expected[i]);
    ASSERT_GT(icon.length, 33u);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(icon.png), 8),
              std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(icon.png) + 12, 4), "IHDR");
    EXPECT_EQ(bigEndian(icon.png + 16), static_cast<std::uint32_t>(icon.size));  // width
    EXPECT_EQ(bigEndian(icon.png + 20), static_cast<std::uint32_t>(icon.size));  // height
  }
}

}  // namespace
}  // namespace velisk::host
