// The import of a whole novel as plain text (Pride and Prejudice from the
// shared fixtures): reading and previewing it, then placing it into a new box,
// and the longest wait between two progress events while it is placed.
// Prints one {"measure","value","unit"} line per figure (median of the runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "import/pipeline.h"
#include "import/place.h"
#include "inputs.h"
#include "model/vocabulary.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print(const char* measure, double value, const char* unit) {
  std::printf("{\"measure\":\"%s\",\"value\":%.2f,\"unit\":\"%s\"}\n", measure, value, unit);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velisk;
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string path = bench::sharedDir() + "/fixtures/txt/gutenberg/pride-and-prejudice_1342-0.txt";
  import::ReadContext context;
  std::vector<double> preview, place, gaps;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    import::ReadResult read = import::readPath(path, context);
    if (!read.isOk() || !*read) {
      std::fprintf(stderr, "import_bench: cannot read %s\n", path.c_str());
      return 1;
    }
    auto shown = import::previewImport(**read);
    if (!shown.isOk()) return 1;
    preview.push_back(msSince(start));

    auto model = model::ProjectModel::create();
    i18n::Catalogue english;
    (void)model::seedNewBox(*model, english);
    start = Clock::now();
    Clock::time_point last = start;
    double longest = 0;
    auto built = import::buildImportTree(**read);
    if (!built.isOk()) return 1;
    auto placed = import::placeImport(
        *model, **read, *built,
        [&](std::size_t, std::size_t) {
          longest = std::max(longest, msSince(last));
          last = Clock::now();
        },
        0);
    if (!placed.isOk()) return 1;
    longest = std::max(longest, msSince(last));
    place.push_back(msSince(start));
    gaps.push_back(longest);
  }
  print("import.pp_txt.preview", median(preview), "ms");
  print("import.pp_txt.place", median(place), "ms");
  print("import.pp_txt.progress_gap_max", median(gaps), "ms");
  return 0;
}
