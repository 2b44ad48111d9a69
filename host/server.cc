// The loopback HTTP + WebSocket server: sockets, threads and the routing of a
// request to a page, an asset or the protocol channel.
#include "host/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "access.h"
#include "host/text_codec.h"
#include "http.h"
#include "websocket.h"

namespace velisk::host {
namespace {

// How long a send may wait for a peer that stopped reading.
constexpr int kSendTimeoutSeconds = 10;
// Connections still sending their request head, at most; a new one beyond
// this ends the oldest, so idle sockets never keep the page's own out.
constexpr std::size_t kMaxWaitingHeads = 32;

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool headerHasToken(const HttpRequest& request, std::string_view name, std::string_view token) {
  auto value = request.header(name);
  return value && lowerCase(*value).find(token) != std::string::npos;
}

// One accepted socket. The descriptor is closed only when the last holder lets
// go, so an answer sent by the core after the connection ended cannot reach
// another socket that took the same number.
class Connection {
 public:
  Connection(int fd, std::size_t maxQueuedBytes) : fd_(fd), maxQueuedBytes_(maxQueuedBytes) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { ::close(fd_); }

  int fd() const { return fd_; }

  // Sends all of `bytes`; false when the peer is gone or stopped reading.
  bool send(std::string_view bytes) {
    std::lock_guard lock(sendMutex_);
    return sendLocked(bytes);
  }
  // Sends a WebSocket frame unless a close went out before it.
  bool sendFrame(std::string_view frame) {
    std::lock_guard lock(sendMutex_);
    return !closeSent_ && sendLocked(frame);
  }
  // Sends a close frame once; no frame follows it.
  void sendClose(std::uint16_t code, std::string_view reason) {
    std::lock_guard lock(sendMutex_);
    if (closeSent_) return;
    closeSent_ = true;
    sendLocked(encodeFrame(Opcode::kClose, closePayload(code, reason)));
  }
  // Sends the switch to WebSocket (`answer`); from then on `closeIfWebSocket`
  // sends a close.
  void switchToWebSocket(std::string_view answer) {
    std::lock_guard lock(sendMutex_);
    sendLocked(answer);
    isWebSocket_ = true;
  }
  void closeIfWebSocket(std::uint16_t code, std::string_view reason) {
    std::lock_guard lock(sendMutex_);
    if (!isWebSocket_ || closeSent_) return;
    closeSent_ = true;
    sendLocked(encodeFrame(Opcode::kClose, closePayload(code, reason)));
  }

  // Queues a text message for the writer thread and returns at once: the core
  // thread never waits for a slow reader. Dropped once a close was sent or
  // the outbox closed. A peer that lets more than the limit pile up behind
  // the message being sent is not reading: its connection ends, so its
  // answers cannot fill the memory. (One message alone may be larger.)
  void queueText(std::string_view text) {
    {
      std::lock_guard lock(outboxMutex_);
      if (outboxClosed_) return;
      std::string frame = encodeFrame(Opcode::kText, text);
      if (!outbox_.empty() && outboxBytes_ + frame.size() > maxQueuedBytes_) {
        outboxClosed_ = true;
        outbox_.clear();
        outboxBytes_ = 0;
        shutdown();
      } else {
        outboxBytes_ += frame.size();
        outbox_.push_back(std::move(frame));
      }
    }
    outboxReady_.notify_one();
  }
  // The writer thread: sends queued messages in order until `closeOutbox`.
  void writeQueued() {
    std::unique_lock lock(outboxMutex_);
    for (;;) {
      outboxReady_.wait(lock, [this] { return outboxClosed_ || !outbox_.empty(); });
      if (outboxClosed_) return;
      std::string frame = std::move(outbox_.front());
      outbox_.pop_front();
      outboxBytes_ -= frame.size();
      lock.unlock();
      // A peer that took nothing for the send timeout has stopped reading.
      if (!sendFrame(frame)) shutdown();
      lock.lock();
    }
  }
  // Ends the writer thread; what is still queued is dropped.
  void closeOutbox() {
    {
      std::lock_guard lock(outboxMutex_);
      outboxClosed_ = true;
      outbox_.clear();
      outboxBytes_ = 0;
    }
    outboxReady_.notify_all();
  }

  // Gives up a send to a peer that stopped reading after `seconds`.
  void setSendTimeout(int seconds) { setTimeout(SO_SNDTIMEO, seconds); }

  // Ends reading and writing; the reading thread sees the end of the stream.
  void shutdown() { ::shutdown(fd_, SHUT_RDWR); }
  // Ends writing once the last answer is out: the peer sees the end of the
  // stream. The descriptor itself is closed when the last holder lets go.
  void finish() { ::shutdown(fd_, SHUT_WR); }

 private:
  // REQUIRES: sendMutex_ held.
  bool sendLocked(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  void setTimeout(int option, int seconds) {
    timeval timeout{seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, option, &timeout, sizeof timeout);
  }

  int fd_;
  const std::size_t maxQueuedBytes_;
  std::mutex sendMutex_;
  bool isWebSocket_ = false;  // guarded by sendMutex_
  bool closeSent_ = false;    // guarded by sendMutex_
  std::mutex outboxMutex_;
  std::condition_variable outboxReady_;
  std::deque<std::string> outbox_;
  std::size_t outboxBytes_ = 0;  // guarded by outboxMutex_
  bool outboxClosed_ = false;
};

using Clock = std::chrono::steady_clock;

// Waits until `fd` has bytes to read or `deadline` passes; false then.
bool readableBy(int fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Reads more bytes into `buffer`; false at the end of the stream or an error.
bool readMore(int fd, std::string& buffer) {
  char chunk[16384];
  for (;;) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

std::string plainResponse(int status, std::string_view reason) {
  return httpResponse(status, reason,
                      {{"Content-Type", "text/plain; charset=utf-8"}, {"Connection", "close"}},
                      std::string(reason) + "\n");
}

}  // namespace

class Server::Impl {
 public:
  Impl(ServerOptions options, EventLoop* core, const Dispatcher* dispatcher,
       std::span<const EmbeddedAsset> assets, Peers* peers)
      : options_(std::move(options)),
        core_(core),
        dispatcher_(dispatcher),
        peers_(peers),
        assets_(assets) {}

  ~Impl() { stop(); }

  Status listen() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
      return Status::ioError(std::string("cannot open a socket: ") + std::strerror(errno));
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options_.port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0) {
      return Status::ioError("cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " +
                             std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    policy_ = {options_.token, port_};
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) return Status::ioError("cannot open a pipe");
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return Status::ok();
  }

  void stop() {
    std::lock_guard stopLock(stopMutex_);
    if (stopped_) return;
    stopped_ = true;
    if (wakeFds_[1] >= 0) {
      char byte = 0;
      [[maybe_unused]] ssize_t n = ::write(wakeFds_[1], &byte, 1);
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    std::list<Worker> workers;
    {
      std::lock_guard lock(workersMutex_);
      workers.swap(workers_);
    }
    for (Worker& worker : workers) {
      worker.connection->closeIfWebSocket(1001, "server stopping");
      worker.connection->shutdown();
    }
    for (Worker& worker : workers) worker.thread.join();
    for (int fd : {listenFd_, wakeFds_[0], wakeFds_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }

  std::uint16_t port_ = 0;
  ServerOptions options_;

 private:
  // Where a connection stands: sending its head, let in (token, Host and
  // Origin checked, a place taken), or ended.
  struct Standing {
    std::atomic<bool> admitted{false};
    std::atomic<bool> done{false};
    bool dropped = false;  // ended for a newer head; guarded by workersMutex_
  };
  struct Worker {
    std::shared_ptr<Connection> connection;
    std::thread thread;
    std::shared_ptr<Standing> standing;
  };

  void acceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Answers and events are small messages sent one after another: send
      // each at once rather than waiting for the peer's acknowledgement.
      int noDelay = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
      auto connection = std::make_shared<Connection>(fd, options_.maxQueuedBytes);
      connection->setSendTimeout(kSendTimeoutSeconds);
      auto standing = std::make_shared<Standing>();
      std::lock_guard lock(workersMutex_);
      reapFinished();
      dropOldestHeadIfFull();
      workers_.push_back({connection, std::thread([this, connection, standing] {
                            serveConnection(connection, *standing);
                            connection->finish();
                            standing->done = true;
                          }),
                          standing});
    }
  }

  // Ends the oldest connection still sending its head when kMaxWaitingHeads
  // are. REQUIRES: workersMutex_ held.
  void dropOldestHeadIfFull() {
    std::size_t waiting = 0;
    Worker* oldest = nullptr;
    for (Worker& worker : workers_) {
      const Standing& standing = *worker.standing;
      if (standing.admitted || standing.done || standing.dropped) continue;
      if (!oldest) oldest = &worker;
      ++waiting;
    }
    if (waiting < kMaxWaitingHeads || !oldest) return;
    oldest->standing->dropped = true;
    oldest->connection->shutdown();
  }

  // Takes one of the places of connections let in; false when all are taken.
  bool admit(Standing& standing) {
    std::lock_guard lock(workersMutex_);
    std::size_t admitted = 0;
    for (const Worker& worker : workers_) {
      if (worker.standing->admitted && !worker.standing->done) ++admitted;
    }
    if (admitted >= options_.maxConnections) return false;
    standing.admitted = true;
    return true;
  }

  // Joins the threads of ended connections. REQUIRES: workersMutex_ held.
  void reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->standing->done) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void serveConnection(const std::shared_ptr<Connection>& connection, Standing& standing) {
    // The whole head must come before one deadline, however slowly it trickles.
    const Clock::time_point deadline = Clock::now() + options_.headDeadline;
    std::string buffer;
    std::optional<ParsedHead> head;
    while (!head) {
      Result<std::optional<ParsedHead>> parsed = parseRequestHead(buffer);
      if (!parsed) {
        connection->send(plainResponse(400, "Bad Request"));
        return;
      }
      head = std::move(*parsed);
      if (head) break;
      if (!readableBy(connection->fd(), deadline) || !readMore(connection->fd(), buffer)) return;
    }
    buffer.erase(0, head->headBytes);
    const HttpRequest& request = head->request;
    const bool isUpgrade = headerHasToken(request, "upgrade", "websocket");
    if (checkAccess(request, policy_, isUpgrade) != AccessVerdict::kAllowed) {
      connection->send(plainResponse(403, "Forbidden"));
      return;
    }
    if (!admit(standing)) {
      connection->send(plainResponse(503, "Service Unavailable"));
      return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
      connection->send(plainResponse(405, "Method Not Allowed"));
      return;
    }
    if (request.path == "/ws") {
      serveWebSocket(connection, request, std::move(buffer));
      return;
    }
    connection->send(assetResponse(request));
  }

  std::string assetResponse(const HttpRequest& request) const {
    const std::string path = request.path == "/" ? "/index.html" : request.path;
    const EmbeddedAsset* asset = findAsset(assets_, path);
    if (!asset) return plainResponse(404, "Not Found");
    Result<std::string> bytes = decompressAsset(*asset);
    if (!bytes) return plainResponse(500, "Internal Server Error");
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", std::string(asset->contentType)},
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        // Scripts only from the page's own files; 'wasm-unsafe-eval' lets
        // them compile the editor rules' WebAssembly (still no eval), which
        // the module reads from a data: address inlined in the script.
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
         "connect-src 'self' data: ws://127.0.0.1:" +
             std::to_string(port_) + "; frame-ancestors 'none'"},
        {"Connection", "close"},
    };
    // The page's own requests (scripts, styles, the socket) carry the token as a cookie.
    if (queryValue(request.query, "token")) {
      headers.emplace_back("Set-Cookie", tokenCookieName(port_) + "=" + options_.token +
                                             "; Path=/; HttpOnly; SameSite=Strict");
    }
    std::string response = httpResponse(200, "OK", headers, *bytes);
    if (request.method == "HEAD") response.resize(response.size() - bytes->size());
    return response;
  }

  void serveWebSocket(const std::shared_ptr<Connection>& connection, const HttpRequest& request,
                      std::string buffer) {
    auto key = request.header("sec-websocket-key");
    Result<std::string> keyBytes =
        key ? decodeBase64(*key) : Result<std::string>(Status::notFound("key"));
    if (!headerHasToken(request, "connection", "upgrade") ||
        request.header("sec-websocket-version") != std::optional<std::string_view>("13") ||
        !keyBytes || keyBytes->size() != 16) {
      connection->send(httpResponse(
          400, "Bad Request", {{"Sec-WebSocket-Version", "13"}, {"Connection", "close"}}, ""));
      return;
    }
    connection->switchToWebSocket(httpResponse(101, "Switching Protocols",
                                               {{"Upgrade", "websocket"},
                                                {"Connection", "Upgrade"},
                                                {"Sec-WebSocket-Accept", webSocketAccept(*key)}},
                                               ""));
    std::thread writer([&connection] { connection->writeQueued(); });
    PeerId peer = Peers::newPeerId();
    if (peers_) {
      core_->post([peers = peers_, peer, connection] {
        peers->add(peer, [connection](const std::string& text) { connection->queueText(text); });
      });
    }
    readMessages(connection, std::move(buffer), peer);
    if (peers_) core_->post([peers = peers_, peer] { peers->remove(peer); });
    connection->closeOutbox();
    connection->finish();  // a send blocked on a peer that stopped reading gives up
    writer.join();
  }

  // Reads frames until the socket ends or a close is exchanged; text messages
  // go to the core, whose answers come back through the writer thread.
  void readMessages(const std::shared_ptr<Connection>& connection, std::string buffer,
                    PeerId peer) {
    MessageAssembler assembler;
    for (;;) {
      Result<std::optional<DecodedFrame>> decoded = decodeFrame(buffer, /*fromClient=*/true);
      if (!decoded) return refuse(*connection, decoded.status());
      if (!*decoded) {
        if (!readMore(connection->fd(), buffer)) return;
        continue;
      }
      buffer.erase(0, (*decoded)->frameBytes);
      Result<std::optional<Frame>> message = assembler.add(std::move((*decoded)->frame));
      if (!message) return refuse(*connection, message.status());
      if (!*message) continue;
      Frame& frame = **message;
      switch (frame.opcode) {
        case Opcode::kText:
          if (!postToCore(connection, std::move(frame.payload), peer)) {
            connection->sendClose(1001, "core stopping");
            return;
          }
          break;
        case Opcode::kBinary:
          connection->sendClose(kCloseUnsupportedData, "text messages only");
          return;
        case Opcode::kPing:
          connection->sendFrame(encodeFrame(Opcode::kPong, frame.payload));
          break;
        case Opcode::kClose:
          connection->sendClose(closeAnswerCode(frame.payload), "");
          return;
        default:  // pong: nothing to do
          break;
      }
    }
  }

  void refuse(Connection& connection, const Status& status) {
    FrameError error = frameErrorOf(status);
    connection.sendClose(error.closeCode, error.reason);
  }

  bool postToCore(const std::shared_ptr<Connection>& connection, std::string text, PeerId peer) {
    const Dispatcher* dispatcher = dispatcher_;
    return core_->post([connection, dispatcher, peer, text = std::move(text)] {
      connection->queueText(dispatcher->handle(text, peer));
    });
  }

  EventLoop* core_;
  const Dispatcher* dispatcher_;
  Peers* peers_ = nullptr;
  std::span<const EmbeddedAsset> assets_;
  AccessPolicy policy_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::thread acceptThread_;
  std::mutex workersMutex_;
  std::list<Worker> workers_;
  std::mutex stopMutex_;
  bool stopped_ = false;
};

Result<std::string> randomToken() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::ioError(std::string("no random bytes: ") + std::strerror(errno));
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

Result<std::unique_ptr<Server>> Server::start(ServerOptions options, EventLoop* core,
                                              const Dispatcher* dispatcher,
                                              std::span<const EmbeddedAsset> assets, Peers* peers) {
  if (options.token.empty()) return Status::invalidArgument("server needs a token");
  auto impl = std::make_unique<Impl>(std::move(options), core, dispatcher, assets, peers);
  VELISK_RETURN_IF_ERROR(impl->listen());
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() { stop(); }
void Server::stop() { impl_->stop(); }
std::uint16_t Server::port() const { return impl_->port_; }
const std::string& Server::token() const { return impl_->options_.token; }
std::string Server::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port_) + "/?token=" + impl_->options_.token;
}

}  // namespace velisk::host
