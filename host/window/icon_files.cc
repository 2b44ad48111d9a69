// ICO and ICNS containers around PNG icons.
#include "icon_files.h"

#include <cstdint>

namespace velisk::host {
namespace {

// Builds both containers in memory by appending to a std::string: byte-order helpers emit the
// header fields, and the PNG bytes follow unchanged. The ICO path writes its directory before the
// images, so it works out each offset ahead of the data. The ICNS path writes chunks that carry
// their own type and length, then puts the total in front.
void littleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void bigEndian32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

const char* icnsType(int size) {
  switch (size) {
    case 32:
      return "icp5";
    case 128:
      return "ic07";
    case 256:
      return "ic13";
    default:
      return nullptr;
  }
}

}  // namespace

std::string icoFile(std::span<const WindowIcon> icons) {
  std::string out;
  littleEndian(out, 0, 2);  // reserved
  littleEndian(out, 1, 2);  // an icon, not a cursor
  littleEndian(out, static_cast<std::uint32_t>(icons.size()), 2);
  // Offsets count from the start of the file, past the 6-byte header and a 16-byte entry per icon:
  // with three icons the first image is at 6 + 48 = 54.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * icons.size());
  for (const WindowIcon& icon : icons) {
    std::uint32_t side = icon.size >= 256 ? 0 : static_cast<std::uint32_t>(icon.size);
    littleEndian(out, side, 1);  // width
    littleEndian(out, side, 1);  // height
    littleEndian(out, 0, 1);     // no palette
    littleEndian(out, 0, 1);     // reserved
    littleEndian(out, 1, 2);     // colour planes
    littleEndian(out, 32, 2);    // bits per pixel
    littleEndian(out, static_cast<std::uint32_t>(icon.length), 4);
    littleEndian(out, offset, 4);
    offset += static_cast<std::uint32_t>(icon.length);
  }
  // Must run in the same order as the directory loop, which summed the offsets in that order.
  for (const WindowIcon& icon : icons)
    out.append(reinterpret_cast<const char*>(icon.png), icon.length);
  return out;
}

std::string icnsFile(std::span<const WindowIcon> icons) {
  std::string body;
  for (const WindowIcon& icon : icons) {
    const char* type = icnsType(icon.size);
    // Skipped before anything is appended, so an icon without a type adds nothing to the total.
    if (type == nullptr) continue;
    body.append(type, 4);
    // The length includes the chunk's own 8 bytes of type and length: a 100-byte PNG is recorded
    // as 108.
    bigEndian32(body, static_cast<std::uint32_t>(8 + icon.length));
    body.append(reinterpret_cast<const char*>(icon.png), icon.length);
  }
  std::string out = "icns";
  bigEndian32(out, static_cast<std::uint32_t>(8 + body.size()));
  return out + body;
}

}  // namespace velisk::host
