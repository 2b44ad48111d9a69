// Benchmarks of compile on the generated novel (300 scenes of about 2,000
// words, chapters of ten): the whole book under each preset, and the
// export panel's preview of the chapter being edited after one keystroke
// (the chapter compiled, placed and drawn as its page).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "export/compile.h"
#include "export/preview.h"
#include "inputs.h"
#include "model/project_model.h"

namespace velisk::bench {
namespace {

constexpr int kScenesPerChapter = 10;

struct Novel {
  std::unique_ptr<model::ProjectModel> model;
  std::vector<std::string> scenes;
};

Novel& novel() {
  static Novel* n = [] {
    auto* n = new Novel;
    n->model = model::ProjectModel::create();
    std::vector<Scene> texts = makeNovel();
    std::string chapter;
    for (int i = 0; i < kScenes; ++i) {
      if (i % kScenesPerChapter == 0) {
        chapter = *n->model->addFolder(n->model->rootId(), "Chapter " + std::to_string(i / 10 + 1));
      }
      n->scenes.push_back(
          *n->model->addDoc(chapter, "Scene " + std::to_string(i + 1), texts[std::size_t(i)].text));
    }
    return n;
  }();
  return *n;
}

// The whole novel under a preset; with `warm`, through the word counter the
// open box keeps (as the panel and the writers do), else counting every scene.
void compileUnder(benchmark::State& state, const char* presetId, bool warm) {
  model::ProjectPtr project = novel().model->toProject();
  exporter::CompileRequest request;
  request.presetId = presetId;
  model::WordCounter counter;
  if (warm) request.words = &counter;
  std::size_t chapters = 0;
  for (auto _ : state) {
    auto book = exporter::compileBook(*project, request);
    chapters = book->chapters.size();
    benchmark::DoNotOptimize(book);
  }
  state.counters["chapters"] = double(chapters);
}

// One keystroke in scene 155, then the preview of its chapter.
void previewAfterKeystroke(benchmark::State& state) {
  Novel& n = novel();
  const std::string& scene = n.scenes[155];
  const exporter::Preset& preset = *exporter::findPreset("book-epub");
  std::uint32_t at = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)n.model->insertText(scene, at++ % 100, u"a");
    state.ResumeTiming();
    model::ProjectPtr project = n.model->toProject();
    exporter::BookStyle style = exporter::styleForPreset(exporter::readBookStyle(*project), preset);
    int index = exporter::chapterIndexOf(*project, preset, scene);
    exporter::ChapterPreview shown = exporter::previewChapter(*project, preset, style, "en", index);
    std::string page = exporter::previewPageHtml(shown.chapter, style, "en", {});
    bytes = page.size();
    benchmark::DoNotOptimize(page);
  }
  state.counters["page_bytes"] = double(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(compileUnder, manuscript_md, "manuscript-md", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileUnder, continuous_md, "continuous-md", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileUnder, web_html, "web-html", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileUnder, manuscript_docx, "manuscript-docx", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileUnder, manuscript_standard_docx, "manuscript-standard-docx", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileUnder, book_epub, "book-epub", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileUnder, relecture_docx, "relecture-docx", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileUnder, book_epub_cold, "book-epub", false)->Unit(benchmark::kMillisecond);
BENCHMARK(previewAfterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace velisk::bench

BENCHMARK_MAIN();
