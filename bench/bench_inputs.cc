// bench_inputs: prints a digest of every benchmark input, so compare-loro
// --check-inputs can verify that the C++ and JS generators agree.
#include <cstdio>

#include "inputs.h"

int main() {
  auto lines = velisk::bench::inputDigests();
  if (!lines) {
    std::fprintf(stderr, "bench_inputs: %s\n", lines.status().toString().c_str());
    return 1;
  }
  for (const std::string& line : lines.value()) std::printf("%s\n", line.c_str());
  return 0;
}
