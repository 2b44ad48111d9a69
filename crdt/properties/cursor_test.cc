// Stable cursors: a cursor names a character and follows it through every later
// edit, local or remote; it tells when that character is gone, and it survives
// encoding to bytes and back on any replica.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "random_edits.h"
#include "replica_set.h"
#include "run_config.h"
#include "test_support.h"

namespace velisk::crdt {
namespace {

// Marker characters (private use, which random texts never contain), one per
// cursor, so that where a cursor should stand can be read off the text.
constexpr char16_t kFirstMarker = 0xE100;

TEST(Cursors, FollowTheirCharacterThroughRandomEdits) {
  for (std::uint64_t seed : propertySeeds(9000, 30)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ReplicaSet set(3, seed, {.lossy = false, .detaching = false});
    set.setEditMix(EditMix::only(
        {EditKind::kTextInsert, EditKind::kTextRemove, EditKind::kTextUpdate, EditKind::kMapSet}));
    VELISK_ASSERT_OK(set.run(propertySteps(100)));
    std::vector<Bytes> cursors;
    for (char16_t marker = kFirstMarker; marker < kFirstMarker + 8; ++marker) {
      Doc& doc = set.doc(set.rng().below(set.size()));
      TextRef body = doc.text(kBodyText);
      std::uint32_t pos = set.rng().pick(characterBoundaries(body.toU16String()));
      ASSERT_TRUE(body.insert(pos, std::u16string(1, marker)).isOk());
      std::optional<Cursor> cursor = body.cursorAt(pos);
      ASSERT_TRUE(cursor.has_value());
      cursors.push_back(cursor->encode());
      VELISK_ASSERT_OK(set.run(propertySteps(40)));
    }
    VELISK_ASSERT_OK(set.drain());
    VELISK_ASSERT_OK(set.syncAll());
    for (std::size_t r = 0; r < set.size(); ++r) {
      std::u16string text = set.doc(r).text(kBodyText).toU16String();
      for (std::size_t k = 0; k < cursors.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "replica " << r << ", cursor " << k);
        Result<Cursor> cursor = Cursor::decode(cursors[k]);
        ASSERT_TRUE(cursor.isOk()) << cursor.status().toString();
        Result<CursorPosition> at = set.doc(r).cursorPosition(*cursor);
        ASSERT_TRUE(at.isOk()) << at.status().toString();
        std::size_t marker = text.find(static_cast<char16_t>(kFirstMarker + k));
        EXPECT_EQ(at->characterExists, marker != std::u16string::npos);
        if (marker != std::u16string::npos) {
          EXPECT_EQ(at->position, marker);
        }
        EXPECT_LE(at->position, text.size());
      }
    }
  }
}

// update() keeps the characters old and new text share, so a cursor on one of
// them lives on. Found by seed 9276: no line of the middle matched, and the
// whole middle was deleted and typed again.
TEST(Cursors, UpdateKeepsTheCharactersItDoesNotChange) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"bcd\uE100e", u"bxy\uE100e"},
      {u"a\nbcd\uE100e", u"\nbxy\uE100e"},
      {u"a\nbcd\uE100e\n\nf", u"\nbxy\uE100e\ngf"},
      {u"one\ntwo \uE100 three\nfour", u"one\nTWO \uE100 three!\nfour"},
      {u"hi \n\uE100\npbk", u"h ckp\uE100gbk"},  // seed 9372
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(toUtf8(before) + " -> " + toUtf8(after));
    Doc doc(kReplicaPeers[0]);
    TextRef body = doc.text(kBodyText);
    ASSERT_TRUE(body.insert(0, before).isOk());
    doc.commit();
    Cursor cursor = *body.cursorAt(static_cast<std::uint32_t>(before.find(kFirstMarker)));
    ASSERT_TRUE(body.update(after).isOk());
    doc.commit();
    Result<CursorPosition> at = doc.cursorPosition(cursor);
    ASSERT_TRUE(at.isOk()) << at.status().toString();
    EXPECT_TRUE(at->characterExists);
    EXPECT_EQ(at->position, after.find(kFirstMarker));
  }
}

TEST(Cursors, DamagedCursorBytesAreRefused) {
  Doc doc(kReplicaPeers[0]);
  ASSERT_TRUE(doc.text(kBodyText).insert(0, u"some text").isOk());
  doc.commit();
  Bytes bytes = doc.text(kBodyText).cursorAt(4)->encode();
  const Bytes cases[] = {{}, Bytes(bytes.begin(), bytes.end() - 1), Bytes(3, 0xFF)};
  for (const Bytes& damaged : cases) {
    SCOPED_TRACE(::testing::Message() << damaged.size() << " bytes");
    EXPECT_FALSE(Cursor::decode(damaged).isOk());
  }
}

}  // namespace
}  // namespace velisk::crdt
