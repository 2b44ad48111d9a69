#include "host/cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/version.h"

namespace velisk::host {
namespace {

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

CliRun run(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = runCommandLine(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(CommandLine, VersionPrintsTheBuildVersion) {
  CliRun r = run({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string("velisk ") + kVersion + "\n");
}

TEST(CommandLine, UnknownCommandFailsWithUsage) {
  CliRun r = run({"frobnicate"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown command: frobnicate"), std::string::npos);
  EXPECT_NE(r.err.find("usage: velisk"), std::string::npos);
}

}  // namespace
}  // namespace velisk::host
