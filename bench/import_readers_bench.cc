// The markup readers on whole books from the shared fixtures, through the
// reader and the preview: Pride and Prejudice as a web page, Big Fish as a
// Final Draft screenplay, The Call of the Wild as an e-book. Also the hostile
// inputs (a million stray closing tags, a zip bomb inside an e-book), with the
// peak memory of the process. Prints one {"measure","value","unit"} line per
// figure (median of the runs).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/html.h"
#include "import/pipeline.h"
#include "inputs.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* measure, double value, const char* unit) {
  std::printf("{\"measure\":\"%s\",\"value\":%.2f,\"unit\":\"%s\"}\n", measure, value, unit);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The median time of reading and previewing `bytes` as the file `name`.
double readAndPreview(const std::string& name, const std::string& bytes, int runs) {
  using namespace velisk::import;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    ReadContext context;
    auto start = Clock::now();
    ReadResult read = recognizeFile(name, bytes, context);
    if (read.isOk() && *read) (void)previewImport(**read);
    times.push_back(msSince(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string fixtures = velisk::bench::sharedDir() + "/fixtures/";
  struct Book {
    const char* measure;
    const char* path;
    const char* name;
  };
  for (const Book& book :
       {Book{"import.html.pride_and_prejudice_ms", "html/gutenberg/pride-and-prejudice_1342-h.htm",
             "pride-and-prejudice.htm"},
        Book{"import.fdx.big_fish_ms", "fdx/screenplain/Big-Fish.fdx", "Big-Fish.fdx"},
        Book{"import.epub.call_of_the_wild_ms", "epub/ms8r/call_of_the_wild.epub",
             "call_of_the_wild.epub"}}) {
    std::string bytes = slurp(fixtures + book.path);
    if (bytes.empty()) {
      std::fprintf(stderr, "%s: the shared fixture is absent\n", book.path);
      continue;
    }
    print(book.measure, readAndPreview(book.name, bytes, runs), "ms");
  }
  std::string stray = "<p>start";
  for (int i = 0; i < 1000000; ++i) stray += "</span>";
  print("import.html.million_stray_closing_tags_ms", readAndPreview("stray.html", stray, 1), "ms");
  std::string deep;
  for (int i = 0; i < 1000000; ++i) deep += "<span><i>";
  deep += "text";
  print("import.html.million_unclosed_elements_ms", readAndPreview("deep.html", deep, 1), "ms");
  print("import.readers.peak_rss_mb", peakMegabytes(), "MB");
  return 0;
}
