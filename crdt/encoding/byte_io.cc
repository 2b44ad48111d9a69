// ByteWriter and ByteReader: varints, fixed words, strings and WTF-8 text.
#include "byte_io.h"

#include <cstring>

namespace velisk::crdt::encoding {

// Turns numbers, strings and UTF-16 text into bytes and back. The writer half only appends, apart
// from patching a word already written, while the reader half walks a borrowed span with one
// position that moves as fields are taken. Lengths and counts are compared with the bytes left
// before a span is cut or memory is sized. Failures funnel into one recorded message and offset,
// so a caller can run a series of reads and ask for the status once at the end.
void ByteWriter::varint(std::uint64_t v) {
  while (v >= 0x80) {
    // The cast keeps the low eight bits, and the set top bit says that more bytes follow: 300
    // gives 0xAC, then 300 >> 7 leaves 2, written as 0x02.
    out_.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::fixed32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::patchFixed32(std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void ByteWriter::fixed64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::string(std::string_view s) {
  varint(s.size());
  out_.insert(out_.end(), s.begin(), s.end());
}

void ByteWriter::wtf8(std::u16string_view text) {
  const std::size_t n = text.size();
  // The ASCII prefix in bulk (most text is ASCII), the rest unit by unit.
  const std::size_t start = out_.size();
  out_.resize(start + n);
  std::uint8_t* dst = out_.data() + start;
  std::size_t i = 0;
  while (i < n && text[i] < 0x80) {
    dst[i] = static_cast<std::uint8_t>(text[i]);
    ++i;
  }
  out_.resize(start + i);
  while (i < n) {
    const std::uint32_t u = text[i];
    if (u < 0x80) {
      out_.push_back(static_cast<std::uint8_t>(u));
      ++i;
      continue;
    }
    std::uint32_t cp = u;
    ++i;
    // Only a high surrogate directly followed by a low one is joined: 0xD83D, 0xDE00 gives 0x10000
    // + 0xF400 + 0x200 = 0x1F600. Any other surrogate keeps its own value and takes the three-byte
    // branch below.
    if (u >= 0xD800 && u < 0xDC00 && i < n && text[i] >= 0xDC00 && text[i] < 0xE000) {
      cp = 0x10000 + ((u - 0xD800) << 10) + (text[i] - 0xDC00);
      ++i;
    }
    if (cp < 0x800) {
      out_.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
      out_.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
      out_.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
      out_.push_back(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
      out_.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
      out_.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    }
    out_.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
  }
}

std::uint64_t ByteReader::longVarint() {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (pos_ >= data_.size()) {
      fail("truncated varint");
      return 0;
    }
    const std::uint8_t b = data_[pos_++];
    // Nine bytes carry 63 bits, so the tenth has room for one more; a larger value, or a
    // continuation bit, is refused instead of being shifted out.
    if (shift == 63 && b > 1) break;
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return v;
  }
  fail("varint too long");
  return 0;
}

std::uint64_t ByteReader::varintAtMost(std::uint64_t max, const char* what) {
  const std::size_t at = pos_;
  const std::uint64_t v = varint();
  if (v > max) {
    // Goes back so that the recorded offset is that of the number itself, not of the byte after
    // it.
    pos_ = at;
    fail(what);
    return 0;
  }
  return v;
}

// Dividing what is left by the smallest item size keeps the count fit for reserving memory;
// minBytes must not be zero. The limit is taken before the count's own bytes are read, so it is
// slightly loose.
std::size_t ByteReader::count(std::size_t minBytes, const char* what) {
  return static_cast<std::size_t>(varintAtMost(remaining() / minBytes, what));
}

std::uint32_t ByteReader::fixed32() {
  const ByteSpan b = bytes(4);
  if (b.empty()) return 0;
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint64_t ByteReader::fixed64() {
  // Two statements, since the operands of a single expression could be evaluated in either order
  // and swap the halves.
  const std::uint64_t lo = fixed32();
  const std::uint64_t hi = fixed32();
  return lo | hi << 32;
}

ByteSpan ByteReader::bytes(std::size_t n) {
  if (n > remaining()) {
    fail("length past the end");
    return {};
  }
  const ByteSpan out = data_.subspan(pos_, n);
  pos_ += n;
  return out;
}

std::string ByteReader::string() {
  const std::size_t n = count(1, "string length past the end");
  const ByteSpan b = bytes(n);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

void ByteReader::wtf8(std::size_t units, std::u16string& out) {
  // Every unit takes at least one byte (a four-byte sequence gives two units).
  if (!ok()) return;
  if (units > remaining()) {
    fail("text longer than its bytes");
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + units);
  char16_t* dst = out.data() + start;
  char16_t* const end = dst + units;
  const std::uint8_t* src = data_.data() + pos_;
  const std::uint8_t* const srcEnd = data_.data() + data_.size();
  while (dst != end && src != srcEnd) {
    // Eight ASCII bytes at a time while they last.
    while (end - dst >= 8 && srcEnd - src >= 8) {
      std::uint64_t word;
      std::memcpy(&word, src, 8);
      if (word & 0x8080808080808080ull) break;
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) dst[k] = static_cast<char16_t>(src[k]);
      dst += 8;
      src += 8;
    }
    if (dst == end || src == srcEnd) break;
    const std::uint32_t b0 = *src;
    if (b0 < 0x80) {
      *dst++ = static_cast<char16_t>(b0);
      ++src;
      continue;
    }
    int extra = 0;
    std::uint32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      break;
    }
    if (srcEnd - src <= extra) break;
    bool good = true;
    for (int k = 1; k <= extra; ++k) {
      const std::uint8_t c = src[k];
      good = good && (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum refuses overlong forms: 0xC0 0x80 decodes to 0, below 0x80. Surrogate values
    // pass, because the writer emits lone ones as three bytes.
    if (!good || cp < min || cp > 0x10FFFF) break;
    if (cp >= 0x10000) {
      if (end - dst < 2) break;
      cp -= 0x10000;
      *dst++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *dst++ = static_cast<char16_t>(cp);
    }
    src += extra + 1;
  }
  // Malformed, truncated or too few bytes all leave dst short of end. The text then gets its old
  // length back, so a failed call appends nothing.
  if (dst != end) {
    pos_ = static_cast<std::size_t>(src - data_.data());
    out.resize(start);
    fail("malformed text");
    return;
  }
  pos_ = static_cast<std::size_t>(src - data_.data());
}

ByteReader ByteReader::sub(std::size_t n, std::string_view where) {
  const ByteSpan b = bytes(n);
  ByteReader r(b, where, 0);
  // The new reader starts out failed too, so a caller that looks only at it still sees the error.
  if (!ok()) r.fail("column past the end");
  return r;
}

ByteReader ByteReader::column(std::string_view where) {
  const std::size_t n = count(1, "column length past the end");
  return sub(n, where);
}

void ByteReader::fail(const char* what) {
  if (error_ != nullptr) return;
  error_ = what;
  errorOffset_ = offset();
}

void ByteReader::expectEnd() {
  if (ok() && !atEnd()) fail("trailing bytes");
}

Status ByteReader::status() const {
  if (ok()) return Status::ok();
  return Status::corruption(std::string(where_) + ", offset " + std::to_string(errorOffset_) +
                            ": " + error_);
}

}  // namespace velisk::crdt::encoding
