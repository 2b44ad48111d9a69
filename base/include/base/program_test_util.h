// For tests that ask an outside program (pdftotext, pdffonts, ...) to judge a
// file: whether it is installed, and what it prints.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velisk::testing {

// Whether `name` is a command on PATH.
inline bool hasProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// What `command`, run by the shell, writes to its standard output; "" when it
// cannot be started.
inline std::string programOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace velisk::testing
