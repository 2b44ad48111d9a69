// The loopback server end to end: started on a port the system chooses, it
// serves the embedded page, answers the protocol over a WebSocket, and refuses
// requests without the token, Host or Origin it expects.
#include "host/server.h"

#include <gtest/gtest.h>

#include "host/core_methods.h"
#include "host/version.h"
#include "server_test_util.h"
#include "websocket.h"

namespace velisk::host {
namespace {

// Drives a running server through client sockets and judges it by the bytes that come back. The
// fixture starts one server per test with a token the tests know; get() sends one plain request
// and reads until the connection ends, while openSocket() upgrades first and leaves a client ready
// to exchange frames. The limit and start-up tests build their own servers, because they need
// other options. Each read waits at most ten seconds, so a missing answer shows up as a short
// response or an absent frame.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addCoreMethods(dispatcher_, nullptr);  // kv.* is not called here
    // Methods are registered before this point, so no request can meet a half-filled dispatcher.
    // Port 0 asks the system for a free port.
    Result<std::unique_ptr<Server>> started =
        Server::start({0, std::string(kToken)}, &core_, &dispatcher_, embeddedAssets());
    ASSERT_TRUE(started) << started.status().toString();
    server_ = std::move(*started);
    host_ = "127.0.0.1:" + std::to_string(server_->port());
  }
  // Also runs when SetUp failed its assertion, and server_ is null then. The server stops before
  // the loop it was given.
  void TearDown() override {
    if (server_) server_->stop();
    core_.stop();
  }

  // `headers` must end each of its lines with CRLF; the blank line that ends the head is added
  // here.
  std::string get(const std::string& target, const std::string& headers) {
    Client client(server_->port());
    EXPECT_TRUE(client.connected());
    client.send("GET " + target + " HTTP/1.1\r\n" + headers + "\r\n");
    return client.readAll();
  }
  std::string upgradeHeaders(const std::string& origin) const {
    // The qualified name is needed: inside the class, plain upgradeHeaders finds this one-argument
    // member and hides the free function.
    return velisk::host::upgradeHeaders(server_->port(), origin);
  }
  // A client whose handshake succeeded.
  std::unique_ptr<Client> openSocket() {
    auto client = std::make_unique<Client>(server_->port());
    client->send(upgradeRequest(server_->port(), "/ws?token=" + std::string(kToken)));
    std::string head = client->readHead();
    EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 101") << head;
    // The accept value is computed from the key the client sent, and kKey is fixed, so the
    // expected text is fixed too.
    EXPECT_NE(head.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
              std::string::npos)
        << head;
    return client;
  }

  // Members are destroyed in reverse order, so server_ goes before the loop and dispatcher whose
  // addresses it was started with.
  EventLoop core_;
  Dispatcher dispatcher_;
  std::unique_ptr<Server> server_;
  std::string host_;
};

// Without a CRLF, find gives npos and the whole response is returned; an empty response gives an
// empty line.
std::string statusLine(const std::string& response) {
  return response.substr(0, response.find("\r\n"));
}

TEST_F(ServerTest, AddressCarriesPortAndToken) {
  EXPECT_NE(server_->port(), 0);
  EXPECT_EQ(server_->address(), "http://" + host_ + "/?token=" + std::string(kToken));
}

TEST_F(ServerTest, ServesThePageAndSetsTheTokenCookie) {
  std::string page = get("/?token=" + std::string(kToken), "Host: " + host_ + "\r\n");
  EXPECT_EQ(statusLine(page), "HTTP/1.1 200 OK");
  EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(page.find("<title>Velisk</title>"), std::string::npos);
  const std::string cookie =
      "velisk_token_" + std::to_string(server_->port()) + "=" + std::string(kToken);
  EXPECT_NE(page.find("Set-Cookie: " + cookie + ";"), std::string::npos);

  // No token in the target here: the cookie alone must let the request in.
  std::string script = get("/assets/main.js", "Host: " + host_ + "\r\nCookie: " + cookie + "\r\n");
  EXPECT_EQ(statusLine(script), "HTTP/1.1 200 OK");
  EXPECT_NE(script.find("Content-Type: text/javascript; charset=utf-8\r\n"), std::string::npos);
}

TEST_F(ServerTest, RefusesOrMissesWhatItShould) {
  const std::string token = "?token=" + std::string(kToken);
  const std::string host = "Host: " + host_ + "\r\n";
  struct Case {
    const char* name;
    std::string target;
    std::string headers;
    std::string status;
  };
  // The 403 cases each spoil or omit one credential. The wrong token is 32 characters long like
  // the real one, so its length cannot give it away. The 404 cases carry a good token and Host, so
  // they get past those checks to the page lookup.
  const Case kCases[] = {
      {"no token", "/", host, "HTTP/1.1 403 Forbidden"},
      {"wrong token", "/?token=" + std::string(32, 'f'), host, "HTTP/1.1 403 Forbidden"},
      {"wrong host", "/" + token, "Host: localhost\r\n", "HTTP/1.1 403 Forbidden"},
      {"foreign origin", "/" + token, host + "Origin: http://evil.example\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"socket with wrong token", "/ws?token=" + std::string(32, 'f'),
       upgradeHeaders("http://" + host_), "HTTP/1.1 403 Forbidden"},
      {"socket without origin", "/ws" + token, upgradeHeaders(""), "HTTP/1.1 403 Forbidden"},
      {"socket from elsewhere", "/ws" + token, upgradeHeaders("http://evil.example"),
       "HTTP/1.1 403 Forbidden"},
      {"socket without upgrade", "/ws" + token, host, "HTTP/1.1 400 Bad Request"},
      {"not embedded", "/nope.html" + token, host, "HTTP/1.1 404 Not Found"},
      {"no file system behind", "/../../etc/passwd" + token, host, "HTTP/1.1 404 Not Found"},
      {"escaped climb", "/%2e%2e/%2e%2e/etc/passwd" + token, host, "HTTP/1.1 404 Not Found"},
  };
  for (const Case& c : kCases) EXPECT_EQ(statusLine(get(c.target, c.headers)), c.status) << c.name;

  // Unparsable input is answered with 400, although it carries no token.
  Client bad(server_->port());
  bad.send("NOT HTTP\r\n\r\n");
  EXPECT_EQ(statusLine(bad.readAll()), "HTTP/1.1 400 Bad Request");
}

TEST_F(ServerTest, SocketCarriesTheProtocol) {
  std::unique_ptr<Client> client = openSocket();
  client->send(encodeFrame(Opcode::kText, R"({"id":1,"m":"app.hello"})", true, kMask));
  std::optional<Frame> hello = client->readFrame();
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->opcode, Opcode::kText);
  EXPECT_EQ(Json::parse(hello->payload),
            (Json{{"id", 1}, {"r", {{"name", "Velisk"}, {"version", kVersion}}}}));

  // A request in two fragments with a ping between them: the pong comes first.
  client->send(encodeFrame(Opcode::kText, R"({"id":2,"m")", false, kMask));
  client->send(encodeFrame(Opcode::kPing, "are you there", true, kMask));
  // Joined, the fragments read {"id":2,"m":"no.such"}. The NotFound below shows that the ping did
  // not disturb the assembly, since a broken join would not parse as this request.
  client->send(encodeFrame(Opcode::kContinuation, R"(:"no.such"})", true, kMask));
  std::optional<Frame> pong = client->readFrame();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->opcode, Opcode::kPong);
  EXPECT_EQ(pong->payload, "are you there");
  std::optional<Frame> error = client->readFrame();
  ASSERT_TRUE(error);
  EXPECT_EQ(Json::parse(error->payload)["e"]["code"], "NotFound");

  client->send(encodeFrame(Opcode::kClose, closePayload(kCloseNormal, "bye"), true, kMask));
  std::optional<Frame> close = client->readFrame();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->opcode, Opcode::kClose);
  // The answer repeats the code but not the reason "bye".
  EXPECT_EQ(close->payload, closePayload(kCloseNormal, ""));
  EXPECT_FALSE(client->readFrame());  // then the stream ends
}

TEST_F(ServerTest, BadFramesCloseTheSocket) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint16_t code;
  };
  // The first case leaves out the mask, which clients must apply to every frame. The byte 0xff
  // never occurs in valid UTF-8.
  const Case kCases[] = {
      {"unmasked", encodeFrame(Opcode::kText, "{}"), kCloseProtocolError},
      {"binary", encodeFrame(Opcode::kBinary, "\x01", true, kMask), kCloseUnsupportedData},
      {"not UTF-8", encodeFrame(Opcode::kText, "\xff", true, kMask), kCloseInvalidText},
  };
  for (const Case& c : kCases) {
    std::unique_ptr<Client> client = openSocket();
    client->send(c.bytes);
    std::optional<Frame> close = client->readFrame();
    ASSERT_TRUE(close) << c.name;
    EXPECT_EQ(close->opcode, Opcode::kClose) << c.name;
    ASSERT_GE(close->payload.size(), 2u) << c.name;
    // A close payload is a two-byte code followed by optional reason text. Only the code is
    // compared, so the wording stays free.
    EXPECT_EQ(close->payload.substr(0, 2), closePayload(c.code, "").substr(0, 2)) << c.name;
  }
}

TEST_F(ServerTest, StopClosesOpenSockets) {
  std::unique_ptr<Client> client = openSocket();
  // TearDown calls stop() again, so a second stop has to be harmless.
  server_->stop();
  std::optional<Frame> close = client->readFrame();
  ASSERT_TRUE(close);
  // Code 1001 is sent as the bytes 0x03 0xE9.
  EXPECT_EQ(close->payload.substr(0, 2), closePayload(1001, "").substr(0, 2));
  EXPECT_FALSE(client->readFrame());
  EXPECT_FALSE(Client(server_->port()).connected());
}

TEST(ServerLimits, ConnectionsBeyondTheLimitAreTurnedAway) {
  EventLoop core;
  Dispatcher dispatcher;
  // The third option is the connection limit, 2 here.
  Result<std::unique_ptr<Server>> server =
      Server::start({0, std::string(kToken), 2}, &core, &dispatcher, embeddedAssets());
  ASSERT_TRUE(server);
  const std::uint16_t port = (*server)->port();
  // Two sockets that stay open (a WebSocket each) hold both places.
  std::vector<std::unique_ptr<Client>> held;
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<Client>(port));
    held.back()->send(upgradeRequest(port, "/ws?token=" + std::string(kToken)));
    EXPECT_EQ(held.back()->readHead().substr(0, 12), "HTTP/1.1 101");
  }
  // The extra client still gets an HTTP answer, not a refused connection.
  Client third(port);
  third.send("GET /?token=" + std::string(kToken) +
             " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
  EXPECT_EQ(third.readAll().substr(0, 12), "HTTP/1.1 503");
  held.clear();  // places come free once their sockets end
  std::string page;
  // The server notices the closed sockets in its own time, so early attempts may still get 503.
  // The loop ends at the first 200 or after 1000 tries.
  for (int attempt = 0; attempt < 1000 && page.substr(0, 12) != "HTTP/1.1 200"; ++attempt) {
    Client next(port);
    next.send("GET /?token=" + std::string(kToken) +
              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    page = next.readAll();
  }
  EXPECT_EQ(page.substr(0, 12), "HTTP/1.1 200");
  (*server)->stop();
  core.stop();
}

TEST(ServerStart, NeedsATokenAndAFreePort) {
  EventLoop core;
  Dispatcher dispatcher;
  EXPECT_FALSE(Server::start({0, ""}, &core, &dispatcher, embeddedAssets()));
  Result<std::unique_ptr<Server>> first =
      Server::start({0, "t"}, &core, &dispatcher, embeddedAssets());
  ASSERT_TRUE(first);
  // `first` is still alive and holds its port, so listening on it again must fail.
  Result<std::unique_ptr<Server>> second =
      Server::start({(*first)->port(), "t"}, &core, &dispatcher, embeddedAssets());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.status().code(), StatusCode::kIOError);
}

TEST(RandomToken, IsThirtyTwoHexDigitsAndFresh) {
  Result<std::string> a = randomToken(), b = randomToken();
  ASSERT_TRUE(a && b);
  // Two hex digits per byte: 32 digits carry 16 bytes.
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace velisk::host
