// The `velisk` subcommands. Each capability adds its subcommand here as its
// area lands; all of them run on the same libraries as the application.
#include "host/cli.h"

#include <ostream>
#include <string_view>

#include "host/version.h"

namespace velisk::host {
namespace {

constexpr std::string_view kUsage =
    "usage: velisk <command> [options]\n"
    "\n"
    "commands:\n"
    "  --version      print the version and exit\n"
    "  help           print this text\n";

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version" || args[0] == "version") {
    out << "velisk " << kVersion << "\n";
    return 0;
  }
  err << "velisk: unknown command: " << args[0] << "\n" << kUsage;
  return 2;
}

}  // namespace velisk::host
