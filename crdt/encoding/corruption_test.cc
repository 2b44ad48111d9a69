// Damaged, truncated, foreign and newer blobs are refused with a clear status:
// never a crash, never a huge allocation, never part of a result.
#include <zlib.h>

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "blob.h"
#include "encoding.h"
#include "test_fixtures.h"

namespace velisk::crdt::encoding {
namespace {

using testing::HistoryBuilder;
using testing::rootList;
using testing::rootText;
using testing::rootTree;
using testing::SeqEditor;

// A small history touching every op kind; its streams stay short, so most of
// its bytes are structure rather than compressed data.
SnapshotContent smallDocument() {
  // The version and frontier set by hand below must match the counters these ops use up. Peer 7
  // spends four on the inserted code points, the emoji counting once, and one on the removal, so
  // its version is 5. Peer 9 spends two on the list values, one on the tree move and one on the
  // map set, so its last counter is 3 and its version 4.
  HistoryBuilder h;
  SeqEditor body(h, rootText(), 7);
  h.change(7);
  body.insert(0, u"ab\U0001F600c");
  body.remove(1, 1);
  h.change(9);
  h.add(rootList(), SeqInsert{std::nullopt, std::nullopt, {}, {Value(1.5), Value("s")}});
  // Taken before the move is added, so it is the id the move itself will get: a node is named by
  // the op that creates it, here counter 2 of peer 9.
  const OpId node = h.nextId(9);
  h.add(rootTree(), TreeMove{node, std::nullopt, false, "a"});
  h.add(testing::nodeMap(node), MapSet{"k", Value(true)});
  SnapshotContent content;
  content.changes = h.changes();
  content.state.seqStates = {body.state()};
  content.state.frontiers = {{9, 3}};
  content.state.version.set(7, 5);
  content.state.version.set(9, 4);
  return content;
}

// Every decoder of a blob of `kind`, reduced to its status.
std::vector<Status> decodeAll(const Bytes& bytes, BlobKind kind) {
  std::vector<Status> out;
  out.push_back(decodeImportMeta(bytes).status());
  if (kind == BlobKind::kUpdates) {
    out.push_back(decodeUpdates(bytes).status());
  } else {
    out.push_back(decodeSnapshot(bytes).status());
    out.push_back(decodeSnapshotState(bytes).status());
  }
  return out;
}

// Recomputes the checksums after a test has altered a payload, so that the
// structural checks behind them are reached.
void reseal(Bytes& blob) {
  // Each section is a little-endian 32-bit payload length, a 32-bit checksum and the payload, and
  // the sections follow the header back to back.
  std::size_t at = kHeaderSize;
  while (at + 8 <= blob.size()) {
    const std::uint32_t length = blob[at] | blob[at + 1] << 8 | blob[at + 2] << 16 |
                                 static_cast<std::uint32_t>(blob[at + 3]) << 24;
    // An altered length may point past the end. There is then no payload to sum, so this section
    // and those after it keep their old checksums.
    if (at + 8 + length > blob.size()) return;
    // The checksum runs over the header first and then the payload, so a change to the header
    // invalidates every section. The length field is not part of it.
    uLong crc = crc32(0L, blob.data(), kHeaderSize);
    crc = crc32(crc, blob.data() + at + 8, length);
    for (int k = 0; k < 4; ++k) blob[at + 4 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    at += 8 + length;
  }
}

// Tries three masks on each byte: the lowest bit, the highest bit and all eight. Nothing is
// resealed, so the checksums have to catch what still looks well-formed, such as another letter in
// the text.
TEST(CorruptionTest, AFlippedByteAnywhereIsRefused) {
  const SnapshotContent doc = smallDocument();
  for (const Bytes& good : {encodeUpdates(doc.changes), encodeSnapshot(doc)}) {
    const BlobKind kind = static_cast<BlobKind>(good[5]);
    for (std::size_t i = 0; i < good.size(); ++i) {
      for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
        Bytes bad = good;
        bad[i] ^= mask;
        for (const Status& s : decodeAll(bad, kind)) {
          ASSERT_FALSE(s.isOk()) << "byte " << i << " mask " << int(mask);
          // Only a version byte that became larger may be reported as unsupported. Were the
          // current version 1, mask 0x01 would give 0, which is corruption, and 0x80 would give
          // 129, which is a newer format.
          if (i == 4 && bad[4] > kFormatVersion) {
            EXPECT_EQ(s.code(), StatusCode::kUnsupportedVersion);
          } else {
            EXPECT_EQ(s.code(), StatusCode::kCorruption) << i << ": " << s.toString();
          }
        }
      }
    }
  }
}

TEST(CorruptionTest, TruncationAtEveryLengthIsRefused) {
  const SnapshotContent doc = smallDocument();
  for (const Bytes& good : {encodeUpdates(doc.changes), encodeSnapshot(doc)}) {
    const BlobKind kind = static_cast<BlobKind>(good[5]);
    // Runs from the empty blob to one byte short of the whole. Some cuts fall exactly between two
    // sections, where what remains is intact and only the missing section gives the damage away.
    for (std::size_t n = 0; n < good.size(); ++n) {
      const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
      for (const Status& s : decodeAll(cut, kind)) {
        ASSERT_EQ(s.code(), StatusCode::kCorruption) << n << ": " << s.toString();
      }
    }
    Bytes longer = good;
    longer.push_back(0);
    for (const Status& s : decodeAll(longer, kind)) EXPECT_EQ(s.code(), StatusCode::kCorruption);
  }
}

TEST(CorruptionTest, HeaderCases) {
  const Bytes good = encodeUpdates(smallDocument().changes);
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    StatusCode code;
    const char* message;
  };
  const Case cases[] = {
      {"wrong magic", 0, 'X', StatusCode::kCorruption, "bad magic"},
      {"newer version", 4, kFormatVersion + 1, StatusCode::kUnsupportedVersion, "newer"},
      {"version 0", 4, 0, StatusCode::kCorruption, "version 0"},
      {"unknown kind", 5, 9, StatusCode::kCorruption, "unknown kind"},
      {"reserved byte", 7, 1, StatusCode::kCorruption, "reserved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    // The blob is not resealed, so its checksums are stale as well. The expected messages thus
    // also pin an order: header fields are judged before any checksum.
    bad[c.offset] = c.value;
    const Status s = decodeUpdates(bad).status();
    EXPECT_EQ(s.code(), c.code);
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
  }
  EXPECT_EQ(decodeImportMeta(Bytes{}).status().code(), StatusCode::kCorruption);
  EXPECT_EQ(decodeImportMeta(Bytes(100, 0)).status().code(), StatusCode::kCorruption);
}

TEST(CorruptionTest, DamageBehindValidChecksumsIsRefusedWithoutACrash) {
  const SnapshotContent doc = smallDocument();
  std::mt19937 rng(12345);
  for (const Bytes& good : {encodeUpdates(doc.changes), encodeSnapshot(doc)}) {
    const BlobKind kind = static_cast<BlobKind>(good[5]);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
      Bytes bad = good;
      const int flips = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < flips; ++k) {
        const std::size_t i = kHeaderSize + 8 + rng() % (bad.size() - kHeaderSize - 8);
        bad[i] = static_cast<std::uint8_t>(rng());
      }
      reseal(bad);
      for (const Status& s : decodeAll(bad, kind)) {
        // The new bytes can equal the old ones or form another valid document, so success is
        // allowed; what matters is how a failure is reported.
        if (s.isOk()) continue;
        ++refused;
        EXPECT_EQ(s.code(), StatusCode::kCorruption) << s.toString();
        // Says where: an offset, or the section whose content disagrees.
        EXPECT_TRUE(s.message().find("offset") != std::string::npos ||
                    s.message().find("section") != std::string::npos)
            << s.message();
      }
    }
    // Counts refused decodes, not rounds: 3000 rounds give up to 6000 for updates and 9000 for a
    // snapshot. The floor fails the test if the damage hardly ever reaches a check.
    EXPECT_GT(refused, 1000);
  }
}

TEST(CorruptionTest, TheStateIsReadWithoutTheHistory) {
  const SnapshotContent doc = smallDocument();
  Bytes blob = encodeSnapshot(doc);
  // Skip the meta and state sections; make the history's first stream unknown.
  std::size_t at = kHeaderSize;
  for (int section = 0; section < 2; ++section) {
    at += 8 + (blob[at] | blob[at + 1] << 8 | blob[at + 2] << 16 |
               static_cast<std::size_t>(blob[at + 3]) << 24);
  }
  // The first payload byte of a section is the codec of its first stream. Resealing afterwards
  // keeps the checksum valid, so the damage shows only when the history section itself is read.
  blob[at + 8] = 9;
  reseal(blob);
  Result<SnapshotState> state = decodeSnapshotState(blob);
  ASSERT_TRUE(state.isOk()) << state.status().toString();
  EXPECT_EQ(*state, doc.state);
  const Status history = decodeSnapshotHistory(blob, *state).status();
  EXPECT_EQ(history.code(), StatusCode::kCorruption);
  EXPECT_NE(history.message().find("history section"), std::string::npos) << history.message();
  EXPECT_EQ(decodeSnapshot(blob).status().code(), StatusCode::kCorruption);
}

// Sections hand-made with the frame writer, so their lengths can lie.
Bytes craftUpdates(const std::vector<std::uint8_t>& meta,
                   const std::vector<std::uint8_t>& changes) {
  // The text streams stay empty, as the meta section requires. writeBlob adds correct frame
  // lengths and checksums, so the only lies are in the given bytes.
  std::vector<SectionParts> sections(2);
  sections[0].fields.bytes(meta);
  sections[1].fields.bytes(changes);
  return writeBlob(BlobKind::kUpdates, sections);
}

TEST(CorruptionTest, BogusLengthsAreCheckedBeforeAllocating) {
  ByteWriter hugePeers;
  // The meta fields start with the peer count. At eight bytes each, 2^40 peers would take 8 TiB,
  // while not one follows.
  hugePeers.varint(std::uint64_t{1} << 40);
  ByteWriter hugeChanges;  // no peers, 2^31 changes, empty versions, no containers
  for (std::uint64_t v : {0ull, 1ull << 31, 0ull, 0ull, 0ull}) hugeChanges.varint(v);
  ByteWriter columns;  // 13 empty columns
  for (int i = 0; i < 13; ++i) columns.varint(0);
  ByteWriter onePeer;  // one peer, one change, empty versions, no containers
  onePeer.varint(1);
  onePeer.fixed64(42);
  for (std::uint64_t v : {1ull, 0ull, 0ull, 0ull}) onePeer.varint(v);
  ByteWriter hugeDeltas;  // a change whose start and lamport deltas are extreme
  // Each column is stored as its byte length and then its varints, so `column({0})` writes the two
  // bytes 1 and 0.
  auto column = [&hugeDeltas](std::initializer_list<std::uint64_t> values) {
    ByteWriter c;
    for (std::uint64_t v : values) c.varint(v);
    hugeDeltas.varint(c.size());
    hugeDeltas.bytes(c.data());
  };
  column({0});
  // Added to a counter as it stands, such a delta could overflow int64. clampDelta cuts it to
  // 2^40, still far outside the counter range, so it is refused and does not wrap.
  column({zigzag(std::numeric_limits<std::int64_t>::max())});
  column({zigzag(std::numeric_limits<std::int64_t>::min())});
  for (int i = 0; i < 3; ++i) column({0});
  column({0});
  for (int i = 0; i < 6; ++i) column({});
  const std::vector<Bytes> blobs = {craftUpdates(hugePeers.data(), columns.data()),
                                    craftUpdates(hugeChanges.data(), columns.data()),
                                    craftUpdates(onePeer.data(), hugeDeltas.data())};
  for (const Bytes& blob : blobs) {
    EXPECT_EQ(decodeUpdates(blob).status().code(), StatusCode::kCorruption);
  }

  // A stream header that claims far more than its bytes can inflate to.
  Bytes blob = encodeUpdates(smallDocument().changes);
  const std::size_t streamAt = kHeaderSize + 8;  // the meta section's fields stream
  ASSERT_EQ(blob[streamAt], 0);                  // stored raw
  Bytes forged(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(streamAt));
  forged.push_back(static_cast<std::uint8_t>(StreamCodec::kDeflate));
  for (std::uint8_t b : {0x80, 0x80, 0x80, 0x80, 0x04}) forged.push_back(b);  // 1 GiB
  forged.push_back(2);
  forged.push_back(0x03);
  forged.push_back(0x00);
  const std::uint32_t length = static_cast<std::uint32_t>(forged.size() - streamAt + 3);
  for (int k = 0; k < 4; ++k)
    forged[kHeaderSize + k] = static_cast<std::uint8_t>(length >> (8 * k));
  forged.insert(forged.end(), {0, 0, 0});  // an empty raw text stream
  reseal(forged);
  const Status s = decodeImportMeta(forged).status();
  EXPECT_EQ(s.code(), StatusCode::kCorruption) << s.toString();
}

}  // namespace
}  // namespace velisk::crdt::encoding
