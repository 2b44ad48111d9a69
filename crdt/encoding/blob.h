// The frame every encoded blob shares: a header (magic, format version, kind),
// then sections, each checksummed and made of two streams (fields and text)
// that are stored raw, DEFLATE-compressed or bit-packed, whichever is smaller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "byte_io.h"
#include "crdt/doc.h"

namespace velisk::crdt::encoding {

inline constexpr std::array<std::uint8_t, 4> kMagic = {'V', 'C', 'R', 'D'};
// Raised whenever a reader of the previous version could misread a blob.
inline constexpr std::uint8_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderSize = 8;
// No stream inflates past this, whatever its header claims.
inline constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 30;

// How a stream's bytes are stored.
enum class StreamCodec : std::uint8_t { kRaw = 0, kDeflate = 1, kPacked = 2 };

// What a section writer produces: its fields (columns) and its text bytes.
struct SectionParts {
  ByteWriter fields;
  ByteWriter text;
};

// The number of sections a blob of `kind` holds (updates: meta, changes;
// snapshot: meta, state, history).
std::size_t sectionCount(BlobKind kind);

// Frames `sections` (sectionCount(kind) of them) into a blob.
Bytes writeBlob(BlobKind kind, std::vector<SectionParts>& sections);

// A blob whose header and frame are valid and whose checksums all match. The
// spans point into the blob, which must outlive this value.
struct BlobFrame {
  BlobKind kind = BlobKind::kUpdates;
  std::vector<ByteSpan> payloads;  // one per section
};

// Checks the header (kCorruption for a foreign or damaged one,
// kUnsupportedVersion for a newer format), the frame of every section and
// every checksum.
Result<BlobFrame> openBlob(ByteSpan blob);

// One decompressed stream: a view into the payload when it was stored raw
// (the payload must outlive it), else a buffer of its own.
class Stream {
 public:
  Stream() = default;
  explicit Stream(ByteSpan view) : view_(view) {}
  explicit Stream(std::vector<std::uint8_t> owned) : owned_(std::move(owned)), isOwned_(true) {}
  ByteSpan bytes() const { return isOwned_ ? ByteSpan(owned_) : view_; }

 private:
  ByteSpan view_;
  std::vector<std::uint8_t> owned_;
  bool isOwned_ = false;
};

// The two streams of one section.
struct SectionStreams {
  Stream fields;
  Stream text;
};

// Decompresses the streams of a section payload from openBlob. `where` names
// the section in messages.
Result<SectionStreams> readSection(ByteSpan payload, std::string_view where);

}  // namespace velisk::crdt::encoding
