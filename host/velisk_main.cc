// Entry point of the `velisk` executable.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli.h"

int main(int argc, char** argv) {
  // A file over the size limit (ulimit -f) fails its write with EFBIG, which
  // is reported, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return velisk::host::runCommandLine(args, std::cout, std::cerr);
}
