// The loopback server of `velisk serve`: HTTP/1.1 for the embedded interface
// files and a WebSocket at /ws carrying the protocol to the core thread.
// It listens on 127.0.0.1 only and refuses (403) any request without the
// per-launch token, with a Host other than 127.0.0.1:<port>, or with a foreign
// Origin (a WebSocket upgrade must carry the server's own). No part of a
// request ever names a file: assets come from the embedded table only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/status.h"
#include "host/assets.h"
#include "host/event_loop.h"
#include "host/peers.h"
#include "host/protocol.h"

namespace velisk::host {

// 16 random bytes from the system, as 32 lowercase hexadecimal digits.
Result<std::string> randomToken();

struct ServerOptions {
  std::uint16_t port = 0;  // 0: the system chooses
  std::string token;       // required: the per-launch token (see randomToken)
  // More connections let in at once (their head read and checked) are
  // answered 503 and closed.
  std::size_t maxConnections = 64;
  // The whole request head must arrive within this; the connection ends otherwise.
  std::chrono::milliseconds headDeadline{5000};
  // A peer that leaves more than this of answers and events unread loses its connection.
  std::size_t maxQueuedBytes = 64 * 1024 * 1024;
};

// A running server. Owns its listening and connection threads; the caller
// owns the core loop, the dispatcher and the asset table, which must outlive
// it. Its methods may be called from any thread but its own.
//
// Threads: one accepts connections; each connection has one, which reads,
// answers HTTP itself and posts each WebSocket text message to the core loop,
// where the dispatcher answers it and the answer is sent back.
class Server {
 public:
  // Listens and starts serving. Each WebSocket becomes one of `peers` (on
  // the core thread) while it is open, so the core's events reach it; without
  // `peers` a page only gets answers. Errors: kInvalidArgument without a
  // token, kIOError when the port cannot be bound.
  static Result<std::unique_ptr<Server>> start(ServerOptions options, EventLoop* core,
                                               const Dispatcher* dispatcher,
                                               std::span<const EmbeddedAsset> assets,
                                               Peers* peers = nullptr);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();  // stops

  // Closes the listening socket, sends a close (1001) on every WebSocket,
  // ends every connection and joins the threads. Later calls do nothing.
  void stop();

  std::uint16_t port() const;
  const std::string& token() const;
  // "http://127.0.0.1:PORT/?token=TOKEN": the page to open.
  std::string address() const;

  class Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velisk::host
