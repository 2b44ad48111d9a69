// The PDF reader on one file, in process: the text items read by the child
// processes, then the reconstruction after them (lines, running heads,
// headings, paragraphs, chapter lines) on its own, with the peak memory of
// the process. Prints one {"measure","value","unit"} line per figure (median
// of the runs).
//
//   pdf_lines_bench FILE.pdf [RUNS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/pdf.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* measure, double value, const char* unit) {
  std::printf("{\"measure\":\"%s\",\"value\":%.2f,\"unit\":\"%s\"}\n", measure, value, unit);
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velisk::import;
  using velisk::Result;
  if (argc < 2) {
    std::fprintf(stderr, "usage: pdf_lines_bench FILE.pdf [RUNS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<double> reading, rebuilding, whole;
  PdfText text;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    Result<PdfText> read = extractPdfText(bytes.str());
    reading.push_back(msSince(start));
    if (!read.isOk()) {
      std::fprintf(stderr, "pdf_lines_bench: %s\n", read.status().message().c_str());
      return 1;
    }
    text = std::move(*read);
    start = Clock::now();
    PdfRead md = pdfTextToMarkdown(text, "Opening pages");
    rebuilding.push_back(msSince(start));
    start = Clock::now();
    Result<PdfRead> streamed = readPdf(bytes.str(), "Opening pages");
    whole.push_back(msSince(start));
    if (!streamed.isOk() || streamed->md != md.md) {
      std::fprintf(stderr, "pdf_lines_bench: the streamed read differs from the collected one\n");
      return 1;
    }
  }
  std::size_t words = 0;
  for (const auto& page : text.pages) words += page.size();
  print("pdf.pages", static_cast<double>(text.pages.size()), "pages");
  print("pdf.items", static_cast<double>(words), "items");
  print("pdf.textItems", median(reading), "ms");
  print("pdf.reconstruction", median(rebuilding), "ms");
  print("pdf.readPdf", median(whole), "ms");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  print("pdf.peakMemory", static_cast<double>(usage.ru_maxrss) / 1024.0, "MB");
  return 0;
}
