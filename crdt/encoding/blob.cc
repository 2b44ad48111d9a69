// Blob framing: header checks, section checksums (CRC-32), and the stream
// codecs (raw, raw DEFLATE, bit-packed small alphabet).
//
// Invariants of a blob this file writes:
// (1) Every section's CRC-32 covers the 8 header bytes, then the payload, so a
//     damaged header byte fails the first section's check.
// (2) A stream is stored compressed only when that is smaller than raw.
// (3) A stream never decodes to more than kMaxStreamBytes, nor a DEFLATE
//     stream to more than kMaxDeflateRatio times its stored size.
#include "blob.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>

namespace velisk::crdt::encoding {
namespace {

// DEFLATE cannot expand more than about 1032:1.
constexpr std::size_t kMaxDeflateRatio = 1032;
// Streams shorter than this are left raw.
constexpr std::size_t kMinCompressBytes = 64;
// Above this, DEFLATE trades ratio for speed (fields) or yields to packing (text).
constexpr std::size_t kLargeStreamBytes = std::size_t{1} << 20;
// Streams up to this size (updates sent while typing) are compressed fast:
// level 6 gains a few bytes there and costs more than the rest of the export.
constexpr std::size_t kSmallStreamBytes = std::size_t{16} << 10;
constexpr std::size_t kMaxPackedSymbols = 128;
// Fuzzing builds skip the checksums so that mutated inputs reach the structure.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kSkipChecksums = true;
#else
constexpr bool kSkipChecksums = false;
#endif

// The CRC-32 of zlib and gzip, through libdeflate (which folds with the
// processor's carry-less multiply).
std::uint32_t checksum(ByteSpan header, ByteSpan payload) {
  const std::uint32_t crc = libdeflate_crc32(0, header.data(), header.size());
  return libdeflate_crc32(crc, payload.data(), payload.size());
}

// One compressor per thread and level, made on first use: making one costs
// more than compressing the updates of a keystroke.
struct Compressor {
  explicit Compressor(int level) : c(libdeflate_alloc_compressor(level)) {}
  ~Compressor() { libdeflate_free_compressor(c); }
  libdeflate_compressor* c;
};
template <int kLevel>
libdeflate_compressor* compressorAt() {
  thread_local const Compressor compressor(kLevel);
  return compressor.c;
}

std::vector<std::uint8_t> deflateBytes(ByteSpan in, int level) {
  libdeflate_compressor* compressor = level <= 1 ? compressorAt<1>() : compressorAt<6>();
  if (!compressor) return {};
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, in.size()));
  out.resize(libdeflate_deflate_compress(compressor, in.data(), in.size(), out.data(), out.size()));
  return out;  // empty when it did not fit, which the bound rules out
}

// Small alphabets (at most 128 distinct bytes) are stored as a symbol table and
// fixed-width indices, LSB first: fast on large texts where DEFLATE is slow.
int packedBits(std::size_t symbols) {
  return std::max(1, static_cast<int>(std::bit_width(symbols - 1)));
}

// Eight symbols fill exactly `bits` bytes, so whole groups are packed and
// unpacked with one 64-bit word each (a loop per width, so that the shifts are
// constants); the tail goes symbol by symbol.
template <int kBits>
std::size_t packGroups(ByteSpan in, const std::array<std::uint8_t, 256>& index,
                       std::uint8_t*& dst) {
  std::size_t i = 0;
  for (; i + 8 <= in.size(); i += 8) {
    std::uint64_t word = 0;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) word |= std::uint64_t{index[in[i + k]]} << (k * kBits);
#pragma GCC unroll 8
    for (int k = 0; k < kBits; ++k) dst[k] = static_cast<std::uint8_t>(word >> (8 * k));
    dst += kBits;
  }
  return i;
}

template <int kBits>
std::size_t unpackGroups(const std::uint8_t*& src, const std::array<std::uint8_t, 128>& table,
                         std::uint32_t symbols, std::vector<std::uint8_t>& out,
                         std::uint32_t& bad) {
  constexpr std::uint64_t kMask = (1u << kBits) - 1;
  std::size_t i = 0;
  std::uint8_t* dst = out.data();
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t word = 0;
#pragma GCC unroll 8
    for (int k = 0; k < kBits; ++k) word |= std::uint64_t{src[k]} << (8 * k);
    src += kBits;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      const std::uint32_t index = static_cast<std::uint32_t>((word >> (k * kBits)) & kMask);
      bad |= static_cast<std::uint32_t>(index >= symbols);
      dst[i + k] = table[index];
    }
  }
  return i;
}
// The symbol table of a stream that packs: its distinct bytes in increasing
// order and each byte's index among them.
struct PackTable {
  std::array<std::uint8_t, 256> index{};
  std::vector<std::uint8_t> symbols;
  int bits() const { return packedBits(symbols.size()); }
  // The stored bytes of `units` raw bytes: the table, then the indices.
  std::size_t storedSize(std::size_t units) const {
    return 1 + symbols.size() + (units * static_cast<std::size_t>(bits()) + 7) / 8;
  }
};

std::optional<PackTable> packTable(ByteSpan in) {
  std::array<std::uint8_t, 256> seen{};
  for (std::uint8_t b : in) seen[b] = 1;
  PackTable table;
  for (int b = 0; b < 256; ++b) {
    if (!seen[b]) continue;
    table.index[b] = static_cast<std::uint8_t>(table.symbols.size());
    table.symbols.push_back(static_cast<std::uint8_t>(b));
  }
  if (table.symbols.empty() || table.symbols.size() > kMaxPackedSymbols) return std::nullopt;
  return table;
}

// Writes the stored form of `in` (table.storedSize(in.size()) bytes) at `dst`.
void packInto(const PackTable& table, ByteSpan in, std::uint8_t* dst) {
  *dst++ = static_cast<std::uint8_t>(table.symbols.size() - 1);
  dst = std::copy(table.symbols.begin(), table.symbols.end(), dst);
  const auto& index = table.index;
  const int bits = table.bits();
  std::size_t i = 0;
  switch (bits) {
    case 1:
      i = packGroups<1>(in, index, dst);
      break;
    case 2:
      i = packGroups<2>(in, index, dst);
      break;
    case 3:
      i = packGroups<3>(in, index, dst);
      break;
    case 4:
      i = packGroups<4>(in, index, dst);
      break;
    case 5:
      i = packGroups<5>(in, index, dst);
      break;
    case 6:
      i = packGroups<6>(in, index, dst);
      break;
    default:
      i = packGroups<7>(in, index, dst);
      break;
  }
  std::uint32_t acc = 0;
  int have = 0;
  for (; i < in.size(); ++i) {
    acc |= std::uint32_t{index[in[i]]} << have;
    have += bits;
    while (have >= 8) {
      *dst++ = static_cast<std::uint8_t>(acc);
      acc >>= 8;
      have -= 8;
    }
  }
  if (have > 0) *dst++ = static_cast<std::uint8_t>(acc);
}

void writeStreamHead(ByteWriter& out, StreamCodec codec, std::size_t raw, std::size_t stored) {
  out.byte(static_cast<std::uint8_t>(codec));
  out.varint(raw);
  out.varint(stored);
}

void writeStream(ByteWriter& out, const std::vector<std::uint8_t>& raw, bool isText) {
  StreamCodec codec = StreamCodec::kRaw;
  std::vector<std::uint8_t> best;
  if (raw.size() >= kMinCompressBytes) {
    const bool large = raw.size() > kLargeStreamBytes;
    if (isText && large) {
      // Packed straight into the blob: its size is known beforehand.
      if (const std::optional<PackTable> table = packTable(raw)) {
        const std::size_t stored = table->storedSize(raw.size());
        if (stored < raw.size()) {
          writeStreamHead(out, StreamCodec::kPacked, raw.size(), stored);
          std::vector<std::uint8_t>& bytes = out.data();
          const std::size_t at = bytes.size();
          bytes.resize(at + stored);
          packInto(*table, raw, bytes.data() + at);
          return;
        }
      }
    }
    best = deflateBytes(raw, large || raw.size() <= kSmallStreamBytes ? 1 : 6);
    codec = StreamCodec::kDeflate;
    if (best.empty() || best.size() >= raw.size()) codec = StreamCodec::kRaw;
  }
  const std::vector<std::uint8_t>& stored = codec == StreamCodec::kRaw ? raw : best;
  writeStreamHead(out, codec, raw.size(), stored.size());
  out.bytes(stored);
}

Status inflateInto(ByteSpan in, std::vector<std::uint8_t>& out) {
  // One decompressor per thread, made on first use: it holds large tables.
  struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
  };
  thread_local const Decompressor decompressor;
  if (!decompressor.d) return Status::corruption("inflate failed to start");
  std::size_t read = 0;
  std::size_t written = 0;
  const libdeflate_result rc = libdeflate_deflate_decompress_ex(
      decompressor.d, in.data(), in.size(), out.data(), out.size(), &read, &written);
  const bool exact = rc == LIBDEFLATE_SUCCESS && read == in.size() && written == out.size();
  return exact ? Status::ok()
               : Status::corruption("compressed stream does not inflate to its size");
}

Status unpackInto(ByteSpan in, std::vector<std::uint8_t>& out) {
  if (in.empty()) return Status::corruption("packed stream without symbols");
  const std::size_t symbols = std::size_t{in[0]} + 1;
  if (symbols > kMaxPackedSymbols || in.size() < 1 + symbols) {
    return Status::corruption("packed stream symbol table");
  }
  const std::uint8_t* table = in.data() + 1;
  const int bits = packedBits(symbols);
  const ByteSpan data = in.subspan(1 + symbols);
  if (data.size() != (out.size() * bits + 7) / 8) {
    return Status::corruption("packed stream length");
  }
  const std::uint32_t mask = (1u << bits) - 1;
  std::uint32_t bad = 0;
  const std::uint8_t* src = data.data();
  std::array<std::uint8_t, kMaxPackedSymbols> padded{};
  std::copy(table, table + symbols, padded.begin());
  const auto n = static_cast<std::uint32_t>(symbols);
  std::size_t i = 0;
  switch (bits) {
    case 1:
      i = unpackGroups<1>(src, padded, n, out, bad);
      break;
    case 2:
      i = unpackGroups<2>(src, padded, n, out, bad);
      break;
    case 3:
      i = unpackGroups<3>(src, padded, n, out, bad);
      break;
    case 4:
      i = unpackGroups<4>(src, padded, n, out, bad);
      break;
    case 5:
      i = unpackGroups<5>(src, padded, n, out, bad);
      break;
    case 6:
      i = unpackGroups<6>(src, padded, n, out, bad);
      break;
    default:
      i = unpackGroups<7>(src, padded, n, out, bad);
      break;
  }
  std::uint32_t acc = 0;
  int have = 0;
  for (; i < out.size(); ++i) {
    if (have < bits) {
      acc |= std::uint32_t{*src++} << have;
      have += 8;
    }
    const std::uint32_t index = acc & mask;
    acc >>= bits;
    have -= bits;
    bad |= static_cast<std::uint32_t>(index >= symbols);
    out[i] = padded[index];
  }
  return bad ? Status::corruption("packed stream index past its symbols") : Status::ok();
}

Result<Stream> readStream(ByteReader& in, std::string_view where) {
  const std::uint8_t codec = in.byte();
  const std::size_t rawSize = in.varintAtMost(kMaxStreamBytes, "stream too large");
  const std::size_t storedSize = in.count(1, "stream length past the end");
  const std::size_t at = in.offset();
  const ByteSpan stored = in.bytes(storedSize);
  VELISK_RETURN_IF_ERROR(in.status());
  auto fail = [&](const Status& s) {
    return Status::corruption(std::string(where) + ", offset " + std::to_string(at) + ": " +
                              s.message());
  };
  switch (static_cast<StreamCodec>(codec)) {
    case StreamCodec::kRaw:
      if (rawSize != storedSize) return fail(Status::corruption("raw stream length"));
      return Stream(stored);
    case StreamCodec::kDeflate: {
      if (rawSize > storedSize * kMaxDeflateRatio + kMinCompressBytes) {
        return fail(Status::corruption("stream inflates too far"));
      }
      std::vector<std::uint8_t> out(rawSize);
      if (Status s = inflateInto(stored, out); !s.isOk()) return fail(s);
      return Stream(std::move(out));
    }
    case StreamCodec::kPacked: {
      // At least one bit per byte.
      if (rawSize / 8 > storedSize) return fail(Status::corruption("packed stream length"));
      std::vector<std::uint8_t> out(rawSize);
      if (Status s = unpackInto(stored, out); !s.isOk()) return fail(s);
      return Stream(std::move(out));
    }
  }
  return fail(Status::corruption("unknown stream codec " + std::to_string(codec)));
}

}  // namespace

std::size_t sectionCount(BlobKind kind) { return kind == BlobKind::kSnapshot ? 3 : 2; }

Bytes writeBlob(BlobKind kind, std::vector<SectionParts>& sections) {
  const std::array<std::uint8_t, kHeaderSize> header = {
      kMagic[0], kMagic[1], kMagic[2], kMagic[3], kFormatVersion, static_cast<std::uint8_t>(kind),
      0,         0};
  // A stored stream is never larger than its raw bytes: one buffer of that
  // size holds the blob, and each section is written in place.
  constexpr std::size_t kSectionFrame = 8;          // length and checksum
  constexpr std::size_t kStreamFrame = 1 + 2 * 10;  // codec and two varints
  std::size_t bound = header.size();
  for (const SectionParts& section : sections) {
    bound += kSectionFrame + 2 * kStreamFrame + section.fields.size() + section.text.size();
  }
  ByteWriter out;
  out.reserve(bound);
  out.bytes(header);
  for (SectionParts& section : sections) {
    const std::size_t frame = out.size();
    out.fixed32(0);  // the length and checksum, once the payload is written
    out.fixed32(0);
    writeStream(out, section.fields.data(), false);
    writeStream(out, section.text.data(), true);
    const std::size_t length = out.size() - frame - kSectionFrame;
    assert(length <= UINT32_MAX && "a section holds at most 4 GiB");
    const ByteSpan payload(out.data().data() + frame + kSectionFrame, length);
    out.patchFixed32(frame, static_cast<std::uint32_t>(length));
    out.patchFixed32(frame + 4, checksum(header, payload));
  }
  return std::move(out.data());
}

Result<BlobFrame> openBlob(ByteSpan blob) {
  if (blob.size() < kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), blob.begin())) {
    return Status::corruption("blob, offset 0: not a document blob (bad magic)");
  }
  const std::uint8_t version = blob[4];
  if (version > kFormatVersion) {
    return Status::unsupportedVersion("blob format version " + std::to_string(version) +
                                      " is newer than " + std::to_string(kFormatVersion));
  }
  if (version == 0) return Status::corruption("blob, offset 4: format version 0");
  const std::uint8_t kind = blob[5];
  if (kind > static_cast<std::uint8_t>(BlobKind::kUpdates)) {
    return Status::corruption("blob, offset 5: unknown kind " + std::to_string(kind));
  }
  if (blob[6] != 0 || blob[7] != 0) return Status::corruption("blob, offset 6: reserved bytes");
  BlobFrame frame;
  frame.kind = static_cast<BlobKind>(kind);
  const ByteSpan header = blob.first(kHeaderSize);
  ByteReader in(blob.subspan(kHeaderSize), "blob", kHeaderSize);
  const std::size_t count = sectionCount(frame.kind);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = in.offset();
    const std::uint32_t length = in.fixed32();
    const std::uint32_t crc = in.fixed32();
    const ByteSpan payload = in.bytes(length);
    VELISK_RETURN_IF_ERROR(in.status());
    if (!kSkipChecksums && checksum(header, payload) != crc) {
      return Status::corruption("blob, offset " + std::to_string(at) + ": checksum mismatch");
    }
    frame.payloads.push_back(payload);
  }
  in.expectEnd();
  VELISK_RETURN_IF_ERROR(in.status());
  return frame;
}

Result<SectionStreams> readSection(ByteSpan payload, std::string_view where) {
  ByteReader in(payload, where);
  Result<Stream> fields = readStream(in, where);
  if (!fields.isOk()) return fields.status();
  Result<Stream> text = readStream(in, where);
  if (!text.isOk()) return text.status();
  in.expectEnd();
  VELISK_RETURN_IF_ERROR(in.status());
  return SectionStreams{std::move(fields).value(), std::move(text).value()};
}

}  // namespace velisk::crdt::encoding
