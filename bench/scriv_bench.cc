// The largest Scrivener project of the shared fixtures read from its folder
// and previewed (every content file through the RTF reader, the binder into a
// tree), as the import dialog does before "Import".
// Prints one {"measure","value","unit"} line (median of the runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/pipeline.h"
#include "inputs.h"

int main(int argc, char** argv) {
  using namespace velisk;
  using Clock = std::chrono::steady_clock;
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string path = bench::sharedDir() + "/fixtures/scrivener/Quarto.scriv";
  import::ReadContext context;
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    import::ReadResult read = import::readPath(path, context);
    if (!read.isOk() || !*read) {
      std::fprintf(stderr, "scriv_bench: cannot read %s\n", path.c_str());
      return 1;
    }
    auto shown = import::previewImport(**read);
    if (!shown.isOk()) return 1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("{\"measure\":\"scriv_preview_quarto\",\"value\":%.2f,\"unit\":\"ms\"}\n",
              times[times.size() / 2]);
  return 0;
}
