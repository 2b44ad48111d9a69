// Little-endian integers and CRC32.
#include "bytes.h"

#include <zlib.h>

#include <algorithm>

namespace velisk::store {
namespace {

// Turns unsigned integers into little-endian bytes and back, one byte per loop step, so the stored
// form does not depend on the machine's own byte order. The put functions append to the caller's
// string. ByteReader takes a fixed-size piece through bytes(), which checks the remaining length,
// and only then decodes it.
template <typename T>
void putLittleEndian(std::string& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

template <typename T>
T readLittleEndian(std::string_view bytes) {
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    // The cast to unsigned char comes first: where char is signed, 0xFF would otherwise widen to
    // all ones and spoil the higher bytes.
    value |= static_cast<T>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

}  // namespace

std::uint32_t crc32Of(std::string_view bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; feed large inputs in pieces.
  while (!bytes.empty()) {
    uInt piece = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), piece);
    bytes.remove_prefix(piece);
  }
  return static_cast<std::uint32_t>(crc);
}

void putU32(std::string& out, std::uint32_t value) { putLittleEndian(out, value); }
void putU64(std::string& out, std::uint64_t value) { putLittleEndian(out, value); }

std::optional<std::string_view> ByteReader::bytes(std::size_t count) {
  // Checked before the offset moves, so a short read consumes nothing.
  if (remaining() < count) return std::nullopt;
  std::string_view piece = bytes_.substr(offset_, count);
  offset_ += count;
  return piece;
}

std::optional<std::uint32_t> ByteReader::u32() {
  auto piece = bytes(4);
  if (!piece) return std::nullopt;
  return readLittleEndian<std::uint32_t>(*piece);
}

std::optional<std::uint64_t> ByteReader::u64() {
  auto piece = bytes(8);
  if (!piece) return std::nullopt;
  return readLittleEndian<std::uint64_t>(*piece);
}

}  // namespace velisk::store
