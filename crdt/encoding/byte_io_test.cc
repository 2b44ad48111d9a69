// Varints, zigzag and WTF-8: exact bytes for the edge values, and refusal of
// malformed input without reading past the end.
#include "byte_io.h"

#include <gtest/gtest.h>

#include <limits>

namespace velisk::crdt::encoding {
namespace {

TEST(ByteIoTest, VarintsRoundTripAtTheirEdges) {
  const std::uint64_t values[] = {
      0,          1,          127,
      128,        16383,      16384,
      1ull << 35, 1ull << 63, std::numeric_limits<std::uint64_t>::max()};
  for (std::uint64_t v : values) {
    ByteWriter w;
    w.varint(v);
    ByteReader r(w.data());
    EXPECT_EQ(r.varint(), v);
    r.expectEnd();
    EXPECT_TRUE(r.ok()) << v << ": " << r.status().toString();
  }
  ByteWriter w;
  w.varint(300);
  EXPECT_EQ(w.data(), (std::vector<std::uint8_t>{0xAC, 0x02}));
}

TEST(ByteIoTest, ZigzagKeepsSmallMagnitudesSmall) {
  struct Case {
    std::int64_t in;
    std::uint64_t out;
  };
  const Case cases[] = {{0, 0},
                        {-1, 1},
                        {1, 2},
                        {-2, 3},
                        {std::numeric_limits<std::int64_t>::max(), ~std::uint64_t{1}},
                        {std::numeric_limits<std::int64_t>::min(), ~std::uint64_t{0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(zigzag(c.in), c.out);
    EXPECT_EQ(unzigzag(c.out), c.in);
  }
}

TEST(ByteIoTest, MalformedVarintsFailWithTheirOffset) {
  const std::vector<std::vector<std::uint8_t>> cases = {
      {0x80},                                                        // truncated
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02},  // past 64 bits
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
  };
  for (const auto& bytes : cases) {
    ByteReader r(bytes, "test");
    EXPECT_EQ(r.varint(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), StatusCode::kCorruption);
    EXPECT_NE(r.status().message().find("test, offset"), std::string::npos);
  }
}

TEST(ByteIoTest, CountsAndLengthsNeverExceedTheBytesLeft) {
  ByteWriter w;
  w.varint(1000);  // claims 1000 items of 2 bytes with 3 bytes left
  w.bytes(std::vector<std::uint8_t>{1, 2, 3});
  ByteReader r(w.data());
  EXPECT_EQ(r.count(2, "too many"), 0u);
  EXPECT_FALSE(r.ok());
  ByteReader s(w.data());
  s.varint();
  EXPECT_TRUE(s.bytes(4).empty());
  EXPECT_FALSE(s.ok());
}

TEST(ByteIoTest, TextRoundTripsAsWtf8) {
  struct Case {
    std::u16string text;
    std::size_t bytes;
  };
  const Case cases[] = {
      {u"", 0},
      {u"plain ascii", 11},
      {u"h\u00e9llo \u4e16\u754c", 13},                 // 2- and 3-byte sequences
      {u"\U0001F600", 4},                               // a surrogate pair is one 4-byte sequence
      {std::u16string(1, char16_t(0xD83D)), 3},         // lone high surrogate
      {std::u16string(1, char16_t(0xDE00)) + u"x", 4},  // lone low surrogate
      {u"a" + std::u16string(1, char16_t(0xD800)), 4},  // high surrogate at the end
      {std::u16string{char16_t(0xFFFF), char16_t(0)}, 4},  // U+FFFF and NUL
  };
  for (const Case& c : cases) {
    ByteWriter w;
    w.wtf8(c.text);
    EXPECT_EQ(w.size(), c.bytes);
    ByteReader r(w.data());
    std::u16string back;
    r.wtf8(c.text.size(), back);
    r.expectEnd();
    EXPECT_TRUE(r.ok()) << r.status().toString();
    EXPECT_EQ(back, c.text);
  }
}

TEST(ByteIoTest, MalformedTextIsRefused) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::size_t units;
  };
  const Case cases[] = {
      {{0xC0, 0x80}, 1},              // overlong NUL
      {{0xE0, 0x80, 0x80}, 1},        // overlong
      {{0xC3}, 1},                    // truncated sequence
      {{0xC3, 0x41}, 1},              // bad continuation byte
      {{0x80}, 1},                    // stray continuation byte
      {{0xF4, 0x90, 0x80, 0x80}, 2},  // past U+10FFFF
      {{0xF0, 0x9F, 0x98, 0x80}, 1},  // a pair where one unit is wanted
      {{0x41}, 2},                    // fewer units than asked
      {{0xE4, 0xB8, 0x96}, 2},        // one unit where two are asked, bytes run out
  };
  for (const Case& c : cases) {
    ByteReader r(c.bytes);
    std::u16string out = u"keep";
    r.wtf8(c.units, out);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(out, u"keep");
  }
}

}  // namespace
}  // namespace velisk::crdt::encoding
