// `velisk serve` as a process: each stop signal closes the box as the
// window's close does; a save that the system refuses (a file size limit, a
// folder gone) neither ends the process nor passes in silence.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "host/protocol.h"
#include "server_test_util.h"

namespace velisk::host {
namespace {

namespace fs = std::filesystem;

// One `velisk serve` on a data folder, its address read from its first line.
class Served {
 public:
  // Starts the server in a child process and waits for its address line. When a step fails, port_
  // stays 0, which is what the tests check before going on.
  explicit Served(const fs::path& data, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      // An ignored signal stays ignored across exec. With SIGHUP ignored the server would not wait
      // for it, and an inherited SIGXFSZ setting would hide how the server itself deals with that
      // signal.
      for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ}) ::signal(signal, SIG_DFL);
      if (fileSizeLimit) {
        // Set between fork and exec, so the limit binds the server and not the test.
        rlimit limit{*fileSizeLimit, *fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execl(VELISK_EXECUTABLE, "velisk", "serve", "--data-dir", data.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // With the parent's write ends closed, reading meets the end of the stream once the server has
    // exited.
    out_ = out[0];
    err_ = err[0];
    std::string line = readLine();
    std::size_t port = line.find("127.0.0.1:"), token = line.find("token=");
    if (port == std::string::npos || token == std::string::npos) return;
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(port + 10)));
    token_ = line.substr(token + 6);
  }
  ~Served() {
    // Once the child is reaped its number may belong to another process, so exited_ keeps the kill
    // from reaching that one.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  std::uint16_t port() const { return port_; }

  std::unique_ptr<Client> openSocket() {
    auto client = std::make_unique<Client>(port_);
    client->send(upgradeRequest(port_, "/ws?token=" + token_));
    EXPECT_EQ(client->readHead().substr(0, 12), "HTTP/1.1 101");
    return client;
  }

  // Sends `signal` and waits for the process to end: its wait status, or
  // std::nullopt when it did not end within a while.
  std::optional<int> stop(int signal) {
    ::kill(pid_, signal);
    // 300 rounds of 100 ms: about 30 seconds.
    for (int i = 0; i < 300; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }
  // With WNOHANG, waitpid gives 0 as long as the child still runs.
  bool alive() { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  // What it wrote on standard error (once it ended).
  std::string errors() {
    // Reads to the end of the stream, so it would block while the server runs. It also empties the
    // pipe: a second call finds nothing.
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(err_, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    return text;
  }

 private:
  std::string readLine() {
    std::string line;
    char c;
    // Waits up to 10 seconds for each byte. A timeout or the end of the stream returns what came
    // so far, without the address the constructor looks for.
    pollfd readable{out_, POLLIN, 0};
    while (::poll(&readable, 1, 10000) == 1 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int out_ = -1, err_ = -1;
  std::uint16_t port_ = 0;
  std::string token_;
};

// The answer to one request (events before it are skipped).
Json ask(Client& client, const std::string& method, const Json& params = Json::object()) {
  // Shared by all clients of this test process, so no two requests carry the same id.
  static int nextId = 1;
  int id = nextId++;
  client.send(encodeFrame(Opcode::kText, Json{{"id", id}, {"m", method}, {"p", params}}.dump(),
                          true, kMask));
  while (std::optional<Frame> frame = client.readFrame()) {
    // Parsing without exceptions: a payload that is not JSON gives a value that is no object, and
    // is skipped.
    Json message = Json::parse(frame->payload, nullptr, false);
    if (message.is_object() && message.value("id", Json()) == id) return message;
  }
  return Json();
}

// The id of the box's first scene.
std::string firstDoc(Client& client) {
  // Kept in a variable because the loop below walks references into it.
  Json full = ask(client, "project.full");
  for (const auto& [id, node] : full["r"]["project"]["nodes"].items()) {
    if (node["kind"] == "doc") return id;
  }
  return "";
}

// Reads the text through a new server process, so it can come only from what was stored. The
// server that wrote it must have ended before.
std::string textOf(const fs::path& data, const std::string& doc) {
  Served again(data);
  std::unique_ptr<Client> client = again.openSocket();
  std::string text = ask(*client, "text.get", {{"doc", doc}})["r"].value("content", "");
  again.stop(SIGTERM);
  return text;
}

class ServeSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = fs::temp_directory_path() / ("velisk-signals-" + std::to_string(::getpid()));
    // A process number can come round again, so a folder left by an earlier run is cleared first.
    fs::remove_all(data_);
    fs::create_directories(data_);
  }
  void TearDown() override { fs::remove_all(data_); }
  fs::path data_;
};

TEST_F(ServeSignalsTest, EachStopSignalSavesTheLastEditAndExitsZero) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    fs::remove_all(data_);
    std::string doc, typed = std::string("typed just before ") + ::strsignal(signal);
    {
      // The block ends this server before textOf starts another on the same folder.
      Served served(data_);
      ASSERT_NE(served.port(), 0);
      std::unique_ptr<Client> client = served.openSocket();
      doc = firstDoc(*client);
      ASSERT_FALSE(doc.empty());
      // Still inside the flush delay when the signal comes.
      ASSERT_TRUE(
          ask(*client, "project.setContent", {{"id", doc}, {"content", typed}}).contains("r"));
      std::optional<int> status = served.stop(signal);
      ASSERT_TRUE(status);
      ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
      EXPECT_EQ(WEXITSTATUS(*status), 0) << served.errors();
    }
    EXPECT_EQ(textOf(data_, doc), typed);
  }
}

TEST_F(ServeSignalsTest, FailingSavesAreSaidAndTheChangesKeptForTheNextStart) {
  std::string doc, typed = "written while the box folder was gone";
  {
    Served served(data_);
    std::unique_ptr<Client> client = served.openSocket();
    // Asked for while the box's folder is still in place.
    doc = firstDoc(*client);
    ASSERT_FALSE(doc.empty());
    // The box's folder replaced by a file: every save fails from now on.
    fs::rename(data_ / "tavlo", data_ / "tavlo.aside");
    { std::ofstream(data_ / "tavlo") << "not a folder"; }
    // The edit is accepted although it cannot be saved; the failure shows only in the exit status
    // and on standard error.
    ASSERT_TRUE(
        ask(*client, "project.setContent", {{"id", doc}, {"content", typed}}).contains("r"));
    std::optional<int> status = served.stop(SIGTERM);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(served.errors().find("could not be saved"), std::string::npos);
  }
  // The real folder goes back so that the next start can open the box, and the text typed in its
  // absence must be there.
  fs::remove(data_ / "tavlo");
  fs::rename(data_ / "tavlo.aside", data_ / "tavlo");
  EXPECT_EQ(textOf(data_, doc), typed);
}

TEST_F(ServeSignalsTest, AFileSizeLimitFailsTheSaveWithoutEndingTheProcess) {
  // 65536 bytes: enough for the server to start on an empty folder, too little for the text below.
  Served served(data_, rlim_t{64} * 1024);
  ASSERT_NE(served.port(), 0);
  std::unique_ptr<Client> client = served.openSocket();
  std::string doc = firstDoc(*client);
  ASSERT_FALSE(doc.empty());
  // A save larger than the limit (letters that do not compress).
  std::string letters;
  // A fixed seed gives the same letters on each run. The first step makes x 1103527590, whose
  // upper half is 16838; modulo 26 that is 16, so “q”. Evenly spread letters need about 4.7 bits
  // each, so 200000 of them stay near 117000 bytes even when packed, well above the limit.
  for (std::uint32_t x = 1; letters.size() < 200000;) {
    x = x * 1103515245 + 12345;
    letters += static_cast<char>('a' + (x >> 16) % 26);
  }
  ASSERT_TRUE(
      ask(*client, "project.setContent", {{"id", doc}, {"content", letters}}).contains("r"));
  std::string state;
  // The save runs some time after the edit is answered, so its state is asked for up to 50 times,
  // 50 ms apart.
  for (int i = 0; i < 50 && state != "error"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state = ask(*client, "save.status")["r"].value("state", "");
  }
  EXPECT_EQ(state, "error");
  // By default SIGXFSZ ends a process that writes past the limit, so this has to be checked before
  // the stop signal is sent.
  ASSERT_TRUE(served.alive());
  std::optional<int> status = served.stop(SIGTERM);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_NE(served.errors().find("could not be saved"), std::string::npos);
}

}  // namespace
}  // namespace velisk::host
