// The server against clients that misbehave: sockets that never send their
// head or trickle it, a reader that never reads, and close frames with codes
// that must not be echoed. Each case starts its own server on loopback.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/server.h"
#include "server_test_util.h"

namespace velisk::host {
namespace {

class HostileClientTest : public ::testing::Test {
 protected:
  void start(ServerOptions options) {
    options.token = std::string(kToken);
    dispatcher_.add("big", [this](const Json&) -> Result<Json> {
      ++bigAnswers_;
      return Json(std::string(65536, 'x'));
    });
    dispatcher_.add("hello", [](const Json&) -> Result<Json> { return Json("hi"); });
    Result<std::unique_ptr<Server>> started =
        Server::start(std::move(options), &core_, &dispatcher_, {});  // no pages: 404s
    ASSERT_TRUE(started) << started.status().toString();
    server_ = std::move(*started);
  }
  void TearDown() override {
    if (server_) server_->stop();
    core_.stop();
  }
  std::uint16_t port() const { return server_->port(); }
  std::string pageRequest() const {
    return "GET /?token=" + std::string(kToken) +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n\r\n";
  }
  std::unique_ptr<Client> openSocket() {
    auto client = std::make_unique<Client>(port());
    client->send(upgradeRequest(port(), "/ws?token=" + std::string(kToken)));
    EXPECT_EQ(client->readHead().substr(0, 12), "HTTP/1.1 101");
    return client;
  }

  EventLoop core_;
  Dispatcher dispatcher_;
  std::unique_ptr<Server> server_;
  std::atomic<int> bigAnswers_{0};
};

TEST_F(HostileClientTest, IdleSocketsWithoutATokenNeverLockThePageOut) {
  start({});
  // More idle sockets than there are places: none of them ever sends a byte.
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 80; ++i) idle.push_back(std::make_unique<Client>(port()));
  Client page(port());
  page.send(pageRequest());
  // Let in and answered (the table holds no page here), not turned away with 503.
  EXPECT_EQ(page.readAll().substr(0, 12), "HTTP/1.1 404");
}

TEST_F(HostileClientTest, AHeadTricklingInPastItsDeadlineIsCut) {
  ServerOptions options;
  options.headDeadline = std::chrono::milliseconds(300);
  start(options);
  Client slow(port());
  slow.send("GET /?token=" + std::string(kToken) + " HTTP/1.1\r\n");
  // One header line every 100 ms: each read is quick, the whole head is not.
  bool cut = false;
  for (int line = 0; line < 40 && !cut; ++line) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string header = "X-Slow: " + std::to_string(line) + "\r\n";
    if (::send(slow.fd(), header.data(), header.size(), MSG_NOSIGNAL) < 0) cut = true;
    pollfd readable{slow.fd(), POLLIN, 0};
    char byte;
    if (::poll(&readable, 1, 0) == 1 && ::recv(slow.fd(), &byte, 1, 0) <= 0) cut = true;
  }
  EXPECT_TRUE(cut) << "a head sent over 4 seconds was still being read";
}

TEST_F(HostileClientTest, APeerThatNeverReadsLosesItsConnection) {
  ServerOptions options;
  options.maxQueuedBytes = 1024 * 1024;
  start(options);
  std::unique_ptr<Client> client = openSocket();
  // 400 answers of 64 KiB each: far more than the socket buffers and the queue hold.
  constexpr int kAsked = 400;
  for (int id = 0; id < kAsked; ++id) {
    client->send(encodeFrame(Opcode::kText, R"({"id":)" + std::to_string(id) + R"(,"m":"big"})",
                             true, kMask));
  }
  // Until the core has made every answer it will make (all of them, or those
  // before the connection ended), while the client reads nothing.
  for (int i = 0, made = -1; i < 100 && made != bigAnswers_; ++i) {
    made = bigAnswers_;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int answers = 0;
  while (std::optional<Frame> frame = client->readFrame()) {
    if (frame->opcode == Opcode::kText) ++answers;
  }
  EXPECT_LT(answers, kAsked);
  // The server still serves others.
  std::unique_ptr<Client> next = openSocket();
  next->send(encodeFrame(Opcode::kText, R"({"id":1,"m":"hello"})", true, kMask));
  std::optional<Frame> hello = next->readFrame();
  ASSERT_TRUE(hello);
  EXPECT_EQ(Json::parse(hello->payload)["r"], "hi");
}

TEST_F(HostileClientTest, ACloseIsAnsweredWithoutEchoingReservedCodes) {
  start({});
  struct Case {
    std::uint16_t sent;
    std::uint16_t answered;
  };
  const Case kCases[] = {{1000, 1000}, {1001, 1000}, {4000, 1000}, {1005, 1002}, {1006, 1002},
                         {1015, 1002}, {1004, 1002}, {999, 1002},  {5000, 1002}};
  for (const Case& c : kCases) {
    std::unique_ptr<Client> client = openSocket();
    client->send(encodeFrame(Opcode::kClose, closePayload(c.sent, ""), true, kMask));
    std::optional<Frame> close = client->readFrame();
    ASSERT_TRUE(close) << c.sent;
    EXPECT_EQ(close->opcode, Opcode::kClose);
    EXPECT_EQ(close->payload, closePayload(c.answered, "")) << c.sent;
  }
}

}  // namespace
}  // namespace velisk::host
