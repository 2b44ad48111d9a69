// WebSocket framing, handshake key and message assembly.
#include "websocket.h"

#include <openssl/sha.h>

#include <algorithm>
#include <charconv>

#include "host/text_codec.h"

namespace velisk::host {
namespace {

// Turns bytes into WebSocket frames and back, and joins frames into whole messages. decodeFrame
// parses one frame from the front of a buffer that its caller keeps: an empty optional asks for
// more bytes, and frameBytes says how many were used up. Decoded frames can then go to
// MessageAssembler::add, which is the one place here that keeps state between calls. Both report a
// refusal as a Status whose text starts with the close code, and frameErrorOf reads that code
// back.
constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// frameErrorOf relies on this exact layout, with a code of four digits: kCloseProtocolError gives
// "1002: unknown opcode".
Status refuse(std::uint16_t code, std::string_view reason) {
  return Status::invalidArgument(std::to_string(code) + ": " + std::string(reason));
}

// Bit 3 separates the two groups: kPing is 0x9 and keeps the bit, kBinary is 0x2 and does not.
bool isControl(Opcode opcode) { return static_cast<std::uint8_t>(opcode) & 0x8; }

bool isKnown(std::uint8_t opcode) { return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA); }

}  // namespace

std::string webSocketAccept(std::string_view key) {
  std::string input = std::string(key) + std::string(kGuid);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  // The digest is 20 raw bytes and may contain zeros, so its size is passed and no terminator is
  // looked for.
  return encodeBase64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Each check runs as soon as its bytes are there, so a bad header is refused without waiting for
// the payload.
Result<std::optional<DecodedFrame>> decodeFrame(std::string_view bytes, bool fromClient) {
  if (bytes.size() < 2) return std::optional<DecodedFrame>();
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  const auto b1 = static_cast<std::uint8_t>(bytes[1]);
  if (b0 & 0x70) return refuse(kCloseProtocolError, "reserved bits set");
  const std::uint8_t opcodeBits = b0 & 0x0f;
  if (!isKnown(opcodeBits)) return refuse(kCloseProtocolError, "unknown opcode");
  Frame frame;
  frame.fin = b0 & 0x80;
  frame.opcode = static_cast<Opcode>(opcodeBits);
  const bool masked = b1 & 0x80;
  if (masked != fromClient) {
    return refuse(kCloseProtocolError,
                  fromClient ? "unmasked client frame" : "masked server frame");
  }
  // Values up to 125 are the length itself; 126 and 127 announce a 16-bit or 64-bit big-endian
  // length after these two bytes.
  std::uint64_t length = b1 & 0x7f;
  std::size_t offset = 2;
  if (length == 126) {
    if (bytes.size() < 4) return std::optional<DecodedFrame>();
    length = (static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[2])) << 8) |
             static_cast<std::uint8_t>(bytes[3]);
    if (length < 126) return refuse(kCloseProtocolError, "length not in shortest form");
    offset = 4;
  } else if (length == 127) {
    if (bytes.size() < 10) return std::optional<DecodedFrame>();
    length = 0;
    // The cast to unsigned matters where char is signed: 0xff would widen to all ones and
    // overwrite the higher bytes.
    for (std::size_t i = 2; i < 10; ++i)
      length = (length << 8) | static_cast<std::uint8_t>(bytes[i]);
    if (length >> 63) return refuse(kCloseProtocolError, "length top bit set");
    if (length <= 0xffff) return refuse(kCloseProtocolError, "length not in shortest form");
    offset = 10;
  }
  if (isControl(frame.opcode)) {
    if (!frame.fin) return refuse(kCloseProtocolError, "fragmented control frame");
    if (length > 125) return refuse(kCloseProtocolError, "control frame too long");
  }
  // Comes before the wait for the payload, so a caller never buffers towards a length that will be
  // refused. It also keeps offset + length far from overflow.
  if (length > kMaxMessageBytes) return refuse(kCloseTooBig, "frame too large");
  std::array<std::uint8_t, 4> mask{};
  if (masked) {
    if (bytes.size() < offset + 4) return std::optional<DecodedFrame>();
    for (std::size_t i = 0; i < 4; ++i) mask[i] = static_cast<std::uint8_t>(bytes[offset + i]);
    offset += 4;
  }
  // The subtraction cannot wrap, because offset only moves past bytes already known to be present.
  if (bytes.size() - offset < length) return std::optional<DecodedFrame>();
  frame.payload = std::string(bytes.substr(offset, length));
  if (masked) {
    for (std::size_t i = 0; i < frame.payload.size(); ++i)
      frame.payload[i] ^= static_cast<char>(mask[i % 4]);
  }
  return std::optional<DecodedFrame>(
      DecodedFrame{std::move(frame), offset + static_cast<std::size_t>(length)});
}

FrameError frameErrorOf(const Status& status) {
  // The messages made by `refuse`: "<4-digit code>: <reason>".
  const std::string& message = status.message();
  std::uint16_t code = 0;
  auto [end, ec] = std::from_chars(message.data(),
                                   message.data() + std::min<std::size_t>(4, message.size()), code);
  // Reaching data() + 4 proves there are at least four characters, so compare starts within the
  // string. A status in another layout becomes 1002 with its whole message as the reason.
  if (ec == std::errc() && end == message.data() + 4 && message.compare(4, 2, ": ") == 0) {
    return {code, message.substr(6)};
  }
  return {kCloseProtocolError, message};
}

std::string encodeFrame(Opcode opcode, std::string_view payload, bool fin,
                        std::optional<std::array<std::uint8_t, 4>> mask) {
  std::string out;
  out += static_cast<char>((fin ? 0x80 : 0) | static_cast<std::uint8_t>(opcode));
  const std::uint8_t maskBit = mask ? 0x80 : 0;
  const std::uint64_t length = payload.size();
  // Uses the shortest form, which decodeFrame insists on: 125 fits in the second byte, 126 becomes
  // 126 then 0x00 0x7e, and 65536 takes eight length bytes.
  if (length < 126) {
    out += static_cast<char>(maskBit | length);
  } else if (length <= 0xffff) {
    out += static_cast<char>(maskBit | 126);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xff);
  } else {
    out += static_cast<char>(maskBit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xff);
  }
  if (!mask) return out += payload;
  for (std::uint8_t m : *mask) out += static_cast<char>(m);
  for (std::size_t i = 0; i < payload.size(); ++i)
    out += static_cast<char>(payload[i] ^ (*mask)[i % 4]);
  return out;
}

std::string closePayload(std::uint16_t code, std::string_view reason) {
  std::string out;
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xff);
  return out += reason;
}

Result<std::optional<Frame>> MessageAssembler::add(Frame frame) {
  // Returns before the partial message is touched, so a ping between two fragments does not
  // disturb them.
  if (isControl(frame.opcode)) {
    if (frame.opcode == Opcode::kClose && frame.payload.size() == 1) {
      return refuse(kCloseProtocolError, "close payload of one byte");
    }
    return std::optional<Frame>(std::move(frame));
  }
  if (frame.opcode == Opcode::kContinuation) {
    if (!partialOpcode_) return refuse(kCloseProtocolError, "continuation without a message");
  } else {
    if (partialOpcode_) return refuse(kCloseProtocolError, "new message inside a fragmented one");
    // Continuation frames do not repeat the type, so the first fragment's opcode is kept for the
    // joined message.
    partialOpcode_ = frame.opcode;
  }
  // decodeFrame limits single frames only; this limits their sum.
  if (partial_.size() + frame.payload.size() > kMaxMessageBytes) {
    return refuse(kCloseTooBig, "message too large");
  }
  partial_ += frame.payload;
  if (!frame.fin) return std::optional<Frame>();
  Frame message{true, *partialOpcode_, std::move(partial_)};
  // A moved-from string has unspecified contents, hence the explicit clear. The reset comes before
  // the UTF-8 check, so refused text leaves no partial message behind.
  partial_.clear();
  partialOpcode_.reset();
  if (message.opcode == Opcode::kText && !isValidUtf8(message.payload)) {
    return refuse(kCloseInvalidText, "text is not UTF-8");
  }
  return std::optional<Frame>(std::move(message));
}

std::uint16_t closeAnswerCode(std::string_view payload) {
  if (payload.size() < 2) return kCloseNormal;
  const auto code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                               static_cast<std::uint8_t>(payload[1]));
  const bool sendable = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
                        (code >= 3000 && code <= 4999);
  return sendable ? kCloseNormal : kCloseProtocolError;
}

}  // namespace velisk::host
