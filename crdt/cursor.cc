// Cursor bytes: a format byte, the container id (length-prefixed text), the
// side plus one, an anchor flag, then the anchor's peer (8 bytes,
// little-endian) and counter (LEB128).
#include <string>

#include "crdt/doc.h"

namespace velisk::crdt {
namespace {

// Turns a Cursor into a compact byte string and back. Encode and decode walk the same fields in
// the same order, so a change to one needs the matching change in the other. Decode checks the
// bytes left before each read and reports malformed input as corruption with the offset reached,
// while a different first byte is reported as an unsupported version.
constexpr std::uint8_t kCursorFormat = 1;

// Writes seven bits per byte, lowest first, with the high bit set on all but the last: 300 becomes
// 0xAC 0x02, and 0 still takes one byte.
void putVarint(Bytes& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// Reads what putVarint wrote; false when the bytes end or run too long.
bool getVarint(const Bytes& in, std::size_t& pos, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64 && pos < in.size(); shift += 7) {
    std::uint8_t b = in[pos++];
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

}  // namespace

Bytes Cursor::encode() const {
  Bytes out{kCursorFormat};
  std::string name = container.toString();
  putVarint(out, name.size());
  out.insert(out.end(), name.begin(), name.end());
  // The shift by one stores the side as 0, 1 or 2, the range decode accepts before subtracting it
  // again.
  out.push_back(static_cast<std::uint8_t>(static_cast<int>(side) + 1));
  out.push_back(anchor ? 1 : 0);
  if (anchor) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(anchor->peer >> (8 * i)));
    putVarint(out, static_cast<std::uint64_t>(anchor->counter));
  }
  return out;
}

Result<Cursor> Cursor::decode(const Bytes& bytes) {
  auto bad = [](std::size_t offset) {
    return Status::corruption("bad cursor bytes at offset " + std::to_string(offset));
  };
  if (bytes.empty()) return bad(0);
  if (bytes[0] != kCursorFormat) {
    return Status::unsupportedVersion("cursor format " + std::to_string(bytes[0]));
  }
  std::size_t pos = 1;
  std::uint64_t nameLength;
  // Comparing with the bytes left, instead of adding the length to pos, cannot overflow on a huge
  // length.
  if (!getVarint(bytes, pos, nameLength) || nameLength > bytes.size() - pos) return bad(pos);
  auto container = ContainerId::parse(
      std::string_view(reinterpret_cast<const char*>(bytes.data() + pos), nameLength));
  if (!container) return bad(pos);
  pos += nameLength;
  if (bytes.size() - pos < 2 || bytes[pos] > 2 || bytes[pos + 1] > 1) return bad(pos);
  Cursor cursor;
  cursor.container = *container;
  cursor.side = static_cast<Side>(static_cast<int>(bytes[pos]) - 1);
  bool hasAnchor = bytes[pos + 1] == 1;
  pos += 2;
  if (hasAnchor) {
    if (bytes.size() - pos < 8) return bad(pos);
    PeerId peer = 0;
    for (int i = 0; i < 8; ++i) peer |= static_cast<PeerId>(bytes[pos + i]) << (8 * i);
    pos += 8;
    std::uint64_t counter;
    // The limit is the largest signed 32-bit value, checked before the cast narrows the number.
    if (!getVarint(bytes, pos, counter) || counter > 0x7FFFFFFF) return bad(pos);
    cursor.anchor = OpId{peer, static_cast<Counter>(counter)};
  }
  // Leftover bytes are an error, so a valid cursor must fill the input exactly.
  if (pos != bytes.size()) return bad(pos);
  return cursor;
}

}  // namespace velisk::crdt
