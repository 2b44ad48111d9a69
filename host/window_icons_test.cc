// The generated window icons: three PNG files of the promised sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "window/icon_files.h"
#include "window/window_icons.h"

namespace velisk::host {
namespace {

// Checks the compiled-in icons, then parses both containers back with byte readers of its own
// instead of the writers' helpers. The first test reads the PNG signature and header dimensions;
// the container tests take windowIcons() as the reference and follow the recorded offsets and
// lengths to the image data. Counts and bounds that later reads rely on are asserted, so a failure
// stops the test before those reads.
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
    // 33 bytes are the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4
    // checksum), so the reads below, up to offset 23, stay inside the data.
    ASSERT_GT(icon.length, 33u);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(icon.png), 8),
              std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(icon.png) + 12, 4), "IHDR");
    EXPECT_EQ(bigEndian(icon.png + 16), static_cast<std::uint32_t>(icon.size));  // width
    EXPECT_EQ(bigEndian(icon.png + 20), static_cast<std::uint32_t>(icon.size));  // height
  }
}

std::uint32_t littleEndian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  // Starts at the last byte, the most significant one: 36 00 00 00 in hex gives 0x36, or 54.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

TEST(WindowIconsTest, IcoHoldsEachPngWhereItsEntrySays) {
  std::string ico = icoFile(windowIcons());
  const auto* bytes = reinterpret_cast<const unsigned char*>(ico.data());
  ASSERT_EQ(littleEndian(bytes + 2, 2), 1u);
  ASSERT_EQ(littleEndian(bytes + 4, 2), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const unsigned char* entry = bytes + 6 + 16 * i;
    const WindowIcon& icon = windowIcons()[i];
    EXPECT_EQ(entry[0], icon.size == 256 ? 0 : icon.size);
    std::uint32_t length = littleEndian(entry + 8, 4), offset = littleEndian(entry + 12, 4);
    ASSERT_EQ(length, icon.length);
    // Comes before substr, which throws when the offset lies beyond the end and would silently
    // shorten a range that overruns it.
    ASSERT_LE(offset + length, ico.size());
    EXPECT_EQ(std::string_view(ico).substr(offset, length),
              std::string_view(reinterpret_cast<const char*>(icon.png), icon.length));
  }
}

TEST(WindowIconsTest, IcnsChunksCoverTheFileExactly) {
  std::string icns = icnsFile(windowIcons());
  const auto* bytes = reinterpret_cast<const unsigned char*>(icns.data());
  ASSERT_EQ(icns.substr(0, 4), "icns");
  // The total counts the 8-byte file header too, so it equals the string's size.
  ASSERT_EQ(bigEndian(bytes + 4), icns.size());
  std::vector<std::string> types;
  // Starts after the file header and has no step of its own: each chunk's length, header included,
  // leads to the next chunk.
  for (std::size_t at = 8; at < icns.size();) {
    ASSERT_LE(at + 8, icns.size());
    types.push_back(icns.substr(at, 4));
    std::uint32_t length = bigEndian(bytes + at + 4);
    EXPECT_EQ(icns.substr(at + 8, 8), "\x89PNG\r\n\x1a\n");
    at += length;
    ASSERT_LE(at, icns.size());
  }
  EXPECT_EQ(types, (std::vector<std::string>{"icp5", "ic07", "ic13"}));
}

}  // namespace
}  // namespace velisk::host
