// The exports of the generated novel (300 scenes of about 2,000 words, 30
// chapters): the tree archive, the protected file, the Markdown and web HTML
// presets, the Word layouts, the EPUB and the print PDF, each timed on one thread (median of
// several runs) with the peak memory it adds above the open box (VmHWM, reset
// before each export); then pandoc, when installed, making the same Word and
// EPUB files from the book's Markdown in the same run, with its own peak.
// usage: export_text_bench [--runs N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "export/archive.h"
#include "export/compile.h"
#include "export/docx_writer.h"
#include "export/epub_writer.h"
#include "export/markdown_writer.h"
#include "export/print_pages.h"
#include "export/print_writer.h"
#include "export/protect.h"
#include "inputs.h"
#include "model/markup.h"
#include "model/project_model.h"
#include "model/word_count.h"

namespace {

namespace exporter = velisk::exporter;
namespace model = velisk::model;

std::unique_ptr<model::ProjectModel> novelBox() {
  auto box = model::ProjectModel::create();
  (void)box->setTitle(box->rootId(), "The Generated Novel");
  std::vector<velisk::bench::Scene> novel = velisk::bench::makeNovel();
  std::string chapter;
  for (std::size_t i = 0; i < novel.size(); ++i) {
    if (i % 10 == 0)
      chapter = *box->addFolder(box->rootId(), "Chapter " + std::to_string(i / 10 + 1));
    (void)box->addDoc(chapter, "Scene " + std::to_string(i + 1), novel[i].text);
  }
  return box;
}

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in KiB.
long statusKiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
  return -1;
}

// Resets the peak resident size to the current one (Linux: "5" to clear_refs).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Figure {
  double medianMs;
  long extraPeakKiB;
  std::size_t bytes;
};

Figure measure(int runs, const std::function<std::size_t()>& work) {
  std::vector<double> times;
  long extra = 0;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    resetPeak();
    const long base = statusKiB("VmRSS:");
    auto start = std::chrono::steady_clock::now();
    bytes = work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    extra = std::max(extra, statusKiB("VmHWM:") - base);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], extra, bytes};
}

void print(const char* what, const Figure& f) {
  std::printf("%-34s %9.1f ms %9.1f MiB peak above the box %10zu bytes\n", what, f.medianMs,
              static_cast<double>(f.extraPeakKiB) / 1024.0, f.bytes);
}

// pandoc converting `markdown` (written to a temporary file) into `format`:
// wall time of one run and pandoc's peak resident size.
void pandocFigure(const std::string& markdown, const char* format) {
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) {
    std::printf("pandoc is not installed: no comparison\n");
    return;
  }
  const std::string input = "/tmp/velisk-bench-novel.md";
  const std::string output = std::string("/tmp/velisk-bench-novel.") + format;
  std::ofstream(input) << markdown;
  const std::string command =
      "pandoc -f markdown -t " + std::string(format) + " -o " + output + " " + input;
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  std::printf("%-34s %9.1f ms %9.1f MiB peak (pandoc, largest child so far)%s\n",
              (std::string("pandoc -> ") + format).c_str(), ms,
              static_cast<double>(usage.ru_maxrss) / 1024.0, status == 0 ? "" : " FAILED");
  std::remove(input.c_str());
  std::remove(output.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  auto box = novelBox();
  model::ProjectPtr project = box->toProject();
  std::int64_t words = 0;
  project->nodes.forEach([&](const model::NodePtr& node) {
    if (node->isDoc()) words += model::countWords(model::stripNotes(node->content));
  });
  std::printf("novel: %lld words; open box %.1f MiB resident\n", static_cast<long long>(words),
              static_cast<double>(statusKiB("VmRSS:")) / 1024.0);

  print("archive (entries + ZIP)", measure(runs, [&] {
          return exporter::zipArchive(exporter::archiveEntries(*project))->size();
        }));
  const std::string salt(16, 's'), nonce(12, 'n');
  const Figure derivation = measure(runs, [&] {
    return exporter::protectMarkdownWith("", "a long enough password", salt, nonce)->size();
  });
  print("md.enc key derivation alone", derivation);
  Figure sealed = measure(runs, [&] {
    return exporter::protectMarkdown(exporter::continuousMarkdown(*project),
                                     "a long enough password")
        ->size();
  });
  print("md.enc (text + derivation + seal)", sealed);
  sealed.medianMs -= derivation.medianMs;
  print("md.enc less the derivation", sealed);
  for (const char* id : {"manuscript-md", "web-html"}) {
    const exporter::Preset& preset = *exporter::findPreset(id);
    print(id, measure(runs, [&] {
            return exporter::writeMarkdownOrHtml(exporter::compileBlocks(*project, preset), preset)
                .size();
          }));
  }
  for (const char* id : {"manuscript-docx", "manuscript-standard-docx", "relecture-docx"}) {
    exporter::CompileRequest request;
    request.presetId = id;
    print(id, measure(runs, [&] { return exporter::writeDocx(*project, request)->size(); }));
  }
  exporter::CompileRequest epub;
  epub.presetId = "book-epub";
  print("book-epub", measure(runs, [&] { return exporter::writeEpub(*project, epub)->size(); }));
  // The print PDF, with the shipped fonts when VELISK_FONTS_DIST names their folder.
  exporter::PrintRequest printRequest;
  if (const char* dist = std::getenv("VELISK_FONTS_DIST")) {
    printRequest.fonts = [dist](std::string_view path) -> std::optional<std::string> {
      std::ifstream in(std::string(dist) + "/" + std::string(path), std::ios::binary);
      if (!in) return std::nullopt;
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
  }
  print("print (PDF)",
        measure(runs, [&] { return exporter::writePrintPdf(*project, printRequest)->size(); }));
  // What the window's core thread does before the print dialog opens.
  print("print pages prepared", measure(runs, [&] {
          return static_cast<std::size_t>(
              exporter::PrintPages::prepare(*project, printRequest)->get()->letter());
        }));
  const exporter::Preset& markdown = *exporter::findPreset("manuscript-md");
  const std::string text =
      exporter::writeMarkdownOrHtml(exporter::compileBlocks(*project, markdown), markdown);
  pandocFigure(text, "docx");
  pandocFigure(text, "epub");
  return 0;
}
