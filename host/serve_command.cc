// `velisk serve`: wires the core loop, the local storage, the protocol's
// methods and the loopback server, and waits for a signal to stop (SIGINT,
// SIGTERM or SIGHUP), then closes the box as the window's close does.
#include "host/serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <ostream>

#include "host/assets.h"
#include "host/core_session.h"
#include "host/event_loop.h"
#include "host/font_files.h"
#include "host/server.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

struct ServeArgs {
  // With 0 the system picks a free port when the server binds, and the printed address carries the
  // one it chose.
  std::uint16_t port = 0;
  std::optional<std::string> dataDir;
};

// On failure one line has gone to `err` and the caller adds the usage. A repeated option keeps its
// last value.
std::optional<ServeArgs> parseServeArgs(const std::vector<std::string>& args, std::ostream& err) {
  ServeArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Guards both `args[++i]` reads below against running past the end. The next word is taken as
    // the value whatever it is, so `--port --data-dir` reports "not a port: --data-dir".
    if ((arg == "--port" || arg == store::kDataFolderOption) && i + 1 == args.size()) {
      err << "velisk serve: " << arg << " needs a value\n";
      return std::nullopt;
    }
    if (arg == "--port") {
      const std::string& value = args[++i];
      unsigned port = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      // from_chars stops at the first non-digit and still succeeds: "80a" gives 80 with `end` at
      // the a, hence the comparison. The range is tested before the cast, which would turn 65536
      // into 0.
      if (ec != std::errc() || end != value.data() + value.size() || port > 65535) {
        err << "velisk serve: not a port: " << value << "\n";
        return std::nullopt;
      }
      parsed.port = static_cast<std::uint16_t>(port);
    } else if (arg == store::kDataFolderOption) {
      parsed.dataDir = args[++i];
    } else {
      err << "velisk serve: unknown option: " << arg << "\n";
      return std::nullopt;
    }
  }
  return parsed;
}

}  // namespace

int runServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<ServeArgs> parsed = parseServeArgs(args, err);
  if (!parsed) {
    err << "usage: velisk serve [--port N] [--data-dir DIR]\n";
    return 2;
  }
  Result<std::string> token = randomToken();
  if (!token) {
    err << "velisk serve: " << token.status().message() << "\n";
    return 1;
  }

  // Signals are taken by sigwait below, on this thread only: every thread
  // started from here on inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // The session ended: close as for the others, unless run under nohup.
  struct sigaction hangUp {};
  sigaction(SIGHUP, nullptr, &hangUp);
  if (hangUp.sa_handler != SIG_IGN) sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Result<std::unique_ptr<CoreSession>> session =
      CoreSession::open(parsed->dataDir, err, embeddedFontReader());
  if (!session) {
    err << "velisk serve: " << session.status().message() << "\n";
    return 1;
  }
  EventLoop& core = (*session)->core();
  Result<std::unique_ptr<Server>> server =
      Server::start({parsed->port, *token}, &core, &(*session)->dispatcher(), embeddedAssets(),
                    &(*session)->peers());
  if (!server) {
    err << "velisk serve: " << server.status().message() << "\n";
    return 1;
  }
  out << "Velisk is served at " << (*server)->address() << std::endl;

  int received = 0;
  sigwait(&signals, &received);
  (*server)->stop();
  if (Status stopped = (*session)->stop(); !stopped) {
    err << "velisk serve: " << stopped.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace velisk::host
