// Entry point of the `velisk` executable.
#include <iostream>
#include <string>
#include <vector>

#include "host/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return velisk::host::runCommandLine(args, std::cout, std::cerr);
}
