// WebSocket framing: the handshake key, masking, lengths, fragmentation and
// the frames that must be refused.
#include "websocket.h"

#include <gtest/gtest.h>

namespace velisk::host {
namespace {

// Checks the framing code against literal bytes and by round trips through encodeFrame and
// decodeFrame, then feeds MessageAssembler sequences of frames. Refusals are mostly listed in
// tables of named cases, and their close codes are read through frameErrorOf, so the text layout
// that carries the code is tested too. This mask is the one in the RFC's example, and it also
// serves the round trips.
constexpr std::array<std::uint8_t, 4> kMask = {0x37, 0xfa, 0x21, 0x3d};

// For input that must be exactly one complete frame. A failure is recorded and an empty Frame
// returned, so the calling test continues without reading a missing value.
Frame decodeWhole(const std::string& bytes, bool fromClient) {
  Result<std::optional<DecodedFrame>> decoded = decodeFrame(bytes, fromClient);
  EXPECT_TRUE(decoded && *decoded) << decoded.status().toString();
  if (!decoded || !*decoded) return {};
  // Catches a decoder that returns the right payload but reports the wrong number of bytes used,
  // which would misplace the next frame in a stream.
  EXPECT_EQ((*decoded)->frameBytes, bytes.size());
  return (*decoded)->frame;
}

TEST(WebSocket, AcceptKeyOfTheRfcExample) {
  // The key is hashed as the Base64 text it arrives as, without decoding it first.
  EXPECT_EQ(webSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocket, MaskedFrameOfTheRfcExample) {
  // "Hello" from a client, as the RFC shows it.
  const std::string bytes = "\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58";
  // 0x85 is the mask bit plus length 5. 'H' is 0x48, and 0x48 ^ 0x37 gives 0x7f; the fifth letter
  // 'o' uses the first mask byte again, and 0x6f ^ 0x37 gives 0x58.
  EXPECT_EQ(encodeFrame(Opcode::kText, "Hello", true, kMask), bytes);
  Frame frame = decodeWhole(bytes, /*fromClient=*/true);
  EXPECT_EQ(frame.payload, "Hello");
  EXPECT_EQ(frame.opcode, Opcode::kText);
  EXPECT_TRUE(frame.fin);
  EXPECT_EQ(encodeFrame(Opcode::kText, "Hello"), "\x81\x05Hello");  // the server's, unmasked
}

TEST(WebSocket, LengthsAtEachEncodingBoundary) {
  struct Case {
    std::size_t length;
    std::size_t headerBytes;  // unmasked
  };
  // 125 and 126 lie on either side of the step to a 16-bit length, 65535 and 65536 on either side
  // of the step to a 64-bit one.
  const Case kCases[] = {{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}, {70000, 10}};
  for (const Case& c : kCases) {
    std::string payload(c.length, '\0');
    // The bytes vary with position and repeat only every 256, so a payload shifted by a few bytes
    // would not compare equal.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    std::string server = encodeFrame(Opcode::kBinary, payload);
    EXPECT_EQ(server.size(), c.headerBytes + c.length) << c.length;
    EXPECT_EQ(decodeWhole(server, false).payload, payload) << c.length;
    std::string client = encodeFrame(Opcode::kBinary, payload, true, kMask);
    // The four extra bytes are the mask, which stands between the length and the payload.
    EXPECT_EQ(client.size(), c.headerBytes + 4 + c.length) << c.length;
    EXPECT_EQ(decodeWhole(client, true).payload, payload) << c.length;
    // Every strict prefix is incomplete, not an error.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, c.headerBytes - 1, c.headerBytes + 3,
                            client.size() - 1}) {
      if (cut >= client.size()) continue;
      // The cuts leave nothing, one byte, a header one byte short, a mask one byte short and a
      // frame one byte short.
      Result<std::optional<DecodedFrame>> partial = decodeFrame(client.substr(0, cut), true);
      ASSERT_TRUE(partial) << c.length << " cut " << cut;
      EXPECT_FALSE(*partial) << c.length << " cut " << cut;
    }
  }
}

TEST(WebSocket, RefusesBadFrames) {
  const std::string m = "\x01\x02\x03\x04";
  struct Case {
    const char* name;
    std::string bytes;
    std::uint16_t closeCode;
  };
  // Literals with zero bytes are given their length, as the string would otherwise end at the
  // first zero. The "too large" case declares 0x10000000 bytes (256 MiB) and sends none, so it
  // passes only if the limit is checked before the payload is awaited; otherwise the frame would
  // merely be incomplete.
  const Case kCases[] = {
      {"unmasked client frame", std::string("\x81\x02hi"), kCloseProtocolError},
      {"reserved bit", "\xc1\x82" + m + "hi", kCloseProtocolError},
      {"unknown opcode", "\x83\x80" + m, kCloseProtocolError},
      {"fragmented ping", "\x09\x80" + m, kCloseProtocolError},
      {"long close", "\x88\xfe" + std::string("\x00\x7e", 2) + m + std::string(126, 'x'),
       kCloseProtocolError},
      {"16-bit length below 126", "\x81\xfe" + std::string("\x00\x7d", 2) + m, kCloseProtocolError},
      {"64-bit length below 65536",
       "\x81\xff" + std::string("\x00\x00\x00\x00\x00\x00\xff\xff", 8) + m, kCloseProtocolError},
      {"64-bit length top bit", "\x81\xff" + std::string("\x80\x00\x00\x00\x00\x01\x00\x00", 8) + m,
       kCloseProtocolError},
      {"too large", "\x81\xff" + std::string("\x00\x00\x00\x00\x10\x00\x00\x00", 8) + m,
       kCloseTooBig},
  };
  for (const Case& c : kCases) {
    Result<std::optional<DecodedFrame>> decoded = decodeFrame(c.bytes, /*fromClient=*/true);
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(frameErrorOf(decoded.status()).closeCode, c.closeCode) << c.name;
  }
  // The opposite direction: a masked frame is refused when it is read as coming from a server.
  EXPECT_FALSE(decodeFrame(encodeFrame(Opcode::kText, "x", true, kMask), /*fromClient=*/false));
}

TEST(WebSocketMessages, FragmentsJoinAndControlFramesPassBetween) {
  MessageAssembler assembler;
  // All calls share one assembler, so their order matters: each continues from the state the last
  // one left.
  auto add = [&](bool fin, Opcode opcode, std::string payload) {
    return assembler.add(Frame{fin, opcode, std::move(payload)});
  };
  // 0xc3 alone is not valid UTF-8; it is accepted because the check waits for the whole message.
  // The 0xa9 that completes the character comes after the ping.
  EXPECT_FALSE(*add(false, Opcode::kText, "d\xc3"));  // a character split between frames
  Result<std::optional<Frame>> ping = add(true, Opcode::kPing, "p");
  ASSERT_TRUE(ping && *ping);
  EXPECT_EQ((*ping)->opcode, Opcode::kPing);
  EXPECT_FALSE(*add(false, Opcode::kContinuation, "\xa9j"));
  Result<std::optional<Frame>> text = add(true, Opcode::kContinuation, "\xc3\xa0");
  ASSERT_TRUE(text && *text);
  // The joined message has the type of its first fragment, not kContinuation from the frame that
  // ended it.
  EXPECT_EQ((*text)->opcode, Opcode::kText);
  EXPECT_EQ((*text)->payload, "d\xc3\xa9j\xc3\xa0");
  // And the next message starts afresh.
  Result<std::optional<Frame>> next = add(true, Opcode::kText, "x");
  ASSERT_TRUE(next && *next);
  EXPECT_EQ((*next)->payload, "x");
}

TEST(WebSocketMessages, RefusesBadSequences) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;  // the last one is refused
    std::uint16_t closeCode;
  };
  // In "too large in pieces" the first fragment is exactly kMaxMessageBytes long and is accepted;
  // the single byte after it goes over the limit.
  const Case kCases[] = {
      {"continuation first", {{true, Opcode::kContinuation, "x"}}, kCloseProtocolError},
      {"new message inside one",
       {{false, Opcode::kText, "a"}, {true, Opcode::kText, "b"}},
       kCloseProtocolError},
      {"text not UTF-8", {{true, Opcode::kText, "\xff"}}, kCloseInvalidText},
      {"text cut inside a character",
       {{false, Opcode::kText, "a"}, {true, Opcode::kContinuation, "\xc3"}},
       kCloseInvalidText},
      {"close of one byte", {{true, Opcode::kClose, "\x03"}}, kCloseProtocolError},
      {"too large in pieces",
       {{false, Opcode::kBinary, std::string(kMaxMessageBytes, 'a')},
        {true, Opcode::kContinuation, "b"}},
       kCloseTooBig},
  };
  for (const Case& c : kCases) {
    // A new assembler for each case, so that fragments left by one cannot change the result of the
    // next.
    MessageAssembler assembler;
    for (std::size_t i = 0; i + 1 < c.frames.size(); ++i)
      ASSERT_TRUE(assembler.add(c.frames[i])) << c.name;
    Result<std::optional<Frame>> last = assembler.add(c.frames.back());
    ASSERT_FALSE(last) << c.name;
    EXPECT_EQ(frameErrorOf(last.status()).closeCode, c.closeCode) << c.name;
  }
}

}  // namespace
}  // namespace velisk::host
