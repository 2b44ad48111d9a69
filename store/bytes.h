// Little-endian integers and the CRC32 checksum shared by the formats the store
// writes (the journal and the local storage file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velisk::store {

// CRC32 (zlib's, polynomial 0xEDB88320) of `bytes`.
std::uint32_t crc32Of(std::string_view bytes);

void putU32(std::string& out, std::uint32_t value);
void putU64(std::string& out, std::uint64_t value);

// Reads fixed-size little-endian integers from a byte string, front to back,
// and never reads past its end.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }

  // The next value, or std::nullopt (and nothing consumed) when too few bytes
  // remain.
  std::optional<std::uint32_t> u32();
  std::optional<std::uint64_t> u64();
  std::optional<std::string_view> bytes(std::size_t count);

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
};

}  // namespace velisk::store
