// `velisk serve` refuses bad options before starting anything.
#include "host/serve_command.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velisk::host {
namespace {

// Each case fails in parseServeArgs, so runServe returns before it makes a token, opens a session
// or waits for a signal.
TEST(ServeCommand, BadOptionsAreUsageErrors) {
  // 65536 is one above the highest port, and "80a" starts with a valid number but must be refused
  // whole.
  const std::pair<std::vector<std::string>, std::string> kCases[] = {
      {{"--port"}, "velisk serve: --port needs a value\n"},
      {{"--port", "x"}, "velisk serve: not a port: x\n"},
      {{"--port", "65536"}, "velisk serve: not a port: 65536\n"},
      {{"--port", "80a"}, "velisk serve: not a port: 80a\n"},
      {{"--data-dir"}, "velisk serve: --data-dir needs a value\n"},
      {{"--verbose"}, "velisk serve: unknown option: --verbose\n"},
  };
  for (const auto& [args, first] : kCases) {
    std::ostringstream out, err;
    EXPECT_EQ(runServe(args, out, err), 2) << args[0];
    EXPECT_EQ(out.str(), "");
    // Compared whole, so a second error line would fail too.
    EXPECT_EQ(err.str(), first + "usage: velisk serve [--port N] [--data-dir DIR]\n");
  }
}

}  // namespace
}  // namespace velisk::host
