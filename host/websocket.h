// WebSocket (RFC 6455) for the loopback server: the handshake's accept key,
// frames in and out, and the assembly of fragmented messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::host {

// Larger messages (and frames) are refused: a close with 1009.
inline constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;

enum class Opcode : std::uint8_t {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xA,
};

// Close codes the server sends.
inline constexpr std::uint16_t kCloseNormal = 1000;
inline constexpr std::uint16_t kCloseProtocolError = 1002;
inline constexpr std::uint16_t kCloseUnsupportedData = 1003;
inline constexpr std::uint16_t kCloseInvalidText = 1007;
inline constexpr std::uint16_t kCloseTooBig = 1009;

// Base64(SHA-1(key + the protocol's GUID)): the Sec-WebSocket-Accept value.
std::string webSocketAccept(std::string_view key);

struct Frame {
  bool fin = true;
  Opcode opcode = Opcode::kText;
  std::string payload;  // unmasked
};

// A decoded frame and how many input bytes it took.
struct DecodedFrame {
  Frame frame;
  std::size_t frameBytes;
};

// A refused frame or message: why, and the close code to answer with.
struct FrameError {
  std::uint16_t closeCode;
  std::string reason;
};

// Reads the frame at the start of `bytes`: std::nullopt while incomplete.
// `fromClient`: frames must be masked (the server's side); otherwise they must
// not be. Refused: reserved bits, unknown opcodes, a control frame that is
// fragmented or longer than 125 bytes, a wrong masking, a length not in its
// shortest form or with the top bit set, a payload above kMaxMessageBytes.
// Errors: kInvalidArgument with the close code in the message's start
// ("1002: ..."); see `frameErrorOf`.
Result<std::optional<DecodedFrame>> decodeFrame(std::string_view bytes, bool fromClient);

// The close code and reason of an error from decodeFrame or MessageAssembler.
FrameError frameErrorOf(const Status& status);

// The bytes of one frame. With `mask` (a client's frame) the payload is masked.
std::string encodeFrame(Opcode opcode, std::string_view payload, bool fin = true,
                        std::optional<std::array<std::uint8_t, 4>> mask = std::nullopt);

// The payload of a close frame: the code (big-endian) then the reason.
std::string closePayload(std::uint16_t code, std::string_view reason);

// The code that answers a peer's close frame with `payload`: 1000 for no code
// or a code a peer may send (1000-1003, 1007-1014, 3000-4999), 1002 for any
// other (1004-1006, 1015 and codes out of range are never sent in a frame).
std::uint16_t closeAnswerCode(std::string_view payload);

// Joins the frames of one connection into messages. Control frames may come
// between the fragments of a data message; they pass through at once.
//
// Invariants:
// (1) `partial_` holds the payload of an unfinished data message exactly when
//     `partialOpcode_` is set.
// (2) A message handed out is complete and, for text, valid UTF-8.
class MessageAssembler {
 public:
  // The next message when `frame` completes one (a whole data message or a
  // control frame), std::nullopt when it only adds a fragment. Errors (see
  // frameErrorOf): a continuation with nothing to continue, a new data message
  // before the last one ended, text that is not UTF-8, a message above
  // kMaxMessageBytes, a close payload of 1 byte.
  Result<std::optional<Frame>> add(Frame frame);

 private:
  std::optional<Opcode> partialOpcode_;
  std::string partial_;
};

}  // namespace velisk::host
