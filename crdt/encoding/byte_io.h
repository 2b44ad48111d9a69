// Byte-level building blocks of the encodings: a growing writer and a
// bounds-checked reader of LEB128 varints, zigzag integers, fixed-width
// little-endian words, and UTF-16 text carried as WTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::crdt::encoding {

using ByteSpan = std::span<const std::uint8_t>;

// Maps a signed value to an unsigned one so that small magnitudes stay small
// (0, -1, 1, -2 ... -> 0, 1, 2, 3 ...).
constexpr std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
constexpr std::int64_t unzigzag(std::uint64_t u) {
  return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

// Appends encoded fields to a byte vector it owns. Never fails.
class ByteWriter {
 public:
  void byte(std::uint8_t b) { out_.push_back(b); }
  void varint(std::uint64_t v);
  void signedVarint(std::int64_t v) { varint(zigzag(v)); }
  void fixed32(std::uint32_t v);
  // Overwrites the four bytes at `at` (written before) with `v`, as fixed32.
  void patchFixed32(std::size_t at, std::uint32_t v);
  void fixed64(std::uint64_t v);
  void bytes(ByteSpan data) { out_.insert(out_.end(), data.begin(), data.end()); }
  // A length-prefixed byte string.
  void string(std::string_view s);
  // The units of `text` as WTF-8: UTF-8 where the units form valid UTF-16, a
  // lone surrogate as its own three-byte sequence. No length prefix.
  void wtf8(std::u16string_view text);

  std::size_t size() const { return out_.size(); }
  void reserve(std::size_t n) { out_.reserve(n); }
  const std::vector<std::uint8_t>& data() const { return out_; }
  std::vector<std::uint8_t>& data() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

// Reads fields from a span it does not own (the span must outlive it). The
// first failure sticks: later reads return zeros and empty values, and
// status() names the failure and its offset. Nothing it does can read out of
// bounds or allocate more than the bytes it has left.
class ByteReader {
 public:
  // `where` names the region in messages ("changes section"); `base` is the
  // offset of data[0] within that region.
  explicit ByteReader(ByteSpan data, std::string_view where = "blob", std::size_t base = 0)
      : data_(data), where_(where), base_(base) {}

  bool ok() const { return error_ == nullptr; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ == data_.size(); }
  // Offset of the next byte within the region.
  std::size_t offset() const { return base_ + pos_; }

  std::uint8_t byte() {
    if (pos_ < data_.size()) return data_[pos_++];
    fail("unexpected end");
    return 0;
  }
  std::uint64_t varint() {
    if (pos_ < data_.size() && data_[pos_] < 0x80) return data_[pos_++];
    return longVarint();
  }
  std::int64_t signedVarint() { return unzigzag(varint()); }
  // A varint that must be <= max.
  std::uint64_t varintAtMost(std::uint64_t max, const char* what);
  // A count of items that each take at least `minBytes` of what is left.
  std::size_t count(std::size_t minBytes, const char* what);
  std::uint32_t fixed32();
  std::uint64_t fixed64();
  ByteSpan bytes(std::size_t n);
  // A length-prefixed byte string (see ByteWriter::string).
  std::string string();
  // Exactly `units` UTF-16 units decoded from WTF-8, appended to `out`.
  void wtf8(std::size_t units, std::u16string& out);
  // A reader over the next `n` bytes; this reader moves past them.
  ByteReader sub(std::size_t n, std::string_view where);
  // A length-prefixed sub-reader (a column).
  ByteReader column(std::string_view where);

  // Records a failure at the current offset (the first one wins).
  void fail(const char* what);
  // Fails unless every byte was read ("trailing bytes").
  void expectEnd();
  // kCorruption naming the region, offset and failure; ok when none.
  Status status() const;

 private:
  std::uint64_t longVarint();

  ByteSpan data_;
  std::string_view where_;
  std::size_t base_ = 0;
  std::size_t pos_ = 0;
  const char* error_ = nullptr;
  std::size_t errorOffset_ = 0;
};

}  // namespace velisk::crdt::encoding
