// Test helpers for talking to a running server over raw sockets: a client
// that reads heads and WebSocket frames, and the upgrade request.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "websocket.h"

namespace velisk::host {

inline constexpr std::array<std::uint8_t, 4> kMask = {1, 2, 3, 4};
inline constexpr std::string_view kToken = "00112233445566778899aabbccddeeff";
inline constexpr std::string_view kKey = "dGhlIHNhbXBsZSBub25jZQ==";

// A client socket. Reads give up after a while so that a broken server fails
// the test instead of hanging it.
class Client {
 public:
  explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    timeval timeout{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  void send(std::string_view bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }

  // Everything until the server closes.
  std::string readAll() {
    std::string out;
    while (readSome(out)) {
    }
    return out;
  }
  // The response head (and whatever came with it).
  std::string readHead() {
    while (buffer_.find("\r\n\r\n") == std::string::npos && readSome(buffer_)) {
    }
    std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) return std::exchange(buffer_, "");
    std::string head = buffer_.substr(0, end + 4);
    buffer_.erase(0, end + 4);
    return head;
  }
  // The next frame from the server; std::nullopt when the stream ends first.
  std::optional<Frame> readFrame() {
    for (;;) {
      Result<std::optional<DecodedFrame>> decoded = decodeFrame(buffer_, /*fromClient=*/false);
      if (!decoded) return std::nullopt;
      if (*decoded) {
        buffer_.erase(0, (*decoded)->frameBytes);
        return (*decoded)->frame;
      }
      if (!readSome(buffer_)) return std::nullopt;
    }
  }

 private:
  bool readSome(std::string& into) {
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    into.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

// The headers of a WebSocket upgrade to the server at `port`, with `origin`
// when not empty.
inline std::string upgradeHeaders(std::uint16_t port, const std::string& origin) {
  return "Host: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n" +
         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + std::string(kKey) + "\r\n" +
         (origin.empty() ? "" : "Origin: " + origin + "\r\n");
}

// A whole upgrade request from the server's own origin.
inline std::string upgradeRequest(std::uint16_t port, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\n" +
         upgradeHeaders(port, "http://127.0.0.1:" + std::to_string(port)) + "\r\n";
}

}  // namespace velisk::host
